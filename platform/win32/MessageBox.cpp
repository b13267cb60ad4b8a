#include <SDL.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/Hooks.h"
#include "platform/win32/LayerState.h"
#include "platform/win32/MessageBoxText.h"
#include "platform/win32/SdlWindow.h"
#include "platform/win32/WinUser.h"

namespace {

std::atomic<MessageBoxHook> messageBoxHook{nullptr};

// Wide enough for a sentence, narrow enough for any screen in the box's own font.
constexpr std::size_t kBoxColumns = 72;

Uint32 BoxFlags(UINT type) {
    switch (type & MB_ICONMASK) {
        case MB_ICONERROR: return SDL_MESSAGEBOX_ERROR;
        case MB_ICONWARNING: return SDL_MESSAGEBOX_WARNING;
        default: return SDL_MESSAGEBOX_INFORMATION;
    }
}

// SDL2 shows the box from a process of its own, forked while the box opens. That process must
// never outlive the program: it asks to be killed when the program ends, however it ends (a
// signal, even SIGKILL), and gives up at once if the program ended before it could ask.
std::atomic<pid_t> boxParent{0};

void BoxProcessStarts() {
    const pid_t parent = boxParent.load();
    if (parent == 0) {
        return;
    }
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) {
        _exit(1);
    }
    win32::QuietOnLostDisplay();
}

constexpr int kEndingSignals[] = {SIGTERM, SIGINT, SIGHUP};

// While the box waits, SDL2's own handlers would only queue a quit that nobody reads: these
// signals end the program (and with it the box) as they would any other program.
void EndWithTheBox(int signal) {
    ::signal(signal, SIG_DFL);
    raise(signal);
}

class BoxOpening {
public:
    BoxOpening() {
        static std::once_flag hooked;
        std::call_once(hooked, [] { pthread_atfork(nullptr, nullptr, BoxProcessStarts); });
        struct sigaction ending {};
        ending.sa_handler = EndWithTheBox;
        sigemptyset(&ending.sa_mask);
        for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
            sigaction(kEndingSignals[i], &ending, &previous_[i]);
        }
        boxParent = getpid();
    }
    ~BoxOpening() {
        boxParent = 0;
        for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
            sigaction(kEndingSignals[i], &previous_[i], nullptr);
        }
    }
    BoxOpening(const BoxOpening&) = delete;
    BoxOpening& operator=(const BoxOpening&) = delete;

private:
    struct sigaction previous_[std::size(kEndingSignals)]{};
};

// The box is shown by a fresh copy of the program, started for it alone. SDL2 forks the box's
// process from whatever process asks, and a fork of a threaded program (the rasteriser's
// threads, the sound's, the sanitizers' own) may copy a lock that a thread held at that moment
// and that nobody in the copy will ever release: the box then never opens and the program
// waits on it for good. The copy has one thread when it asks.
constexpr char kBoxParent[] = "LUMARE_BOX_PARENT";

void ShowBoxHere(const char* text, const char* caption, UINT type) {
    BoxOpening opening;
    // A failure to show the box leaves the text on standard error alone.
    SDL_ShowSimpleMessageBox(BoxFlags(type), caption, text, nullptr);
}

// Runs before main in every copy of the program: in a copy started for a box, shows it and
// ends there.
void BoxCopyEntry(int argc, char** argv, char**) {
    const char* parent = std::getenv(kBoxParent);
    if (parent == nullptr) {
        return;
    }
    const pid_t expected = static_cast<pid_t>(std::atol(parent));
    unsetenv(kBoxParent);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != expected || argc != 4) {
        _exit(1);
    }
    win32::QuietOnLostDisplay();
    // Only the display's own driver: nothing of the window layer, which watches the display
    // from a thread of its own.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
        ShowBoxHere(argv[2], argv[1], static_cast<UINT>(std::strtoul(argv[3], nullptr, 10)));
    }
    _exit(0);
}

[[gnu::used, gnu::section(".init_array")]] void (*const boxCopyEntry)(int, char**, char**) = BoxCopyEntry;

// Starts the copy and waits for it; false where no copy could be started.
bool ShowBoxInACopy(const char* text, const char* caption, UINT type) {
    const std::string parentEntry = std::string(kBoxParent) + "=" + std::to_string(getpid());
    std::vector<char*> env;
    for (char** e = environ; *e != nullptr; ++e) {
        if (std::strncmp(*e, kBoxParent, sizeof kBoxParent - 1) != 0) env.push_back(*e);
    }
    env.push_back(const_cast<char*>(parentEntry.c_str()));
    env.push_back(nullptr);
    std::string typeText = std::to_string(type);
    std::string name = program_invocation_name;
    std::string captionText = caption, boxText = text;
    char* argv[] = {name.data(), captionText.data(), boxText.data(), typeText.data(), nullptr};
    BoxOpening opening;
    pid_t pid = 0;
    if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv, env.data()) != 0) {
        return false;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    return true;
}

void ShowBox(HWND owner, const char* text, const char* caption, UINT type) {
    std::string reason;
    if (!StartVideo(reason)) {
        return;
    }
    // Drivers that draw nowhere have nobody to show a box to (SDL2 would still try its X11
    // box, without the X library it loads only for its X11 driver, and crash there).
    const std::string_view driver = SDL_GetCurrentVideoDriver();
    if (driver == "offscreen" || driver == "dummy") {
        return;
    }
    // SDL2 places a box given a parent window off to the right of it (by the parent's
    // position counted twice, mostly off the screen without a window manager); without one
    // the box is centred on the screen. The owner may keep itself above other windows: it
    // stops doing so while the box is up, so that no window manager stacks it over the box.
    auto* window = static_cast<SDL_Window*>(GetSdlWindow(owner));
    const bool onTop = window != nullptr && (SDL_GetWindowFlags(window) & SDL_WINDOW_ALWAYS_ON_TOP) != 0;
    if (onTop) {
        SDL_SetWindowAlwaysOnTop(window, SDL_FALSE);
    }
    const std::string wrapped = WrapBoxText(text, kBoxColumns);
    if (!ShowBoxInACopy(wrapped.c_str(), caption, type)) {
        ShowBoxHere(wrapped.c_str(), caption, type);
    }
    if (onTop) {
        SDL_SetWindowAlwaysOnTop(window, SDL_TRUE);
    }
}

// Breaks a word too long for a line after its last '/' that fits (a path then breaks between
// folders), or at the width itself, never inside a UTF-8 sequence.
std::size_t WordBreak(std::string_view word, std::size_t columns) {
    const std::size_t slash = word.substr(0, columns).find_last_of('/');
    if (slash != std::string_view::npos && slash > 0) {
        return slash + 1;
    }
    std::size_t at = columns;
    while (at > 1 && (static_cast<unsigned char>(word[at]) & 0xC0) == 0x80) {
        --at;
    }
    return at;
}

void WrapLine(std::string_view line, std::size_t columns, std::string& out) {
    std::string current;
    auto flush = [&] {
        out += current;
        out += '\n';
        current.clear();
    };
    std::size_t at = 0;
    while (at < line.size()) {
        const std::size_t end = std::min(line.find(' ', at), line.size());
        std::string_view word = line.substr(at, end - at);
        at = end + 1;
        if (word.empty()) {
            continue;
        }
        if (!current.empty() && current.size() + 1 + word.size() > columns) {
            flush();
        }
        while (word.size() > columns && current.empty()) {
            const std::size_t cut = WordBreak(word, columns);
            current.assign(word.substr(0, cut));
            flush();
            word.remove_prefix(cut);
        }
        if (!current.empty()) {
            current += ' ';
        }
        current += word;
    }
    flush();
}

}  // namespace

std::string WrapBoxText(std::string_view text, std::size_t columns) {
    if (columns == 0) {
        return std::string(text);
    }
    std::string out;
    std::size_t at = 0;
    for (;;) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        WrapLine(text.substr(at, end - at), columns, out);
        if (end >= text.size()) {
            break;
        }
        at = end + 1;
    }
    out.pop_back();  // the last line's own break
    return out;
}

int MessageBoxDetailed(HWND owner, LPCSTR text, LPCSTR detail, LPCSTR caption, UINT type) {
    const char* safeText = text == nullptr ? "" : text;
    const char* safeCaption = caption == nullptr ? "Error" : caption;
    // Standard error always gets the message, all of it before the box opens: there may be
    // nobody to read a box, or it may be ended unread.
    std::fprintf(stderr, "%s: %s\n", safeCaption, safeText);
    if (detail != nullptr && *detail != '\0') {
        std::fprintf(stderr, "%s: %s\n", safeCaption, detail);
    }
    std::fflush(stderr);
    if (MessageBoxHook hook = messageBoxHook.load()) {
        return hook(owner, text, caption, type);
    }
    ShowBox(owner, safeText, safeCaption, type);
    return IDOK;
}

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    return MessageBoxDetailed(owner, text, nullptr, caption, type);
}

MessageBoxHook SetMessageBoxHook(MessageBoxHook hook) { return messageBoxHook.exchange(hook); }

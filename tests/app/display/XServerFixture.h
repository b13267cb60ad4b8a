#pragma once
// A private X server for one test (Xvfb on a display number it finds free itself, without a
// window manager), the real lumare program started on it, and a look at the server's top-level
// windows from outside, as a window manager would see them.
// GoogleTest before Xlib: Xlib's macros (None, Bool, ...) would break its headers.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace xtest {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

inline const char* const kXvfb = "/usr/bin/Xvfb";

inline std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A child process: started with posix_spawn, reaped by Wait or, at the latest, the destructor.
class Child {
public:
    Child() = default;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() {
        if (running()) {
            kill(pid_, SIGKILL);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
    }

    // Runs `argv` with `env` in `folder`, standard output and error into `log`.
    bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& env, const fs::path& folder,
               const fs::path& log, int keepFd = -1) {
        std::vector<std::string> args = argv, vars = env;
        std::vector<char*> argp, envp;
        for (std::string& a : args) argp.push_back(a.data());
        argp.push_back(nullptr);
        for (std::string& e : vars) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        if (keepFd >= 0) posix_spawn_file_actions_adddup2(&actions, keepFd, 3);
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        const int failed = posix_spawn(&pid_, argp[0], &actions, nullptr, argp.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (failed != 0) pid_ = -1;
        return failed == 0;
    }

    // The wait status once the process has ended, or nothing after `limit`.
    std::optional<int> Wait(Clock::duration limit) {
        const auto until = Clock::now() + limit;
        while (running()) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return status;
            }
            if (Clock::now() >= until) return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return std::nullopt;
    }

    bool running() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};

struct WindowSeen {
    std::string title;
    int x = 0, y = 0, width = 0, height = 0;
};

// Xvfb on a free display of its choosing (-displayfd), `width` x `height`, no window manager.
// It never resets: a reset, after the last client leaves, would refuse the next one for a moment.
class XServer {
public:
    ~XServer() { Stop(SIGKILL); }

    bool Start(int width, int height, const fs::path& log) {
        int ready[2];
        if (pipe(ready) != 0) return false;
        const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
        const bool started =
            server_.Start({kXvfb, "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"}, env, "/",
                          log, ready[1]);
        close(ready[1]);
        std::string number;
        if (started) {
            // The server writes its display number once it takes connections.
            pollfd wait{ready[0], POLLIN, 0};
            char c = 0;
            while (poll(&wait, 1, 30000) == 1 && read(ready[0], &c, 1) == 1 && c != '\n') number += c;
        }
        close(ready[0]);
        if (number.empty()) return false;
        number_ = number;
        width_ = width;
        height_ = height;
        return true;
    }

    // Ends the server with `signal` and reaps it; a server killed outright leaves its lock file
    // and socket behind, taken away here.
    void Stop(int signal) {
        if (!server_.running()) return;
        kill(server_.pid(), signal);
        server_.Wait(std::chrono::seconds(20));
        std::error_code ignored;
        fs::remove("/tmp/.X" + number_ + "-lock", ignored);
        fs::remove("/tmp/.X11-unix/X" + number_, ignored);
    }

    std::string Name() const { return ":" + number_; }
    int Width() const { return width_; }
    int Height() const { return height_; }

    // The mapped top-level windows with their titles and root positions. Each look opens and
    // closes its own connection: one left open would end the test when the server is killed.
    std::vector<WindowSeen> Windows() const {
        std::vector<WindowSeen> seen;
        Display* display = XOpenDisplay(Name().c_str());
        if (display == nullptr) return seen;
        // A window can go between the tree query and the look at it (the show closing, its box
        // going away); Xlib's default handler would end the test on that BadWindow.
        const XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
            for (unsigned i = 0; i < count; ++i) {
                XWindowAttributes attributes;
                if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable)
                    seen.push_back(
                        {Title(display, children[i]), attributes.x, attributes.y, attributes.width, attributes.height});
            }
            if (children != nullptr) XFree(children);
        }
        XSync(display, False);
        XCloseDisplay(display);
        XSetErrorHandler(previous);
        return seen;
    }

    std::optional<WindowSeen> FindWindow(const std::string& title) const {
        for (const WindowSeen& window : Windows())
            if (window.title == title) return window;
        return std::nullopt;
    }

    // Waits until a window with this title is up (or, with `up` false, until none is).
    std::optional<WindowSeen> AwaitWindow(const std::string& title, Clock::duration limit, bool up = true) const {
        const auto until = Clock::now() + limit;
        for (;;) {
            std::optional<WindowSeen> window = FindWindow(title);
            if (window.has_value() == up) return up ? window : WindowSeen{};
            if (Clock::now() >= until) return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

private:
    // The UTF-8 title (_NET_WM_NAME, which SDL2's box sets alone), else the classic WM_NAME.
    static std::string Title(Display* display, Window window) {
        std::string title;
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, left = 0;
        unsigned char* value = nullptr;
        if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), 0, 1024, False,
                               XInternAtom(display, "UTF8_STRING", False), &type, &format, &count, &left,
                               &value) == Success &&
            value != nullptr) {
            title.assign(reinterpret_cast<const char*>(value), count);
            XFree(value);
        }
        char* name = nullptr;
        if (title.empty() && XFetchName(display, window, &name) && name != nullptr) {
            title = name;
            XFree(name);
        }
        return title;
    }

    Child server_;
    std::string number_;
    int width_ = 0, height_ = 0;
};

// The environment for the show on `display`: its own X11 driver, the given audio driver.
inline std::vector<std::string> ShowEnvironment(const std::string& display, const std::string& audio) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (entry.rfind("DISPLAY=", 0) == 0 || entry.rfind("WAYLAND_DISPLAY=", 0) == 0 ||
            entry.rfind("SDL_VIDEODRIVER=", 0) == 0 || entry.rfind("SDL_AUDIODRIVER=", 0) == 0 ||
            entry.rfind("LUMARE_TIMINGS=", 0) == 0)
            continue;
        env.push_back(entry);
    }
    env.push_back("DISPLAY=" + display);
    env.push_back("SDL_AUDIODRIVER=" + audio);
    env.push_back("LUMARE_TIMINGS=1");
    return env;
}

inline std::string ShowProgram() { return std::string(LUMARE_BUILD_DIR) + "/app/lumare"; }

// Waits until `text` is in the file, or `limit` has passed.
inline bool AwaitText(const fs::path& path, const std::string& text, Clock::duration limit) {
    const auto until = Clock::now() + limit;
    while (ReadText(path).find(text) == std::string::npos) {
        if (Clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

}  // namespace xtest

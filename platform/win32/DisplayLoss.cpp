// Losing the display: its X server ending, or closing our connection, at any moment.
//
// Xlib's own answer to a broken connection is exit(), which runs every exit handler and static
// destructor with the display gone; any of them that talks to it (SDL2's video shutdown does)
// waits on the dead connection for ever, spinning. The program ends at once instead, with one
// line saying why and status 1. The connection is also watched by a thread of its own: while
// the show is being built nothing talks to the display for seconds, and the loss must end the
// program then too. Xlib is reached through the copy SDL2 loaded, so nothing here needs X
// unless the X11 driver is the one in use.
#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/win32/LayerState.h"

namespace {

// Written before anything can go wrong: the handlers may only make async-signal-safe calls.
char lostLine[512];
std::size_t lostLength = 0;
std::atomic<bool> ending{false};
std::atomic<bool> quiet{false};
std::once_flag watching;

using IoErrorHandler = int (*)(void* display);
using SetIoErrorHandler = IoErrorHandler (*)(IoErrorHandler handler);
using ConnectionNumber = int (*)(void* display);

void* LoadedXlib() { return dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD); }

[[noreturn]] void EndForLostDisplay() {
    if (ending.exchange(true)) {
        // Another thread found the loss first and is ending the program.
        for (;;) {
            pause();
        }
    }
    if (!quiet && lostLength > 0) {
        [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, lostLine, lostLength);
    }
    _exit(1);
}

int OnIoError(void*) { EndForLostDisplay(); }

// The peer closing the socket shows as a hang-up; events arriving (POLLIN) are not asked for,
// so this thread never competes with Xlib for them.
void WatchConnection(int fd) {
    pollfd watched{fd, POLLRDHUP, 0};
    for (;;) {
        watched.revents = 0;
        if (poll(&watched, 1, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        if (watched.revents & POLLNVAL) {
            return;
        }
        if (watched.revents & (POLLRDHUP | POLLHUP | POLLERR)) {
            EndForLostDisplay();
        }
    }
}

}  // namespace

namespace win32 {

void EndOnLostDisplay(const char* driver) {
    if (SDL_strcmp(driver, "x11") != 0) {
        return;
    }
    const char* name = std::getenv("DISPLAY");
    const int length = std::snprintf(lostLine, sizeof lostLine,
                                     "%s: lost the display %s (its X server ended or closed the connection); "
                                     "stopping now\n",
                                     program_invocation_short_name, name != nullptr ? name : "(DISPLAY unset)");
    lostLength = length < 0 ? 0 : std::min(static_cast<std::size_t>(length), sizeof lostLine - 1);
    if (void* xlib = LoadedXlib()) {
        if (auto set = reinterpret_cast<SetIoErrorHandler>(dlsym(xlib, "XSetIOErrorHandler"))) {
            set(OnIoError);
        }
    }
}

void WatchDisplayConnection(SDL_Window* window) {
    std::call_once(watching, [window] {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        void* xlib = LoadedXlib();
        if (xlib == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
            return;
        }
        auto connectionNumber = reinterpret_cast<ConnectionNumber>(dlsym(xlib, "XConnectionNumber"));
        if (connectionNumber == nullptr) {
            return;
        }
        // The display stays open until the process ends, so the descriptor is never reused.
        std::thread(WatchConnection, connectionNumber(info.info.x11.display)).detach();
    });
}

void QuietOnLostDisplay() { quiet = true; }

}  // namespace win32

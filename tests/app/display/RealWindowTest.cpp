// The shell window on a real X display, ended the way a person ends the show: the Escape key
// and the window manager's close request (WM_DELETE_WINDOW), both sent by another X client
// to the server, so they come back through SDL2's X11 event handling and the window layer's
// translation. Each scenario runs as its own process and must end with status 0 after
// passing through the Close callback exactly once.
// GoogleTest before Xlib: Xlib's macros (None, Bool, ...) would break its headers.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <cstdio>
#include <cstdlib>

#include "app/EventRegistry.h"
#include "app/FrameCallbacks.h"
#include "app/MessageLoop.h"
#include "app/ShellWindow.h"
#include "app/ShowState.h"
#include "platform/win32/SdlWindow.h"

namespace {

enum class Ending { Escape, CloseBox };

Ending ending = Ending::Escape;
int closes = 0;
int frames = 0;

int CountingClose(int a, int b) {
    ++closes;
    return OnClose(a, b);
}

Window XWindowOf(HWND window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(static_cast<SDL_Window*>(GetSdlWindow(window)), &info) ||
        info.subsystem != SDL_SYSWM_X11) {
        return 0;
    }
    return info.info.x11.window;
}

// Another client, as a window manager or a keyboard would be.
void SendFromOutside() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "cannot open a second connection to the display\n");
        std::exit(3);
    }
    const Window target = XWindowOf(Show.window);
    XEvent event{};
    if (ending == Ending::Escape) {
        XSetInputFocus(display, target, RevertToParent, CurrentTime);
        XSync(display, False);
        event.xkey.type = KeyPress;
        event.xkey.display = display;
        event.xkey.window = target;
        event.xkey.root = DefaultRootWindow(display);
        event.xkey.same_screen = True;
        event.xkey.keycode = XKeysymToKeycode(display, XK_Escape);
        XSendEvent(display, target, True, KeyPressMask, &event);
    } else {
        event.xclient.type = ClientMessage;
        event.xclient.window = target;
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, target, False, NoEventMask, &event);
    }
    XSync(display, False);
    XCloseDisplay(display);
}

void Frame() {
    if (++frames == 3) {
        SendFromOutside();
    }
    if (frames > 1000) {
        std::fprintf(stderr, "the show did not end\n");
        std::exit(2);
    }
    Sleep(5);
}

// The entry's sequence without the engine: window, callbacks, the real-time loop.
[[noreturn]] void RunShow(Ending how) {
    ending = how;
    RegisterShellClass();
    Show.window = OpenShellWindow("Lumare for Tarvosk & Imrel", CenterOnScreenX, CenterOnScreenY, 100, 50, 1);
    if (Show.window == nullptr || XWindowOf(Show.window) == 0) {
        std::fprintf(stderr, "no X11 window: %s\n", SDL_GetError());
        std::exit(4);
    }
    SetIdleHandler(Frame);
    SetEventHandler(EventKind::Key, OnKey);
    SetEventHandler(EventKind::Close, CountingClose);
    const int code = RunMessageLoop(1);
    std::fprintf(stderr, "closed %d time(s), window %s\n", closes, IsWindow(Show.window) ? "still open" : "gone");
    std::exit(closes == 1 && !IsWindow(Show.window) ? code : 5);
}

class RealWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) {
            GTEST_SKIP() << "no DISPLAY: run under xvfb-run (scripts/test.sh does) to open a real window";
        }
        unsetenv("SDL_VIDEODRIVER");
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }
};

TEST_F(RealWindow, EscapeEndsTheShowWithStatusZero) {
    EXPECT_EXIT(RunShow(Ending::Escape), ::testing::ExitedWithCode(0), "closed 1 time\\(s\\), window gone");
}

TEST_F(RealWindow, CloseBoxEndsTheShowWithStatusZero) {
    EXPECT_EXIT(RunShow(Ending::CloseBox), ::testing::ExitedWithCode(0), "closed 1 time\\(s\\), window gone");
}

}  // namespace

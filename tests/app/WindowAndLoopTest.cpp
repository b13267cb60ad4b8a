// The shell window, its procedure and the message loop, on SDL2's dummy video driver
// (a 1024 x 768 screen whose windows report no frame, so the classic metrics apply).
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "app/EventRegistry.h"
#include "app/MessageLoop.h"
#include "app/ShellWindow.h"
#include "platform/win32/Hooks.h"
#include "platform/win32/SdlWindow.h"
#include "platform/win32/WinUser.h"

namespace {

// Sends messages straight to the shell window's procedure, or runs the message loop over queued
// messages and SDL events, and checks what reached the callbacks and default processing. The
// callbacks are plain functions without a context pointer, so they log into the globals below,
// which SetUp resets before it opens a window. Loop tests inject their input beforehand, from the
// idle callback or from a second thread, because RunMessageLoop holds the calling thread until the
// loop ends. The driver variable is set during static initialisation, before a test opens a
// window.
const bool dummyVideo = (setenv("SDL_VIDEODRIVER", "dummy", 1), true);

HWND shellWindow = nullptr;
std::vector<std::string> calls;
int idleCalls = 0;
int closeCalls = 0;
// What the idle callback does on its n-th call (1-based), if anything.
void (*onIdle)(int) = nullptr;

// Logs the handle as a fixed letter, so expected strings need no handle value and a callback given
// some other window shows up as "?".
std::string Who(HWND window) { return window == shellWindow ? "w" : "?"; }
// Each bool promotes to int, so left and right without middle gives "101".
std::string Flags(bool left, bool middle, bool right) {
    return std::to_string(left) + std::to_string(middle) + std::to_string(right);
}

// The 42 differs from both 0 and DefaultResult, so the message table can tell that the procedure
// passed this result on.
LRESULT RecordKey(HWND window, WPARAM key) {
    calls.push_back("Key " + Who(window) + " " + std::to_string(key));
    return 42;
}
int RecordClose(int a, int b) {
    ++closeCalls;
    calls.push_back("Close " + std::to_string(a) + " " + std::to_string(b));
    return 0;
}
void RecordDown(HWND window, int x, int y, bool left, bool middle, bool right) {
    calls.push_back("MouseDown " + Who(window) + " " + std::to_string(x) + " " + std::to_string(y) + " " +
                    Flags(left, middle, right));
}
void RecordUp(HWND window, int x, int y, bool left, bool middle, bool right) {
    calls.push_back("MouseUp " + Who(window) + " " + std::to_string(x) + " " + std::to_string(y) + " " +
                    Flags(left, middle, right));
}
void RecordWheel(HWND window, int x, int y, int delta) {
    calls.push_back("Wheel " + Who(window) + " " + std::to_string(x) + " " + std::to_string(y) + " " +
                    std::to_string(delta));
}
void RecordMove(HWND window, int x, int y) {
    calls.push_back("Move " + Who(window) + " " + std::to_string(x) + " " + std::to_string(y));
}
void RecordPaint(HWND window) { calls.push_back("Paint " + Who(window)); }
// Counts before calling onIdle, so the first call passes 1.
void CountIdle() {
    ++idleCalls;
    if (onIdle != nullptr) {
        onIdle(idleCalls);
    }
}
// The show's own key rule: Escape asks for the close.
LRESULT EscapeCloses(HWND window, WPARAM key) {
    if (key == VK_ESCAPE) {
        RequestClose(window);
    }
    return 0;
}

constexpr LRESULT DefaultResult = 0x5EED;
std::vector<UINT> defaulted;
// Logs the message before forwarding it, so messages sent from within the built-in processing come
// after it in the list. The built-in result is dropped for the marker, which shows where the
// procedure's own result came from.
LRESULT ObserveDefault(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    defaulted.push_back(message);
    BuiltInDefWindowProc(window, message, wParam, lParam);
    return DefaultResult;
}

class Shell : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(dummyVideo);
        RegisterShellClass();
    }
    // Handlers outlast a test, so they are emptied before the window opens; otherwise messages
    // sent while opening could reach the previous test's callbacks. The final Drain leaves the
    // test an empty queue.
    void SetUp() override {
        for (int kind = 0; kind < EventKindCount; ++kind) {
            SetEventHandler(static_cast<EventKind>(kind), EventHandler{});
        }
        SetIdleHandler(nullptr);
        calls.clear();
        defaulted.clear();
        idleCalls = closeCalls = 0;
        onIdle = nullptr;
        shellWindow = OpenShellWindow("Lumare for Tarvosk & Imrel", CenterOnScreenX, CenterOnScreenY, 100, 50, 1);
        ASSERT_NE(shellWindow, nullptr);
        Drain();
    }
    // The hook goes first, so this destruction is not observed. Some tests have already closed the
    // window by now, and Drain also takes away a quit message that would end the next test's loop.
    void TearDown() override {
        SetDefWindowProcHook(nullptr);
        DestroyWindow(shellWindow);
        Drain();
    }
    // Removes messages without dispatching them, so no callback runs for what is thrown away. The
    // null window means messages for every window of the thread, WM_QUIT included.
    static void Drain() {
        MSG msg{};
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {}
    }
    static void InstallRecorders() {
        SetEventHandler(EventKind::Key, RecordKey);
        SetEventHandler(EventKind::Close, RecordClose);
        SetEventHandler(EventKind::MouseDown, RecordDown);
        SetEventHandler(EventKind::Wheel, RecordWheel);
        SetEventHandler(EventKind::Move, RecordMove);
        SetEventHandler(EventKind::MouseUp, RecordUp);
        SetEventHandler(EventKind::Paint, RecordPaint);
    }
    SDL_Window* Sdl() const { return static_cast<SDL_Window*>(GetSdlWindow(shellWindow)); }
};

TEST_F(Shell, WindowProcedureFollowsTheMessageTable) {
    struct Row {
        const char* label;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        std::vector<std::string> calls;
        LRESULT result;
        bool toDefault;
    };
    // Coordinates are the low and high words of lParam, both unsigned.
    const LPARAM at = MAKELPARAM(0xFFFF, 20);
    // The x of 0xFFFF must arrive as 65535, not -1. A move with a button held is reported as
    // MouseDown, with flags from wParam: left, right and shift give 101. The button-up rows pass
    // wParam 0 and still expect the released button's flag, so that flag follows from the message.
    // The wheel delta is the signed high word: 0xFF88 is 65416, less 65536 is -120, and the
    // MK_LBUTTON in the low word leaves 240 unchanged.
    const std::vector<Row> rows = {
        {"move", WM_MOVE, 0, at, {"Move w 65535 20"}, DefaultResult, true},
        {"paint", WM_PAINT, 0, 0, {"Paint w"}, DefaultResult, true},
        {"key: the callback's result, no default", WM_KEYDOWN, 27, 0, {"Key w 27"}, 42, false},
        {"mouse move, left and right held",
         WM_MOUSEMOVE,
         MK_LBUTTON | MK_RBUTTON | MK_SHIFT,
         at,
         {"MouseDown w 65535 20 101"},
         DefaultResult,
         true},
        {"mouse move, middle held", WM_MOUSEMOVE, MK_MBUTTON, at, {"MouseDown w 65535 20 010"}, DefaultResult, true},
        {"left down", WM_LBUTTONDOWN, MK_LBUTTON, at, {"MouseDown w 65535 20 100"}, DefaultResult, true},
        {"left up", WM_LBUTTONUP, 0, at, {"MouseUp w 65535 20 100"}, DefaultResult, true},
        {"right down", WM_RBUTTONDOWN, MK_RBUTTON, at, {"MouseDown w 65535 20 001"}, DefaultResult, true},
        {"right up", WM_RBUTTONUP, 0, at, {"MouseUp w 65535 20 001"}, DefaultResult, true},
        {"middle down", WM_MBUTTONDOWN, MK_MBUTTON, at, {"MouseDown w 65535 20 010"}, DefaultResult, true},
        {"middle up", WM_MBUTTONUP, 0, at, {"MouseUp w 65535 20 010"}, DefaultResult, true},
        {"wheel toward the user",
         WM_MOUSEWHEEL,
         WPARAM{0xFF88} << 16,
         at,
         {"Wheel w 65535 20 -120"},
         DefaultResult,
         true},
        {"wheel away",
         WM_MOUSEWHEEL,
         WPARAM{240} << 16 | MK_LBUTTON,
         at,
         {"Wheel w 65535 20 240"},
         DefaultResult,
         true},
        {"double click is not handled", WM_LBUTTONDBLCLK, MK_LBUTTON, at, {}, DefaultResult, true},
        {"size is not handled", WM_SIZE, 0, at, {}, DefaultResult, true},
        {"key up is not handled", WM_KEYUP, 27, 0, {}, DefaultResult, true},
    };
    InstallRecorders();
    SetDefWindowProcHook(ObserveDefault);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        calls.clear();
        defaulted.clear();
        EXPECT_EQ(ShellWindowProc(shellWindow, row.message, row.wParam, row.lParam), row.result);
        EXPECT_EQ(calls, row.calls);
        // Compares the whole list, so a message passed on twice, or a further one arriving during
        // default processing, fails the row too.
        EXPECT_EQ(defaulted, row.toDefault ? std::vector<UINT>{row.message} : std::vector<UINT>{});
    }
    EXPECT_TRUE(IsWindow(shellWindow));
}

TEST_F(Shell, WithoutCallbacksEverythingGoesToDefaultProcessing) {
    SetDefWindowProcHook(ObserveDefault);
    for (UINT message : {WM_MOVE, WM_PAINT, WM_KEYDOWN, WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_MOUSEWHEEL}) {
        SCOPED_TRACE(message);
        defaulted.clear();
        // As mouse flags 27 is 1 + 2 + 8 + 16, so left, right and middle all count as held and the
        // move would reach a MouseDown callback if one were set.
        EXPECT_EQ(ShellWindowProc(shellWindow, message, 27, 0), DefaultResult);
        EXPECT_EQ(defaulted, std::vector<UINT>{message});
    }
}

TEST_F(Shell, CloseCallsBackThenDestroysAndQuits) {
    for (bool withCallback : {true, false}) {
        SCOPED_TRACE(withCallback ? "with a Close callback" : "without one");
        // The first pass destroys the window from SetUp, so the second needs a new one.
        if (!withCallback) {
            SetEventHandler(EventKind::Close, EventHandler{});
            shellWindow = OpenShellWindow("again", 0, 0, 100, 50, 0);
            Drain();
        } else {
            InstallRecorders();
        }
        // On the second pass the other recorders and the hook are still installed while the window
        // opens, so both logs are cleared only now, just before the close.
        calls.clear();
        SetDefWindowProcHook(ObserveDefault);
        defaulted.clear();
        EXPECT_EQ(ShellWindowProc(shellWindow, WM_CLOSE, 0, 0), 0);
        EXPECT_EQ(calls, withCallback ? std::vector<std::string>{"Close 0 0"} : std::vector<std::string>{});
        // Destruction's own messages go to default processing; the close does not.
        EXPECT_EQ(defaulted, (std::vector<UINT>{WM_DESTROY, WM_NCDESTROY}));
        EXPECT_FALSE(IsWindow(shellWindow));
        MSG msg{};
        // Taking the quit message off the queue also keeps it out of the next pass.
        ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
        EXPECT_EQ(msg.message, WM_QUIT);
        EXPECT_EQ(msg.wParam, 0u);
    }
}

TEST_F(Shell, RegistryIgnoresUnknownKindsAndMismatchedCallbacks) {
    SetEventHandler(static_cast<EventKind>(7), RecordKey);
    SetEventHandler(static_cast<EventKind>(-1), RecordKey);
    // RecordClose takes two ints where a Key callback takes a window and a WPARAM, so the slot
    // must stay empty.
    SetEventHandler(EventKind::Key, RecordClose);
    for (int kind = 0; kind < EventKindCount; ++kind) {
        EXPECT_TRUE(std::holds_alternative<std::monostate>(GetEventHandler(static_cast<EventKind>(kind))));
    }
    SetEventHandler(EventKind::Key, RecordKey);
    SetEventHandler(EventKind::Key, EscapeCloses);  // replaces
    // If RecordKey were still in place, this would log "Key w 65"; EscapeCloses logs nothing and
    // ignores a key other than Escape.
    ShellWindowProc(shellWindow, WM_KEYDOWN, 'A', 0);
    EXPECT_TRUE(calls.empty());
}

TEST_F(Shell, OpensCentredOnSentinelsOnlyAndOnTopByFlag) {
    RECT rect{};
    ASSERT_TRUE(GetWindowRect(shellWindow, &rect));
    EXPECT_EQ(rect.left, (1024 - 100) >> 1);  // 462
    EXPECT_EQ(rect.top, (768 - 50) >> 1);
    EXPECT_EQ(rect.right - rect.left, 100);
    EXPECT_EQ(rect.bottom - rect.top, 50);
    EXPECT_TRUE(SDL_GetWindowFlags(Sdl()) & SDL_WINDOW_ALWAYS_ON_TOP);
    EXPECT_TRUE(SDL_GetWindowFlags(Sdl()) & SDL_WINDOW_SHOWN);
    EXPECT_STREQ(SDL_GetWindowTitle(Sdl()), "Lumare for Tarvosk & Imrel");

    // A negative x that is not the sentinel is used as given, while y is still centred: each axis
    // is decided by itself.
    HWND other = OpenShellWindow("other", -5, CenterOnScreenY, 2000, 50, 0);
    ASSERT_TRUE(GetWindowRect(other, &rect));
    EXPECT_EQ(rect.left, -5);
    EXPECT_EQ(rect.top, (768 - 50) >> 1);
    EXPECT_FALSE(SDL_GetWindowFlags(static_cast<SDL_Window*>(GetSdlWindow(other))) & SDL_WINDOW_ALWAYS_ON_TOP);
    DestroyWindow(other);

    other = OpenShellWindow("wide", CenterOnScreenX, 0, 2000, 50, 0);
    ASSERT_TRUE(GetWindowRect(other, &rect));
    EXPECT_EQ(rect.left, -488);  // arithmetic shift of a negative difference
    DestroyWindow(other);
}

TEST_F(Shell, CentringThenFittingGivesTheClientAreaTheSize) {
    // (1024 - 640) / 2 is 192 and (768 - 480) / 2 is 144; adding the size gives 832 and 624.
    CenterWindow(shellWindow, 640, 480);
    RECT rect{};
    ASSERT_TRUE(GetWindowRect(shellWindow, &rect));
    EXPECT_EQ(rect.left, 192);
    EXPECT_EQ(rect.top, 144);
    EXPECT_EQ(rect.right, 832);
    EXPECT_EQ(rect.bottom, 624);

    // The outer rectangle grows around the old one by 23 at the top and 4 on the other sides, from
    // 640 x 480 to 648 x 507. SDL's size and position describe the client area, so they keep 640 x
    // 480 at 192, 144.
    FitClientArea(shellWindow, WS_OVERLAPPEDWINDOW);
    ASSERT_TRUE(GetWindowRect(shellWindow, &rect));
    EXPECT_EQ(rect.left, 192 - 4);
    EXPECT_EQ(rect.top, 144 - 23);
    EXPECT_EQ(rect.right, 832 + 4);
    EXPECT_EQ(rect.bottom, 624 + 4);
    int width = 0, height = 0, x = 0, y = 0;
    SDL_GetWindowSize(Sdl(), &width, &height);
    SDL_GetWindowPosition(Sdl(), &x, &y);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    EXPECT_EQ(x, 192);
    EXPECT_EQ(y, 144);
}

TEST_F(Shell, RealTimeLoopHandlesACloseRequestAfterTheIdleCallbackReturns) {
    SetEventHandler(EventKind::Close, RecordClose);
    SetIdleHandler(CountIdle);
    onIdle = [](int n) {
        if (n == 3) {
            // The request is only queued here. The loop acts on it once this callback has
            // returned, and must end before a fourth idle call.
            RequestClose(shellWindow);
            EXPECT_TRUE(IsWindow(shellWindow)) << "closed before the idle callback returned";
            EXPECT_EQ(closeCalls, 0);
        }
    };
    EXPECT_EQ(RunMessageLoop(1), 0);
    EXPECT_EQ(idleCalls, 3);
    EXPECT_EQ(closeCalls, 1);
    EXPECT_FALSE(IsWindow(shellWindow));
}

TEST_F(Shell, RealTimeLoopWithoutIdleCallbackKeepsPolling) {
    SetEventHandler(EventKind::Close, RecordClose);
    // Only a poll of the queue can see this: nothing wakes the loop.
    std::thread closer([] {
        // Gives the loop time to find its queue empty before the request arrives.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        RequestClose(shellWindow);
    });
    EXPECT_EQ(RunMessageLoop(1), 0);
    closer.join();
    EXPECT_EQ(closeCalls, 1);
}

TEST_F(Shell, BlockingLoopNeverCallsIdleAndReturnsTheQuitCode) {
    // Mode 2 shows that a nonzero mode other than 1 blocks as well.
    for (int mode : {0, 2}) {
        SCOPED_TRACE(mode);
        SetIdleHandler(CountIdle);
        SetEventHandler(EventKind::Key, RecordKey);
        // Both messages are queued before the loop starts, so it has no need to wait. The key must
        // be handled before the quit ends the loop, and 'K' is 75.
        PostMessage(shellWindow, WM_KEYDOWN, 'K', 0);
        PostQuitMessage(5);
        EXPECT_EQ(RunMessageLoop(mode), 5);
        EXPECT_EQ(calls, std::vector<std::string>{"Key w 75"});
        EXPECT_EQ(idleCalls, 0);
        calls.clear();
    }
    SetEventHandler(EventKind::Close, RecordClose);
    // The earlier quits left the window open, so it can still be closed here, and this ending
    // returns 0 instead of 5.
    RequestClose(shellWindow);
    EXPECT_EQ(RunMessageLoop(0), 0);
    EXPECT_EQ(closeCalls, 1);
}

TEST_F(Shell, EveryWayOfEndingPassesThroughCloseOnce) {
    struct Way {
        const char* label;
        void (*inject)();
    };
    auto push = [](SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1); };
    // Static, so that the captureless lambdas in the table can use it and still convert to plain
    // function pointers.
    static auto key = [](SDL_Keycode sym, SDL_Scancode scancode, Uint16 mod) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        // Looked up at each call, because the window is reopened between the ways and its SDL id
        // changes with it.
        e.key.windowID = SDL_GetWindowID(static_cast<SDL_Window*>(GetSdlWindow(shellWindow)));
        e.key.state = SDL_PRESSED;
        e.key.keysym = SDL_Keysym{scancode, sym, mod, 0};
        return e;
    };
    static auto closeBox = [] {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = SDL_GetWindowID(static_cast<SDL_Window*>(GetSdlWindow(shellWindow)));
        e.window.event = SDL_WINDOWEVENT_CLOSE;
        return e;
    };
    static decltype(push)* pushEvent = &push;
    const std::vector<Way> ways = {
        {"time limit", [] { RequestClose(shellWindow); }},
        {"Escape", [] { (*pushEvent)(key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 0)); }},
        {"close box", [] { (*pushEvent)(closeBox()); }},
        {"Alt+F4", [] { (*pushEvent)(key(SDLK_F4, SDL_SCANCODE_F4, KMOD_LALT)); }},
        {"interrupt",
         [] {
             SDL_Event quit{};
             quit.type = SDL_QUIT;
             (*pushEvent)(quit);
         }},
        {"everything in one frame",
         [] {
             // Five requests wait at once; the first to be handled closes the window, and the
             // others must not reach the Close callback again.
             RequestClose(shellWindow);
             (*pushEvent)(key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 0));
             (*pushEvent)(closeBox());
             (*pushEvent)(key(SDLK_F4, SDL_SCANCODE_F4, KMOD_LALT));
             RequestClose(shellWindow);
         }},
    };
    static void (*inject)() = nullptr;
    for (const Way& way : ways) {
        SCOPED_TRACE(way.label);
        if (!IsWindow(shellWindow)) {
            shellWindow = OpenShellWindow("again", CenterOnScreenX, CenterOnScreenY, 100, 50, 1);
            Drain();
        }
        // onIdle injects on call 1, so the count has to start from 0 for each way.
        closeCalls = idleCalls = 0;
        SetEventHandler(EventKind::Key, EscapeCloses);
        SetEventHandler(EventKind::Close, RecordClose);
        SetIdleHandler(CountIdle);
        inject = way.inject;
        onIdle = [](int n) {
            if (n == 1) {
                inject();
            }
            ASSERT_LT(n, 100) << "the loop did not end";
        };
        EXPECT_EQ(RunMessageLoop(1), 0);
        EXPECT_EQ(closeCalls, 1);
        EXPECT_FALSE(IsWindow(shellWindow));
        MSG msg{};
        // A second quit or a stale close request would turn up here.
        EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) << "left behind: " << msg.message;
    }
}

}  // namespace

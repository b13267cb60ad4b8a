// The window layer on SDL2's dummy video driver: a 1024 x 768 screen that reports no window
// frames, so the classic frame metrics apply. Display input is injected with SDL_PushEvent
// and comes back out of the same translation the real display uses.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/Hooks.h"
#include "platform/win32/SdlWindow.h"
#include "platform/win32/WinUser.h"

namespace {

// Drives the window layer from the caller's side: SDL events and posted messages go in, and the
// message calls, the window procedure and SDL's own window state show what comes out. The fixture
// opens one window per test and drains what its creation queued, so a test begins with an empty
// queue and record. RecordingProc notes each call in a shared list and then hands over to
// DefWindowProc, so default processing is tested too. The driver has to be named before SDL first
// starts video, hence this initializer that runs ahead of the tests.
const bool dummyVideo = (setenv("SDL_VIDEODRIVER", "dummy", 1), true);

struct Received {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
// Global because a window procedure is a plain function with no pointer to the running test. SetUp
// and TearDown both clear it, so one test's messages never reach the next.
std::vector<Received> received;

// Records before it calls DefWindowProc: default processing may send further messages from inside
// that call, and they must stand after the one that caused them.
LRESULT RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    received.push_back({window, message, wParam, lParam});
    return DefWindowProc(window, message, wParam, lParam);
}

class WindowLayer : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dummyVideo);
        // SetUp runs for every test, but a class name can be registered only once, so the static
        // initializer registers it on the first run and later runs reuse the result.
        static bool registered = [] {
            WNDCLASSEX windowClass{};
            windowClass.cbSize = sizeof(WNDCLASSEX);
            windowClass.lpfnWndProc = RecordingProc;
            windowClass.lpszClassName = "LayerTest";
            return RegisterClassEx(&windowClass) != 0;
        }();
        ASSERT_TRUE(registered);
        window = CreateWindowEx(0, "LayerTest", "test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 20, 100, 50, nullptr,
                                nullptr, GetModuleHandle(nullptr), nullptr);
        ASSERT_NE(window, nullptr);
        Drain();
        received.clear();
    }
    void TearDown() override {
        // Also reached when the test itself destroyed the window; DestroyWindow then just returns
        // false.
        DestroyWindow(window);
        Drain();
        received.clear();
    }
    // Takes and dispatches everything waiting, returning what was taken.
    std::vector<MSG> Drain() {
        std::vector<MSG> taken;
        MSG msg{};
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            taken.push_back(msg);
            // WM_QUIT belongs to the thread and has no window to go to, so it is returned but not
            // dispatched. The others must be dispatched: Win32 offers WM_PAINT again until the
            // window is validated, which DefWindowProc does, and the loop ends only when nothing
            // is left.
            if (msg.message != WM_QUIT) {
                DispatchMessage(&msg);
            }
        }
        return taken;
    }
    // SDL events name their window by this number, so each injected event needs it to find its way
    // to the fixture's window.
    Uint32 SdlId() const { return SDL_GetWindowID(static_cast<SDL_Window*>(GetSdlWindow(window))); }

    HWND window = nullptr;
};

TEST_F(WindowLayer, DisplayInputBecomesMessagesWithWin32Values) {
    struct Case {
        const char* label;
        SDL_Event event;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    auto key = [&](SDL_Keycode sym, SDL_Scancode scancode, Uint16 mod, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = SdlId();
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = sym;
        e.key.keysym.scancode = scancode;
        e.key.keysym.mod = mod;
        return e;
    };
    auto button = [&](Uint8 which, bool down, int x, int y) {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = SdlId();
        e.button.button = which;
        e.button.x = x;
        e.button.y = y;
        return e;
    };
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.windowID = SdlId();
    motion.motion.state = SDL_BUTTON_LMASK | SDL_BUTTON_RMASK;
    motion.motion.x = 70;
    // 65533 is 0xFFFD, which a reader taking the high word as signed 16 bits sees as -3.
    motion.motion.y = 65535 + 1 - 3;  // high word wraps like the platform's
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.windowID = SdlId();
    // One notch is 120 in Win32, so -2 becomes -240, whose low 16 bits are the 0xFF10 expected
    // below.
    wheel.wheel.y = -2;
    wheel.wheel.mouseX = 5;
    wheel.wheel.mouseY = 6;
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.windowID = SdlId();
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_Event moved = close;
    moved.window.event = SDL_WINDOWEVENT_MOVED;
    moved.window.data1 = 300;
    moved.window.data2 = 200;

    // A key release carries bit 30 (the key was down before) and bit 31 (it is being released),
    // beside the repeat count of 1 in the low word.
    const LPARAM up = (LPARAM{1} << 30) | (LPARAM{1} << 31);
    // The order of the cases matters, because held buttons carry over from one to the next. Left
    // down, then right down gives both flags; left up leaves MK_RBUTTON, which the middle button
    // then joins. The motion event brings its own state, left and right, so the middle flag is
    // gone again, and the wheel case still expects those two.
    const std::vector<Case> cases = {
        {"Escape", key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 0, true), WM_KEYDOWN, 27, 1},
        {"letter as upper case", key(SDLK_q, SDL_SCANCODE_Q, 0, true), WM_KEYDOWN, 'Q', 1},
        {"digit", key(SDLK_7, SDL_SCANCODE_7, 0, true), WM_KEYDOWN, '7', 1},
        {"F4 with Alt", key(SDLK_F4, SDL_SCANCODE_F4, KMOD_LALT, true), WM_SYSKEYDOWN, VK_F4, 1 | (LPARAM{1} << 29)},
        {"keypad 5", key(SDLK_KP_5, SDL_SCANCODE_KP_5, 0, true), WM_KEYDOWN, VK_NUMPAD0 + 5, 1},
        {"key up", key(SDLK_SPACE, SDL_SCANCODE_SPACE, 0, false), WM_KEYUP, VK_SPACE, 1 | up},
        {"left down", button(SDL_BUTTON_LEFT, true, 3, 4), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 4)},
        {"right down while left held", button(SDL_BUTTON_RIGHT, true, 3, 4), WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON,
         MAKELPARAM(3, 4)},
        {"left up", button(SDL_BUTTON_LEFT, false, 3, 4), WM_LBUTTONUP, MK_RBUTTON, MAKELPARAM(3, 4)},
        {"middle down", button(SDL_BUTTON_MIDDLE, true, 1, 2), WM_MBUTTONDOWN, MK_RBUTTON | MK_MBUTTON,
         MAKELPARAM(1, 2)},
        {"motion with buttons", motion, WM_MOUSEMOVE, MK_LBUTTON | MK_RBUTTON, MAKELPARAM(70, 65533)},
        // Wheel: delta in the high word (two notches toward the user), screen position in lParam
        // (client origin 14,43 after the classic 4 + 19 frame and caption).
        {"wheel", wheel, WM_MOUSEWHEEL, (MK_LBUTTON | MK_RBUTTON) | (WPARAM{0xFF10} << 16), MAKELPARAM(14 + 5, 43 + 6)},
        {"moved", moved, WM_MOVE, 0, MAKELPARAM(300, 200)},
        {"close box", close, WM_CLOSE, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SDL_Event event = c.event;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
        MSG msg{};
        // Taken but not dispatched, so WM_CLOSE never reaches default processing and the window is
        // still there after the loop.
        ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
        EXPECT_EQ(msg.hwnd, window);
        EXPECT_EQ(msg.message, c.message);
        EXPECT_EQ(msg.wParam, c.wParam);
        EXPECT_EQ(msg.lParam, c.lParam);
        // Nothing else came of the event (a close box taken is not yet a close).
        MSG extra{};
        EXPECT_FALSE(PeekMessage(&extra, nullptr, 0, 0, PM_REMOVE)) << std::hex << extra.message;
    }
    EXPECT_TRUE(IsWindow(window));
}

TEST_F(WindowLayer, RetrievalOrderIsPostedInputQuitThenPaint) {
    SDL_Event expose{};
    expose.type = SDL_WINDOWEVENT;
    expose.window.windowID = SdlId();
    expose.window.event = SDL_WINDOWEVENT_EXPOSED;
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.windowID = SdlId();
    key.key.keysym.sym = SDLK_a;
    // Pushed and posted in nearly the reverse of the expected order, so plain first-in, first-out
    // delivery would fail: the expose comes first here, yet its WM_PAINT must come out last.
    SDL_PushEvent(&expose);
    SDL_PushEvent(&key);
    PostQuitMessage(7);
    PostMessage(window, WM_NULL, 1, 2);
    PostMessage(nullptr, WM_NULL, 3, 4);  // a message for the thread itself

    const std::vector<MSG> taken = Drain();
    // An assertion that stops the test, since the lines below index up to taken[4].
    ASSERT_EQ(taken.size(), 5u);
    EXPECT_EQ(taken[0].hwnd, window);
    EXPECT_EQ(taken[0].wParam, 1u);
    EXPECT_EQ(taken[1].hwnd, nullptr);
    EXPECT_EQ(taken[1].wParam, 3u);
    EXPECT_EQ(taken[2].message, WM_KEYDOWN);
    EXPECT_EQ(taken[3].message, WM_QUIT);
    EXPECT_EQ(taken[3].wParam, 7u);
    EXPECT_EQ(taken[4].message, WM_PAINT);
}

TEST_F(WindowLayer, PeekWithoutRemovingLeavesTheMessage) {
    PostMessage(window, WM_NULL, 9, 0);
    MSG msg{};
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE));
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 9u);
    // Finding nothing now shows that the first peek left the one message in place and did not add
    // a second copy.
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(WindowLayer, DestroyingSendsDestroyAndDropsWhatIsStillQueued) {
    PostMessage(window, WM_CLOSE, 0, 0);
    PostMessage(window, WM_CLOSE, 0, 0);
    MSG msg{};
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    // The destruction happens inside this call, with WM_DESTROY and WM_NCDESTROY sent straight to
    // the procedure, so the record is complete when it returns.
    EXPECT_EQ(DispatchMessage(&msg), 0);  // default processing of WM_CLOSE destroys the window

    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(GetSdlWindow(window), nullptr);
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) << "second close survived";
    // The handle is stale from here on: posting to it and destroying it again must both be
    // refused.
    EXPECT_FALSE(PostMessage(window, WM_CLOSE, 0, 0));
    EXPECT_FALSE(DestroyWindow(window));
    std::vector<UINT> messages;
    for (const Received& r : received) {
        messages.push_back(r.message);
    }
    EXPECT_EQ(messages, (std::vector<UINT>{WM_CLOSE, WM_DESTROY, WM_NCDESTROY}));
}

TEST_F(WindowLayer, AltF4ReachesTheProcedureAsClose) {
    // Built by hand and dispatched directly, bypassing the queue. Bit 29 is the Alt flag. Nothing
    // is peeked afterwards, so the whole chain down to WM_NCDESTROY has to run nested within the
    // one DispatchMessage.
    MSG msg{window, WM_SYSKEYDOWN, VK_F4, 1 | (LPARAM{1} << 29), 0, {}};
    DispatchMessage(&msg);
    std::vector<UINT> messages;
    for (const Received& r : received) {
        messages.push_back(r.message);
    }
    EXPECT_EQ(messages, (std::vector<UINT>{WM_SYSKEYDOWN, WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY, WM_NCDESTROY}));
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(WindowLayer, GeometryUsesTheOuterRectangle) {
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);

    RECT rect{};
    ASSERT_TRUE(GetWindowRect(window, &rect));
    EXPECT_EQ(rect.left, 10);
    EXPECT_EQ(rect.top, 20);
    EXPECT_EQ(rect.right, 110);
    EXPECT_EQ(rect.bottom, 70);
    int width = 0, height = 0;
    SDL_GetWindowSize(static_cast<SDL_Window*>(GetSdlWindow(window)), &width, &height);
    // The frame takes 4 on each side, 8 across, and 4 + 19 + 4 = 27 down, leaving a client area of
    // 92 by 23.
    EXPECT_EQ(width, 100 - 8);
    EXPECT_EQ(height, 50 - 27);

    // The reverse calculation: a client rectangle grows by 4 left, right and below, and by 4 + 19
    // = 23 above.
    RECT client{0, 0, 640, 480};
    ASSERT_TRUE(AdjustWindowRectEx(&client, WS_OVERLAPPEDWINDOW, FALSE, 0));
    EXPECT_EQ(client.left, -4);
    EXPECT_EQ(client.top, -23);
    EXPECT_EQ(client.right, 644);
    EXPECT_EQ(client.bottom, 484);

    // 648 by 507 is the outer size of a 640 by 480 client area, 640 + 8 and 480 + 27.
    ASSERT_TRUE(MoveWindow(window, 100, 50, 648, 507, TRUE));
    ASSERT_TRUE(GetWindowRect(window, &rect));
    EXPECT_EQ(rect.left, 100);
    EXPECT_EQ(rect.right, 748);
    SDL_GetWindowSize(static_cast<SDL_Window*>(GetSdlWindow(window)), &width, &height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    // The display's report of the new size keeps the outer rectangle where it was put.
    Drain();
    ASSERT_TRUE(GetWindowRect(window, &rect));
    EXPECT_EQ(rect.right - rect.left, 648);
    EXPECT_EQ(rect.bottom - rect.top, 507);
}

TEST(WindowLayerFunctions, RegistrationRefusesWrongRecordsAndDuplicates) {
    WNDCLASSEX windowClass{};
    windowClass.cbSize = sizeof(WNDCLASSEX);
    windowClass.lpfnWndProc = RecordingProc;
    windowClass.lpszClassName = "Twice";
    EXPECT_NE(RegisterClassEx(&windowClass), 0);
    EXPECT_EQ(RegisterClassEx(&windowClass), 0);
    // A new name, so that only the record size can be the cause of the refusal. The failed
    // CreateWindowEx then confirms that no class was left behind.
    windowClass.lpszClassName = "WrongSize";
    windowClass.cbSize = 48;
    EXPECT_EQ(RegisterClassEx(&windowClass), 0);
    EXPECT_EQ(CreateWindowEx(0, "WrongSize", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr);
}

TEST_F(WindowLayer, GetMessageWaitsForAPostFromAnotherThread) {
    std::thread poster([this] {
        // Gives the main thread time to be waiting inside GetMessage when the post arrives. Should
        // the post come first, the message is simply found in the queue and the test still holds.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        PostMessage(window, WM_NULL, 5, 0);
    });
    MSG msg{};
    EXPECT_TRUE(GetMessage(&msg, nullptr, 0, 0));
    poster.join();
    EXPECT_EQ(msg.hwnd, window);
    EXPECT_EQ(msg.wParam, 5u);
    PostQuitMessage(3);
    // GetMessage returns false for WM_QUIT but still fills in the message, whose wParam is the
    // exit code.
    EXPECT_FALSE(GetMessage(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.wParam, 3u);
}

TEST(WindowLayerFunctions, CursorCounterShowsAtZeroOrMore) {
    std::string reason;
    // There is no fixture window here, so video is started explicitly before SDL's cursor state is
    // queried.
    ASSERT_TRUE(StartVideo(reason)) << reason;
    EXPECT_EQ(ShowCursor(FALSE), -1);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    EXPECT_EQ(ShowCursor(FALSE), -2);
    // One show after two hides only reaches -1, so the cursor stays hidden until the next call
    // brings the counter to 0. The calls balance, leaving the counter as it was found.
    EXPECT_EQ(ShowCursor(TRUE), -1);
    EXPECT_EQ(ShowCursor(TRUE), 0);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
}

struct BoxCall {
    std::string text, caption;
    UINT type = 0;
};
// Outside the test so that the hook, a lambda without captures, can reach it. It holds copies of
// the strings, not the pointers the hook is handed.
BoxCall lastBox;

TEST(WindowLayerFunctions, MessageBoxAlwaysWritesToStandardError) {
    MessageBoxHook previous = SetMessageBoxHook([](HWND, LPCSTR text, LPCSTR caption, UINT type) {
        lastBox = {text, caption, type};
        return IDOK;
    });
    testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBox(nullptr, "Reason: none\nat all", "Fatal Error", MB_ICONERROR), IDOK);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Fatal Error: Reason: none\nat all\n");
    EXPECT_EQ(lastBox.caption, "Fatal Error");
    EXPECT_EQ(lastBox.text, "Reason: none\nat all");
    EXPECT_EQ(lastBox.type, MB_ICONERROR);
    // The hook outlasts the test unless the previous one is put back.
    SetMessageBoxHook(previous);
}

TEST(WindowLayerFunctions, SleepGoesToTheHookWhenOneIsSet) {
    // Static, so the hook can add to it without a capture. 10 + 5 gives 15 only if both calls
    // reach the hook with their own durations.
    static DWORD slept = 0;
    SleepHook previous = SetSleepHook([](DWORD ms) { slept += ms; });
    Sleep(10);
    Sleep(5);
    EXPECT_EQ(slept, 15u);
    SetSleepHook(previous);
}

}  // namespace

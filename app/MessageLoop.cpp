/*
 * Takes messages off the queue and dispatches them until the quit message arrives, either polling
 * with idle work in between or blocking.
 */
#include "app/MessageLoop.h"

#include "app/EventRegistry.h"
#include "platform/win32/WinUser.h"

namespace {

int loopMode = 0;

}  // namespace

int RunMessageLoop(int mode) {
    loopMode = mode;
    MSG msg{};
    if (loopMode == 1) {
        for (;;) {
            if (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
                if (msg.message == WM_QUIT) {
                    break;
                }
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            } else if (IdleHandler idle = GetIdleHandler()) {
                idle();
            }
        }
    } else {
        while (GetMessage(&msg, nullptr, 0, 0)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    // On a quit message wParam holds the value given to PostQuitMessage.
    return static_cast<int>(msg.wParam);
}

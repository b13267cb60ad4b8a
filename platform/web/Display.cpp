// The page as the display: its viewport is the screen, its canvas the one window surface, and
// its events arrive between frames (Input.cpp posts them as they come), so there is nothing to
// pump or wait for.
#include <emscripten/emscripten.h>

#include <atomic>
#include <string>

#include "platform/web/Page.h"
#include "platform/win32/LayerState.h"
#include "platform/win32/SdlWindow.h"
#include "platform/win32/WinUser.h"

namespace {

std::atomic<int> cursorCount{0};

}  // namespace

bool StartVideo(std::string&) { return true; }

// There are no SDL windows in the browser: the device finds none and draws on the canvas.
void* GetSdlWindow(HWND) { return nullptr; }

namespace win32 {

bool IsVideoThread() { return true; }
void PumpDisplayEvents() {}
void WaitForDisplayEvent(int) {}

void ApplyCursorVisibility() {
    const bool shown = cursorCount >= 0;
    EM_ASM(
        {
            var canvas = document.querySelector(UTF8ToString($1));
            if (canvas) canvas.style.cursor = $0 ? "" : "none";
        },
        shown, kCanvasSelector);
}

// A canvas has no frame or caption.
RECT FrameInsets(DWORD, DWORD, SDL_Window*) { return RECT{}; }

void EndOnLostDisplay(const char*) {}
void WatchDisplayConnection(SDL_Window*) {}
void QuietOnLostDisplay() {}

}  // namespace win32

int GetSystemMetrics(int index) {
    if (index == SM_CXSCREEN) return EM_ASM_INT({ return window.innerWidth | 0; });
    if (index == SM_CYSCREEN) return EM_ASM_INT({ return window.innerHeight | 0; });
    return 0;
}

int ShowCursor(BOOL show) {
    const int count = show ? ++cursorCount : --cursorCount;
    win32::ApplyCursorVisibility();
    return count;
}

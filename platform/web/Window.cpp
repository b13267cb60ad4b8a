// Windows in the page: every window is the page's canvas, sized to its client area, with the
// window's title as the page's. A canvas has no frame, so outer and client rectangles agree.
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>

#include "platform/web/Input.h"
#include "platform/web/Page.h"
#include "platform/win32/LayerState.h"
#include "platform/win32/SdlWindow.h"
#include "platform/win32/WinUser.h"

using namespace win32;

namespace {

// Only the size counts, not the position; an empty or inverted rectangle still gives a canvas of 1
// by 1.
void SizeCanvas(const RECT& rect) {
    emscripten_set_canvas_element_size(kCanvasSelector, std::max(1, int(rect.right - rect.left)),
                                       std::max(1, int(rect.bottom - rect.top)));
}

}  // namespace

HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y, int width, int height,
                    HWND, HMENU, HINSTANCE, void*) {
    HWND handle = nullptr;
    const RECT outer{x, y, x + width, y + height};
    {
        // The lock covers the class lookup and the new record, and is released before the page is
        // touched. An unknown class returns here with canvas, title and listener unchanged.
        std::lock_guard guard(State().lock);
        const WNDPROC procedure = ClassProcedure(className);
        if (procedure == nullptr) return nullptr;
        handle = AddWindow(procedure, style, exStyle, outer);
    }
    SizeCanvas(outer);
    EM_ASM({ document.title = UTF8ToString($0); }, title == nullptr ? "" : title);
    web::ListenToPage(handle);
    return handle;
}

BOOL DestroyWindow(HWND window) {
    SDL_Window* sdl = nullptr;
    // Removal comes first: if it fails, the page's events keep going to the current receiver. The
    // SDL window is only an out parameter the call requires.
    if (!RemoveWindow(window, sdl)) return FALSE;
    web::StopListening(window);
    return TRUE;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
    const RECT outer{x, y, x + width, y + height};
    {
        auto& state = State();
        std::lock_guard guard(state.lock);
        WindowRecord* record = FindWindow(window);
        if (record == nullptr) return FALSE;
        record->rect = outer;
        // Only marks the window as needing paint; nothing is drawn during this call.
        if (repaint) record->needsPaint = true;
    }
    SizeCanvas(outer);
    return TRUE;
}

// Succeeds without changing the rectangle: a client area of 640 by 480 needs a window of 640 by
// 480.
BOOL AdjustWindowRectEx(RECT* rect, DWORD, BOOL, DWORD) { return rect != nullptr ? TRUE : FALSE; }

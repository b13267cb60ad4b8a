// Windows in the page: every window is the page's canvas, sized to its client area, with the
// window's title as the page's. A canvas has no frame, so outer and client rectangles agree.
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <string>

#include "platform/web/Input.h"
#include "platform/web/Page.h"
#include "platform/win32/LayerState.h"
#include "platform/win32/SdlWindow.h"
#include "platform/win32/WinUser.h"

using namespace win32;

namespace {

// A stand-in for the module handle: only its identity matters.
char moduleAnchor;

void SizeCanvas(const RECT& rect) {
    emscripten_set_canvas_element_size(kCanvasSelector, std::max(1, int(rect.right - rect.left)),
                                       std::max(1, int(rect.bottom - rect.top)));
}

}  // namespace

HINSTANCE GetModuleHandle(LPCSTR moduleName) {
    return moduleName == nullptr ? reinterpret_cast<HINSTANCE>(&moduleAnchor) : nullptr;
}

HICON LoadIcon(HINSTANCE, UINT iconId) { return reinterpret_cast<HICON>(static_cast<std::uintptr_t>(iconId)); }

HCURSOR LoadCursor(HINSTANCE, UINT cursorId) {
    return reinterpret_cast<HCURSOR>(static_cast<std::uintptr_t>(cursorId));
}

ATOM RegisterClassEx(const WNDCLASSEX* windowClass) {
    if (windowClass == nullptr || windowClass->cbSize != sizeof(WNDCLASSEX) || windowClass->lpszClassName == nullptr ||
        windowClass->lpfnWndProc == nullptr) {
        return 0;
    }
    auto& state = State();
    std::lock_guard guard(state.lock);
    std::string name = windowClass->lpszClassName;
    if (state.classes.count(name) != 0) return 0;
    state.classes[name] = WindowClass{name, windowClass->style, windowClass->lpfnWndProc};
    return static_cast<ATOM>(0xC000 + state.classes.size());
}

HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y, int width, int height,
                    HWND, HMENU, HINSTANCE, void*) {
    HWND handle = nullptr;
    const RECT outer{x, y, x + width, y + height};
    {
        auto& state = State();
        std::lock_guard guard(state.lock);
        auto it = className == nullptr ? state.classes.end() : state.classes.find(className);
        if (it == state.classes.end()) return nullptr;
        handle = reinterpret_cast<HWND>(state.nextHandle);
        state.nextHandle += 2;
        WindowRecord& record = state.windows[handle];
        record.procedure = it->second.procedure;
        record.style = style;
        record.exStyle = exStyle;
        record.rect = outer;
        record.owner = std::this_thread::get_id();
        record.needsPaint = (style & WS_VISIBLE) != 0;
    }
    SizeCanvas(outer);
    EM_ASM({ document.title = UTF8ToString($0); }, title == nullptr ? "" : title);
    web::ListenToPage(handle);
    return handle;
}

BOOL DestroyWindow(HWND window) {
    {
        auto& state = State();
        std::lock_guard guard(state.lock);
        WindowRecord* record = FindWindow(window);
        if (record == nullptr || record->destroying) return FALSE;
        record->destroying = true;
    }
    SendMessage(window, WM_DESTROY, 0, 0);
    SendMessage(window, WM_NCDESTROY, 0, 0);
    {
        auto& state = State();
        std::lock_guard guard(state.lock);
        WindowRecord* record = FindWindow(window);
        MessageQueue& queue = QueueOf(record->owner);
        auto forWindow = [window](const MSG& msg) { return msg.hwnd == window; };
        std::erase_if(queue.posted, forWindow);
        std::erase_if(queue.input, forWindow);
        state.windows.erase(window);
    }
    web::StopListening(window);
    return TRUE;
}

BOOL IsWindow(HWND window) {
    auto& state = State();
    std::lock_guard guard(state.lock);
    return FindWindow(window) != nullptr ? TRUE : FALSE;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
    const RECT outer{x, y, x + width, y + height};
    {
        auto& state = State();
        std::lock_guard guard(state.lock);
        WindowRecord* record = FindWindow(window);
        if (record == nullptr) return FALSE;
        record->rect = outer;
        if (repaint) record->needsPaint = true;
    }
    SizeCanvas(outer);
    return TRUE;
}

BOOL GetWindowRect(HWND window, RECT* rect) {
    auto& state = State();
    std::lock_guard guard(state.lock);
    WindowRecord* record = FindWindow(window);
    if (record == nullptr || rect == nullptr) return FALSE;
    *rect = record->rect;
    return TRUE;
}

BOOL AdjustWindowRectEx(RECT* rect, DWORD, BOOL, DWORD) { return rect != nullptr ? TRUE : FALSE; }

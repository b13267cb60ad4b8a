// The window layer's bookkeeping of classes and windows, the same over SDL2 and over the page:
// only how a window is shown differs, and that stays in each layer's Window.cpp.
#include <algorithm>
#include <string>

#include "platform/win32/LayerState.h"
#include "platform/win32/WinUser.h"

using namespace win32;

namespace {

// A stand-in for the module handle: only its identity matters.
char moduleAnchor;

}  // namespace

namespace win32 {

// Caller holds the lock. Null means a missing or unregistered name, which CreateWindowEx turns
// into a null handle.
WNDPROC ClassProcedure(LPCSTR className) {
    auto& state = State();
    auto it = className == nullptr ? state.classes.end() : state.classes.find(className);
    return it == state.classes.end() ? nullptr : it->second.procedure;
}

HWND AddWindow(WNDPROC procedure, DWORD style, DWORD exStyle, const RECT& outer) {
    auto& state = State();
    HWND handle = reinterpret_cast<HWND>(state.nextHandle);
    // Advancing the counter on each call keeps a later window from getting the handle of one
    // already destroyed.
    state.nextHandle += 2;
    WindowRecord& record = state.windows[handle];
    record.procedure = procedure;
    record.style = style;
    record.exStyle = exStyle;
    record.rect = outer;
    // The creating thread becomes the owner: posts and input for the window go to its queue, and
    // only it retrieves the repaint.
    record.owner = std::this_thread::get_id();
    // A window created visible starts with a repaint pending, so its owner gets a first WM_PAINT
    // without asking.
    record.needsPaint = (style & WS_VISIBLE) != 0;
    return handle;
}

bool RemoveWindow(HWND window, SDL_Window*& sdl) {
    {
        auto& state = State();
        std::lock_guard guard(state.lock);
        WindowRecord* record = FindWindow(window);
        if (record == nullptr || record->destroying) {
            return false;
        }
        // Set before the messages go out: if the procedure calls DestroyWindow again, that call
        // returns FALSE, and new posts and input for the window are refused.
        record->destroying = true;
    }
    // Sent without the lock and while the record still exists, because SendMessage looks the
    // procedure up in it.
    SendMessage(window, WM_DESTROY, 0, 0);
    SendMessage(window, WM_NCDESTROY, 0, 0);
    auto& state = State();
    std::lock_guard guard(state.lock);
    WindowRecord* record = FindWindow(window);
    sdl = record->sdl;
    MessageQueue& queue = QueueOf(record->owner);
    auto forWindow = [window](const MSG& msg) { return msg.hwnd == window; };
    // Messages left for the handle are dropped along with the record, so retrieval does not return
    // them for a dead window.
    std::erase_if(queue.posted, forWindow);
    std::erase_if(queue.input, forWindow);
    state.windows.erase(window);
    return true;
}

}  // namespace win32

HINSTANCE GetModuleHandle(LPCSTR moduleName) {
    return moduleName == nullptr ? reinterpret_cast<HINSTANCE>(&moduleAnchor) : nullptr;
}

HICON LoadIcon(HINSTANCE, UINT iconId) { return reinterpret_cast<HICON>(static_cast<std::uintptr_t>(iconId)); }

HCURSOR LoadCursor(HINSTANCE, UINT cursorId) {
    return reinterpret_cast<HCURSOR>(static_cast<std::uintptr_t>(cursorId));
}

// Registration never replaces a class: a name already taken returns 0 and the first procedure
// stays.
ATOM RegisterClassEx(const WNDCLASSEX* windowClass) {
    if (windowClass == nullptr || windowClass->cbSize != sizeof(WNDCLASSEX) || windowClass->lpszClassName == nullptr ||
        windowClass->lpfnWndProc == nullptr) {
        return 0;
    }
    auto& state = State();
    std::lock_guard guard(state.lock);
    std::string name = windowClass->lpszClassName;
    if (state.classes.count(name) != 0) {
        return 0;
    }
    state.classes[name] = WindowClass{name, windowClass->style, windowClass->lpfnWndProc};
    // The new class is already counted, so the first one registered returns 0xC001.
    return static_cast<ATOM>(0xC000 + state.classes.size());
}

BOOL IsWindow(HWND window) {
    auto& state = State();
    std::lock_guard guard(state.lock);
    return FindWindow(window) != nullptr ? TRUE : FALSE;
}

// Copies the recorded outer rectangle, as stored by AddWindow or MoveWindow, without asking the
// display. On failure rect is left untouched.
BOOL GetWindowRect(HWND window, RECT* rect) {
    auto& state = State();
    std::lock_guard guard(state.lock);
    WindowRecord* record = FindWindow(window);
    if (record == nullptr || rect == nullptr) {
        return FALSE;
    }
    *rect = record->rect;
    return TRUE;
}

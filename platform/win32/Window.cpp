/*
 * Creates, moves and destroys the SDL2 windows behind the window handles, and converts between
 * outer rectangles, which callers use, and client areas, which SDL2 uses. Both directions of the
 * conversion take their frame sizes from FrameInsets. The handle's record, kept in the shared
 * state under its lock, ties the handle to its SDL_Window. Creation makes the SDL2 window first
 * and the record second; destruction removes the record first and the SDL2 window last.
 */
#include <SDL.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/win32/LayerState.h"
#include "platform/win32/SdlWindow.h"
#include "platform/win32/WinUser.h"

using namespace win32;

namespace {

// Insets hold the thickness of each side, not a position. An outer rectangle 100,100,740,580 with
// insets 4,23,4,4 gives the client 104,123,736,576, which is 632 by 453.
RECT ClientFromOuter(const RECT& outer, const RECT& insets) {
    return RECT{outer.left + insets.left, outer.top + insets.top, outer.right - insets.right,
                outer.bottom - insets.bottom};
}

// The classic metrics of the original platform, for when the display cannot tell.
RECT ClassicInsets(DWORD style, DWORD exStyle) {
    // For WS_OVERLAPPEDWINDOW with WS_EX_CLIENTEDGE the frame is 4 + 2 = 6 and the top inset 6 +
    // 19 = 25. WS_CAPTION is two bits, and both must be set to add the caption: WS_BORDER alone
    // gets none.
    LONG frame = (style & WS_THICKFRAME) ? 4 : 3;
    if (exStyle & WS_EX_CLIENTEDGE) {
        frame += 2;
    }
    LONG caption = (style & WS_CAPTION) == WS_CAPTION ? 19 : 0;
    return RECT{frame, frame + caption, frame, frame};
}

bool Decorated(DWORD style) { return (style & (WS_CAPTION | WS_THICKFRAME)) != 0; }

bool ReportedBorders(SDL_Window* window, RECT& insets) {
    int top = 0, left = 0, bottom = 0, right = 0;
    if (window == nullptr || SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) != 0) {
        return false;
    }
    // SDL2 reports top, left, bottom, right, while RECT starts with left, so the order changes
    // here.
    insets = RECT{left, top, right, bottom};
    return true;
}

}  // namespace

namespace win32 {

// Tries the given window, then other decorated windows, then the classic metrics. It takes the
// state lock itself, so callers release theirs first.
RECT FrameInsets(DWORD style, DWORD exStyle, SDL_Window* window) {
    if (!Decorated(style)) {
        // Undecorated windows are borderless on the display.
        return RECT{};
    }
    RECT insets{};
    if (ReportedBorders(window, insets)) {
        return insets;
    }
    // With no window yet, or none that reports borders, the frame of another open window serves as
    // the estimate. The pointers are collected under the lock and SDL2 is asked after its release.
    std::vector<SDL_Window*> others;
    {
        auto& state = State();
        std::lock_guard guard(state.lock);
        for (auto& [handle, record] : state.windows) {
            if (record.sdl != nullptr && Decorated(record.style)) {
                others.push_back(record.sdl);
            }
        }
    }
    for (SDL_Window* other : others) {
        if (ReportedBorders(other, insets)) {
            return insets;
        }
    }
    return ClassicInsets(style, exStyle);
}

}  // namespace win32

HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y, int width, int height,
                    HWND, HMENU, HINSTANCE, void*) {
    WNDPROC procedure = nullptr;
    {
        std::lock_guard guard(State().lock);
        procedure = ClassProcedure(className);
    }
    // An unknown class is turned down before the display is opened.
    if (procedure == nullptr) {
        return nullptr;
    }
    std::string reason;
    if (!StartVideo(reason)) {
        return nullptr;
    }
    const RECT outer{x, y, x + width, y + height};
    const RECT client = ClientFromOuter(outer, FrameInsets(style, exStyle, nullptr));
    Uint32 flags = (style & WS_VISIBLE) ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
    if (exStyle & WS_EX_TOPMOST) {
        flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    }
    if (!Decorated(style)) {
        flags |= SDL_WINDOW_BORDERLESS;
    }
    // The frame can use up a small outer rectangle: 6 pixels across with two 4-pixel sides leaves
    // -2, which becomes 1.
    const int clientWidth = std::max(1, int(client.right - client.left));
    const int clientHeight = std::max(1, int(client.bottom - client.top));
    // A GL-capable window lets the device draw into it directly, with vertical sync; a display
    // without GL (SDL's dummy driver in tests) still gets a plain window.
    SDL_Window* sdl = SDL_CreateWindow(title == nullptr ? "" : title, client.left, client.top, clientWidth,
                                       clientHeight, flags | SDL_WINDOW_OPENGL);
    if (sdl == nullptr) {
        sdl =
            SDL_CreateWindow(title == nullptr ? "" : title, client.left, client.top, clientWidth, clientHeight, flags);
    }
    if (sdl == nullptr) {
        return nullptr;
    }
    WatchDisplayConnection(sdl);
    auto& state = State();
    // The record is added and given its SDL_Window under one lock, so no other thread holding the
    // lock finds it half filled.
    std::lock_guard guard(state.lock);
    HWND handle = AddWindow(procedure, style, exStyle, outer);
    WindowRecord& record = state.windows[handle];
    record.sdl = sdl;
    record.sdlId = SDL_GetWindowID(sdl);
    return handle;
}

BOOL DestroyWindow(HWND window) {
    SDL_Window* sdl = nullptr;
    // RemoveWindow sends WM_DESTROY and WM_NCDESTROY before it returns, so the SDL2 window still
    // exists while the procedure handles them.
    if (!RemoveWindow(window, sdl)) {
        return FALSE;
    }
    if (sdl != nullptr) {
        SDL_DestroyWindow(sdl);
    }
    return TRUE;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
    SDL_Window* sdl = nullptr;
    DWORD style = 0, exStyle = 0;
    const RECT outer{x, y, x + width, y + height};
    {
        auto& state = State();
        std::lock_guard guard(state.lock);
        WindowRecord* record = FindWindow(window);
        if (record == nullptr) {
            return FALSE;
        }
        record->rect = outer;
        // A false repaint leaves an already pending repaint in place.
        if (repaint) {
            record->needsPaint = true;
        }
        sdl = record->sdl;
        style = record->style;
        exStyle = record->exStyle;
    }
    const RECT client = ClientFromOuter(outer, FrameInsets(style, exStyle, sdl));
    SDL_SetWindowPosition(sdl, client.left, client.top);
    SDL_SetWindowSize(sdl, std::max(1, int(client.right - client.left)), std::max(1, int(client.bottom - client.top)));
    return TRUE;
}

BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL, DWORD exStyle) {
    if (rect == nullptr) {
        return FALSE;
    }
    // The reverse of ClientFromOuter. With classic insets 4,23,4,4, a client of 0,0,640,480
    // becomes -4,-23,644,484. CreateWindowEx also passes a null window to FrameInsets, so the two
    // use the same estimate.
    const RECT insets = FrameInsets(style, exStyle, nullptr);
    rect->left -= insets.left;
    rect->top -= insets.top;
    rect->right += insets.right;
    rect->bottom += insets.bottom;
    return TRUE;
}

void* GetSdlWindow(HWND window) {
    auto& state = State();
    std::lock_guard guard(state.lock);
    WindowRecord* record = FindWindow(window);
    return record == nullptr ? nullptr : record->sdl;
}

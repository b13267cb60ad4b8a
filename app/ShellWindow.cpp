/*
 * Creates the shell's window and translates its messages into calls to the registered callbacks.
 * The class must be registered before a window is opened, as the window is created by class name.
 * The window procedure looks up the callback afresh for each message, so a handler may be changed
 * at any time, and an empty slot leaves the message to the system's default handling. Closing is
 * the exception: the window is destroyed and the loop told to quit even without a callback.
 */
#include "app/ShellWindow.h"

#include <cstdint>
#include <variant>

#include "app/EventRegistry.h"

namespace {

// An empty slot, a slot of another type and a stored null pointer all come back as null, so
// callers need a single test.
template <typename Handler>
Handler Slot(EventKind kind) {
    const EventHandler handler = GetEventHandler(kind);
    const Handler* slot = std::get_if<Handler>(&handler);
    return slot == nullptr ? nullptr : *slot;
}

void MouseButton(EventKind kind, HWND window, int x, int y, bool left, bool middle, bool right) {
    if (auto callback = Slot<MouseButtonHandler>(kind)) {
        callback(window, x, y, left, middle, right);
    }
}

}  // namespace

void RegisterShellClass() {
    WNDCLASSEX windowClass{};
    // Windows uses this size to recognise the structure, and registration fails without it.
    windowClass.cbSize = sizeof(WNDCLASSEX);
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = ShellWindowProc;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = GetModuleHandle(nullptr);
    windowClass.hIcon = LoadIcon(nullptr, IDI_APPLICATION);
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_WINDOW));
    windowClass.lpszMenuName = nullptr;
    windowClass.lpszClassName = ShellClassName;
    windowClass.hIconSm = LoadIcon(nullptr, IDI_APPLICATION);
    RegisterClassEx(&windowClass);
}

HWND OpenShellWindow(const char* title, int x, int y, int width, int height, int flags) {
    if (x == CenterOnScreenX) {
        // Half of the space left over: a window 100 wide on a screen 1920 wide starts at 910.
        x = (GetSystemMetrics(SM_CXSCREEN) - width) >> 1;
    }
    if (y == CenterOnScreenY) {
        y = (GetSystemMetrics(SM_CYSCREEN) - height) >> 1;
    }
    // Only bit 0 of flags is looked at; it keeps the window above all ordinary ones.
    const DWORD exStyle = (flags & 1) ? WS_EX_TOPMOST : 0;
    return CreateWindowEx(exStyle, ShellClassName, title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, x, y, width, height,
                          nullptr, nullptr, GetModuleHandle(nullptr), nullptr);
}

void CenterWindow(HWND window, int width, int height) {
    MoveWindow(window, (GetSystemMetrics(SM_CXSCREEN) - width) >> 1, (GetSystemMetrics(SM_CYSCREEN) - height) >> 1,
               width, height, TRUE);
}

// Takes the window's present outer rectangle as the wanted client area and grows it by the borders
// and caption of `style`, without a menu. Each call starts from the current size, so a second call
// grows the window again.
void FitClientArea(HWND window, DWORD style) {
    RECT rect{};
    GetWindowRect(window, &rect);
    AdjustWindowRectEx(&rect, style, FALSE, 0);
    MoveWindow(window, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
}

// Posted rather than sent, so the caller returns first and the close handling runs later from the
// message loop. A frame that asks for the close is thus never cut off by the shutdown.
void RequestClose(HWND window) { PostMessage(window, WM_CLOSE, 0, 0); }

LRESULT ShellWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Both coordinates are taken unsigned, as the low and high words of lParam.
    const int x = LOWORD(static_cast<std::uintptr_t>(lParam));
    const int y = HIWORD(static_cast<std::uintptr_t>(lParam));
    switch (message) {
        case WM_MOVE:
            if (auto callback = Slot<MoveHandler>(EventKind::Move)) {
                callback(window, x, y);
            }
            break;
        case WM_PAINT:
            if (auto callback = Slot<PaintHandler>(EventKind::Paint)) {
                callback(window);
            }
            // Goes on to DefWindowProc, which marks the window as painted; otherwise Windows would
            // keep sending WM_PAINT.
            break;
        case WM_CLOSE:
            if (auto callback = Slot<CloseHandler>(EventKind::Close)) {
                // Runs while the window still exists, so the shutdown comes before its
                // destruction.
                callback(0, 0);
            }
            DestroyWindow(window);
            PostQuitMessage(0);
            // Returns here because DefWindowProc would answer WM_CLOSE by destroying the window
            // once more.
            return 0;
        case WM_KEYDOWN:
            if (auto callback = Slot<KeyHandler>(EventKind::Key)) {
                // The callback's result is final and default handling is skipped.
                return callback(window, wParam);
            }
            break;
        case WM_MOUSEMOVE:
            // Movement reports every button held at the time, so all three are false for a plain
            // move. The button messages below flag only the button that changed, even if others
            // are down.
            MouseButton(EventKind::MouseDown, window, x, y, (wParam & MK_LBUTTON) != 0, (wParam & MK_MBUTTON) != 0,
                        (wParam & MK_RBUTTON) != 0);
            break;
        case WM_LBUTTONDOWN: MouseButton(EventKind::MouseDown, window, x, y, true, false, false); break;
        case WM_LBUTTONUP: MouseButton(EventKind::MouseUp, window, x, y, true, false, false); break;
        case WM_RBUTTONDOWN: MouseButton(EventKind::MouseDown, window, x, y, false, false, true); break;
        case WM_RBUTTONUP: MouseButton(EventKind::MouseUp, window, x, y, false, false, true); break;
        case WM_MBUTTONDOWN: MouseButton(EventKind::MouseDown, window, x, y, false, true, false); break;
        case WM_MBUTTONUP: MouseButton(EventKind::MouseUp, window, x, y, false, true, false); break;
        case WM_MOUSEWHEEL:
            if (auto callback = Slot<WheelHandler>(EventKind::Wheel)) {
                // The high word is signed: 0xFF88 must become -120, a notch towards the user, not
                // 65416. For this message x and y are screen coordinates, not client ones.
                callback(window, x, y, static_cast<short>(HIWORD(wParam)));
            }
            break;
        default: break;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

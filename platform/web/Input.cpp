/*
 * Turns browser events into window messages and hands them to PostInput for a single receiving
 * window. ListenToPage registers the callbacks if no window was listening and then records the
 * receiver; StopListening undoes both. Without a receiver the callbacks post nothing. The mouse
 * callback keeps the set of held buttons current, and the wheel callback reads it, because a wheel
 * message carries the buttons too. A callback's return value tells emscripten whether to suppress
 * the browser's default action.
 */
#include "platform/web/Input.h"

#include <emscripten/html5.h>

#include "platform/web/Page.h"
#include "platform/win32/LayerState.h"
#include "platform/win32/WinUser.h"

using namespace win32;

namespace {

// Focus messages: the shell does not handle them, but a window procedure may.
constexpr UINT kSetFocus = 0x0007;
constexpr UINT kKillFocus = 0x0008;

// Receiver of the posted messages; ListenToPage takes null to mean that the callbacks still have
// to be registered.
HWND listening = nullptr;
WPARAM heldButtons = 0;

WPARAM Modifiers(bool shift, bool control) { return (shift ? MK_SHIFT : 0) | (control ? MK_CONTROL : 0); }

EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* event, void*) {
    const WPARAM vk = web::VirtualKeyOfDomKey(event->keyCode);
    // Keys without a virtual-key code stay with the browser, default action included.
    if (listening == nullptr || vk == 0) return EM_FALSE;
    const bool down = type == EMSCRIPTEN_EVENT_KEYDOWN;
    // Win32 keystroke flags: repeat count 1 in the low bits, bit 29 for Alt, bit 30 for a key that
    // was already down, bit 31 for a release. Releasing a key without Alt gives 0xC0000001.
    LPARAM lParam = 1;
    if (event->altKey) lParam |= LPARAM{1} << 29;
    if (!down || event->repeat) lParam |= LPARAM{1} << 30;
    if (!down) lParam |= LPARAM{1} << 31;
    const UINT message = down ? (event->altKey ? WM_SYSKEYDOWN : WM_KEYDOWN) : (event->altKey ? WM_SYSKEYUP : WM_KEYUP);
    PostInput(listening, message, vk, lParam, {});
    // The browser keeps its function keys (reload, full screen, its tools).
    return (vk >= VK_F1 && vk <= VK_F12) ? EM_FALSE : EM_TRUE;
}

// The DOM's button index counts left, middle, right, while its buttons mask used for moves has
// right at 2 and middle at 4, so the two need separate mappings.
WPARAM ButtonFlag(unsigned short button) {
    switch (button) {
        case 0: return MK_LBUTTON;
        case 1: return MK_MBUTTON;
        case 2: return MK_RBUTTON;
        default: return 0;
    }
}

EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* event, void*) {
    if (listening == nullptr) return EM_FALSE;
    const LPARAM at = MAKELPARAM(event->targetX, event->targetY);
    const POINT pt{static_cast<LONG>(event->screenX), static_cast<LONG>(event->screenY)};
    const WPARAM keys = Modifiers(event->shiftKey, event->ctrlKey);
    if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) {
        // Rebuilt from the event rather than kept, since a button released off the canvas sends no
        // mouseup here. A mask of 3 gives MK_LBUTTON | MK_RBUTTON.
        heldButtons = ((event->buttons & 1) ? MK_LBUTTON : 0) | ((event->buttons & 2) ? MK_RBUTTON : 0) |
                      ((event->buttons & 4) ? MK_MBUTTON : 0);
        PostInput(listening, WM_MOUSEMOVE, heldButtons | keys, at, pt);
        return EM_FALSE;
    }
    const WPARAM flag = ButtonFlag(event->button);
    if (flag == 0) return EM_FALSE;
    const bool down = type == EMSCRIPTEN_EVENT_MOUSEDOWN;
    // Updated before posting, so a press message includes its own button and a release message no
    // longer does.
    heldButtons = down ? (heldButtons | flag) : (heldButtons & ~flag);
    UINT message = 0;
    if (flag == MK_LBUTTON) message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    if (flag == MK_RBUTTON) message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    if (flag == MK_MBUTTON) message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
    PostInput(listening, message, heldButtons | keys, at, pt);
    return EM_FALSE;
}

EM_BOOL OnWheel(int, const EmscriptenWheelEvent* event, void*) {
    if (listening == nullptr || event->deltaY == 0) return EM_FALSE;
    // One notch up is +WHEEL_DELTA; the page scrolls down for positive deltaY.
    const short steps = event->deltaY < 0 ? 1 : -1;
    const POINT pt{static_cast<LONG>(event->mouse.screenX), static_cast<LONG>(event->mouse.screenY)};
    // The cast to WORD keeps the sign out of the higher bits: one notch down is -120, or 0xFF88,
    // which lands in the high word above the key flags.
    const WPARAM delta = static_cast<WORD>(static_cast<short>(steps * WHEEL_DELTA));
    PostInput(listening, WM_MOUSEWHEEL,
              (heldButtons | Modifiers(event->mouse.shiftKey, event->mouse.ctrlKey)) | (delta << 16),
              MAKELPARAM(pt.x, pt.y), pt);
    return EM_TRUE;
}

EM_BOOL OnFocus(int type, const EmscriptenFocusEvent*, void*) {
    if (listening != nullptr) PostInput(listening, type == EMSCRIPTEN_EVENT_FOCUS ? kSetFocus : kKillFocus, 0, 0, {});
    return EM_FALSE;
}

EM_BOOL OnResize(int, const EmscriptenUiEvent* event, void*) {
    if (listening != nullptr)
        PostInput(listening, WM_SIZE, 0, MAKELPARAM(event->windowInnerWidth, event->windowInnerHeight), {});
    return EM_FALSE;
}

// Passing a null callback removes the handler, so one list serves both directions and cannot drift
// apart.
void Listen(bool on) {
    const char* page = EMSCRIPTEN_EVENT_TARGET_WINDOW;
    emscripten_set_keydown_callback(page, nullptr, EM_FALSE, on ? OnKey : nullptr);
    emscripten_set_keyup_callback(page, nullptr, EM_FALSE, on ? OnKey : nullptr);
    emscripten_set_focus_callback(page, nullptr, EM_FALSE, on ? OnFocus : nullptr);
    emscripten_set_blur_callback(page, nullptr, EM_FALSE, on ? OnFocus : nullptr);
    emscripten_set_resize_callback(page, nullptr, EM_FALSE, on ? OnResize : nullptr);
    emscripten_set_mousedown_callback(kCanvasSelector, nullptr, EM_FALSE, on ? OnMouse : nullptr);
    emscripten_set_mouseup_callback(kCanvasSelector, nullptr, EM_FALSE, on ? OnMouse : nullptr);
    emscripten_set_mousemove_callback(kCanvasSelector, nullptr, EM_FALSE, on ? OnMouse : nullptr);
    emscripten_set_wheel_callback(kCanvasSelector, nullptr, EM_FALSE, on ? OnWheel : nullptr);
}

}  // namespace

namespace web {

void ListenToPage(HWND window) {
    if (listening == nullptr) Listen(true);
    listening = window;
}

void StopListening(HWND window) {
    // A window that has already been replaced as receiver must not cut off its successor.
    if (listening != window) return;
    listening = nullptr;
    Listen(false);
}

WPARAM VirtualKeyOfDomKey(unsigned long keyCode) {
    const bool letterOrDigit = (keyCode >= 'A' && keyCode <= 'Z') || (keyCode >= '0' && keyCode <= '9');
    const bool numberPad = keyCode >= VK_NUMPAD0 && keyCode <= VK_DIVIDE;
    const bool functionKey = keyCode >= VK_F1 && keyCode <= VK_F12;
    // The ranges rely on neighbouring codes: VK_SHIFT to VK_CAPITAL also takes in Control, Alt and
    // Pause, and VK_SPACE to VK_DOWN the paging keys, End, Home and the arrows.
    const bool named = keyCode == VK_BACK || keyCode == VK_TAB || keyCode == VK_RETURN ||
                       (keyCode >= VK_SHIFT && keyCode <= VK_CAPITAL) || keyCode == VK_ESCAPE ||
                       (keyCode >= VK_SPACE && keyCode <= VK_DOWN) || keyCode == VK_INSERT || keyCode == VK_DELETE;
    return (letterOrDigit || numberPad || functionKey || named) ? static_cast<WPARAM>(keyCode) : 0;
}

}  // namespace web

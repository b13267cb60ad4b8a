// Display events become window messages: keys with their virtual-key codes, the mouse with
// its MK_ flags, and the window's move, repaint and close box.
#include <SDL.h>

#include <vector>

#include "platform/win32/LayerState.h"
#include "platform/win32/WinUser.h"

using namespace win32;

namespace {

// Buttons held, as MK_ flags, followed event by event so each message carries the state
// at its own moment rather than at the time of the pump.
WPARAM heldButtons = 0;

// A copy of the record fields the translators need, taken under the lock so they can be used after
// it is released. A null handle means no window matched.
struct WindowInfo {
    HWND handle = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    SDL_Window* sdl = nullptr;
};

// Searches by SDL's window id, since that is what events carry. A window already being destroyed
// is skipped, so events still arriving for it find nothing and are dropped by the callers. The
// result is a copy because a pointer into the map could go stale once the lock is released.
WindowInfo WindowFromId(Uint32 id) {
    auto& state = State();
    std::lock_guard guard(state.lock);
    for (auto& [handle, record] : state.windows) {
        if (record.sdlId == id && !record.destroying) {
            return WindowInfo{handle, record.style, record.exStyle, record.sdl};
        }
    }
    return {};
}

// Tries the ranges first, then the keypad by scancode, then single keys. Virtual-key codes for
// letters are the capital ASCII letters, whatever Shift does: SDLK_c gives 'A' + 2, which is 'C'.
// A result of 0 makes TranslateKey drop the event.
WPARAM VirtualKey(const SDL_Keysym& key) {
    const SDL_Keycode sym = key.sym;
    if (sym >= SDLK_a && sym <= SDLK_z) {
        return 'A' + (sym - SDLK_a);
    }
    if (sym >= SDLK_0 && sym <= SDLK_9) {
        return '0' + (sym - SDLK_0);
    }
    if (sym >= SDLK_F1 && sym <= SDLK_F12) {
        return VK_F1 + (sym - SDLK_F1);
    }
    // SDL numbers the keypad scancodes 1 to 9 in a row and puts 0 after 9, so 0 needs its own case
    // below. Keypad 5 gives VK_NUMPAD0 + 1 + 4, which is VK_NUMPAD5.
    if (key.scancode >= SDL_SCANCODE_KP_1 && key.scancode <= SDL_SCANCODE_KP_9) {
        return VK_NUMPAD0 + 1 + (key.scancode - SDL_SCANCODE_KP_1);
    }
    switch (key.scancode) {
        case SDL_SCANCODE_KP_0: return VK_NUMPAD0;
        case SDL_SCANCODE_KP_MULTIPLY: return VK_MULTIPLY;
        case SDL_SCANCODE_KP_PLUS: return VK_ADD;
        case SDL_SCANCODE_KP_MINUS: return VK_SUBTRACT;
        case SDL_SCANCODE_KP_PERIOD: return VK_DECIMAL;
        case SDL_SCANCODE_KP_DIVIDE: return VK_DIVIDE;
        case SDL_SCANCODE_KP_ENTER: return VK_RETURN;
        default: break;
    }
    switch (sym) {
        case SDLK_ESCAPE: return VK_ESCAPE;
        case SDLK_RETURN: return VK_RETURN;
        case SDLK_BACKSPACE: return VK_BACK;
        case SDLK_TAB: return VK_TAB;
        case SDLK_SPACE: return VK_SPACE;
        case SDLK_LEFT: return VK_LEFT;
        case SDLK_UP: return VK_UP;
        case SDLK_RIGHT: return VK_RIGHT;
        case SDLK_DOWN: return VK_DOWN;
        case SDLK_PAGEUP: return VK_PRIOR;
        case SDLK_PAGEDOWN: return VK_NEXT;
        case SDLK_HOME: return VK_HOME;
        case SDLK_END: return VK_END;
        case SDLK_INSERT: return VK_INSERT;
        case SDLK_DELETE: return VK_DELETE;
        case SDLK_PAUSE: return VK_PAUSE;
        case SDLK_CAPSLOCK: return VK_CAPITAL;
        case SDLK_LSHIFT:
        case SDLK_RSHIFT: return VK_SHIFT;
        case SDLK_LCTRL:
        case SDLK_RCTRL: return VK_CONTROL;
        case SDLK_LALT:
        case SDLK_RALT: return VK_MENU;
        default: return 0;  // keys without a virtual-key code here are not reported
    }
}

// SDL's mouse events carry no modifier keys, so Shift and Ctrl come from its current keyboard
// state. Each mask covers the left and the right key.
WPARAM ModifierFlags() {
    const SDL_Keymod mod = SDL_GetModState();
    WPARAM flags = 0;
    if (mod & KMOD_SHIFT) {
        flags |= MK_SHIFT;
    }
    if (mod & KMOD_CTRL) {
        flags |= MK_CONTROL;
    }
    return flags;
}

// Buttons beyond these three give 0, which TranslateButton takes as a reason to ignore the event.
WPARAM ButtonFlag(Uint8 button) {
    switch (button) {
        case SDL_BUTTON_LEFT: return MK_LBUTTON;
        case SDL_BUTTON_MIDDLE: return MK_MBUTTON;
        case SDL_BUTTON_RIGHT: return MK_RBUTTON;
        default: return 0;
    }
}

WPARAM FlagsFromState(Uint32 state) {
    WPARAM flags = 0;
    if (state & SDL_BUTTON_LMASK) flags |= MK_LBUTTON;
    if (state & SDL_BUTTON_MMASK) flags |= MK_MBUTTON;
    if (state & SDL_BUTTON_RMASK) flags |= MK_RBUTTON;
    return flags;
}

// Turns a point relative to the client area into screen pixels: with the client area at (100, 50),
// the point (10, 20) becomes (110, 70). Without an SDL window the point is passed through
// unshifted.
POINT ScreenPoint(SDL_Window* sdl, int x, int y) {
    int left = 0, top = 0;
    if (sdl != nullptr) {
        SDL_GetWindowPosition(sdl, &left, &top);
    }
    return POINT{left + x, top + y};
}

void TranslateKey(const SDL_KeyboardEvent& key, bool down) {
    const WindowInfo window = WindowFromId(key.windowID);
    const WPARAM vk = VirtualKey(key.keysym);
    if (window.handle == nullptr || vk == 0) {
        return;
    }
    const bool alt = (key.keysym.mod & KMOD_ALT) != 0;
    // The low bits hold a repeat count of 1. Bit 29 marks Alt held, bit 30 that the key was
    // already down, bit 31 a release. Without Alt, a first press gives 1, an auto-repeat
    // 0x40000001 and a release 0xC0000001.
    LPARAM lParam = 1;
    if (alt) lParam |= LPARAM{1} << 29;
    if (!down || key.repeat) lParam |= LPARAM{1} << 30;
    if (!down) lParam |= LPARAM{1} << 31;
    const UINT message = down ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
    PostInput(window.handle, message, vk, lParam, {});
}

void TranslateButton(const SDL_MouseButtonEvent& button, bool down) {
    const WindowInfo window = WindowFromId(button.windowID);
    const WPARAM flag = ButtonFlag(button.button);
    if (window.handle == nullptr || flag == 0) {
        return;
    }
    // Updated before the message is built, so a press includes its own button and a release no
    // longer does. With left held, pressing right sends both flags; releasing left then sends
    // MK_RBUTTON alone.
    heldButtons = down ? (heldButtons | flag) : (heldButtons & ~flag);
    UINT message = 0;
    if (flag == MK_LBUTTON) message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    if (flag == MK_RBUTTON) message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    if (flag == MK_MBUTTON) message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
    PostInput(window.handle, message, heldButtons | ModifierFlags(), MAKELPARAM(button.x, button.y),
              ScreenPoint(window.sdl, button.x, button.y));
}

void TranslateWindowEvent(const SDL_WindowEvent& event) {
    const WindowInfo window = WindowFromId(event.windowID);
    if (window.handle == nullptr) {
        return;
    }
    switch (event.event) {
        case SDL_WINDOWEVENT_CLOSE: PostInput(window.handle, WM_CLOSE, 0, 0, {}); break;
        // Only marks the window; no message is posted here. The record is looked up again because
        // the window may have gone since WindowFromId released the lock.
        case SDL_WINDOWEVENT_EXPOSED: {
            auto& state = State();
            std::lock_guard guard(state.lock);
            if (WindowRecord* record = FindWindow(window.handle)) {
                record->needsPaint = true;
            }
            break;
        }
        case SDL_WINDOWEVENT_MOVED:
        case SDL_WINDOWEVENT_SIZE_CHANGED: {
            // The display reports the client area; the window's rectangle is its outer one.
            const RECT insets = FrameInsets(window.style, window.exStyle, window.sdl);
            int x = 0, y = 0, width = 0, height = 0;
            SDL_GetWindowPosition(window.sdl, &x, &y);
            SDL_GetWindowSize(window.sdl, &width, &height);
            // The event carries just the pair that changed, and its values replace the queried
            // ones; the other pair stays as SDL reports it now.
            if (event.event == SDL_WINDOWEVENT_MOVED) {
                x = event.data1;
                y = event.data2;
            } else {
                width = event.data1;
                height = event.data2;
            }
            {
                auto& state = State();
                std::lock_guard guard(state.lock);
                if (WindowRecord* record = FindWindow(window.handle)) {
                    // Grows the client area by the frame. A 640 by 480 client at (100, 80) with
                    // insets 4, 24, 4, 4 gives the rectangle (96, 56, 744, 564).
                    record->rect =
                        RECT{x - insets.left, y - insets.top, x + width + insets.right, y + height + insets.bottom};
                }
            }
            // Both messages carry client values, not the outer rectangle just stored. They are
            // posted after the block above has released the lock, which is not recursive.
            if (event.event == SDL_WINDOWEVENT_MOVED) {
                PostInput(window.handle, WM_MOVE, 0, MAKELPARAM(x, y), {});
            } else {
                PostInput(window.handle, WM_SIZE, 0, MAKELPARAM(width, height), {});
            }
            break;
        }
        default: break;
    }
}

}  // namespace

namespace win32 {

// Entry point for each event the pump polls; types not listed are dropped. The handlers share
// heldButtons without a lock, so this must stay on the one thread that reads display events.
void TranslateDisplayEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_KEYDOWN: TranslateKey(event.key, true); break;
        case SDL_KEYUP: TranslateKey(event.key, false); break;
        case SDL_MOUSEMOTION: {
            const WindowInfo window = WindowFromId(event.motion.windowID);
            if (window.handle != nullptr) {
                // Motion events report the whole button state, so this replaces the followed flags
                // outright. That also corrects them after a press or release that TranslateButton
                // skipped because no window matched.
                heldButtons = FlagsFromState(event.motion.state);
                PostInput(window.handle, WM_MOUSEMOVE, heldButtons | ModifierFlags(),
                          MAKELPARAM(event.motion.x, event.motion.y),
                          ScreenPoint(window.sdl, event.motion.x, event.motion.y));
            }
            break;
        }
        case SDL_MOUSEBUTTONDOWN: TranslateButton(event.button, true); break;
        case SDL_MOUSEBUTTONUP: TranslateButton(event.button, false); break;
        case SDL_MOUSEWHEEL: {
            const WindowInfo window = WindowFromId(event.wheel.windowID);
            int steps = event.wheel.y;
            // A flipped wheel reports its steps with the sign reversed; negating them gives both
            // settings the same meaning.
            if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
                steps = -steps;
            }
            // A purely horizontal scroll has no vertical steps and sends nothing.
            if (window.handle != nullptr && steps != 0) {
                // The wheel message carries the cursor in screen coordinates.
                const POINT pt = ScreenPoint(window.sdl, event.wheel.mouseX, event.wheel.mouseY);
                // The signed distance goes in the high word, flags in the low one. One step down
                // is -120, or 0xFF88 as a WORD; going through WORD keeps the sign bits from
                // spreading above the 32-bit result 0xFF880000.
                const WPARAM delta = static_cast<WORD>(static_cast<short>(steps * WHEEL_DELTA));
                PostInput(window.handle, WM_MOUSEWHEEL, (heldButtons | ModifierFlags()) | (delta << 16),
                          MAKELPARAM(pt.x, pt.y), pt);
            }
            break;
        }
        case SDL_WINDOWEVENT: TranslateWindowEvent(event.window); break;
        case SDL_QUIT: {
            // An interrupt from the terminal asks every window to close, like its close box.
            std::vector<HWND> windows;
            {
                // Handles are copied out under the lock and posted to after its release, so the
                // map is not being walked while messages are queued.
                auto& state = State();
                std::lock_guard guard(state.lock);
                for (auto& [handle, record] : state.windows) {
                    windows.push_back(handle);
                }
            }
            for (HWND window : windows) {
                PostInput(window, WM_CLOSE, 0, 0, {});
            }
            break;
        }
        default: break;
    }
}

}  // namespace win32

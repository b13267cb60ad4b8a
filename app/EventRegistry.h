#pragma once
// The process-wide registry of the shell's callbacks: one slot per kind of window event and
// one idle slot for the message loop. An empty slot means the event is not handled. The
// registry is filled before the loop starts and read only on the window's thread.
#include <variant>

#include "platform/win32/WinUser.h"

enum class EventKind : int {
    Key = 0,
    Close = 1,
    MouseDown = 2,
    Wheel = 3,
    Move = 4,
    MouseUp = 5,
    Paint = 6,
};

inline constexpr int EventKindCount = 7;

// Key: its result becomes the result of the key message.
using KeyHandler = LRESULT (*)(HWND window, WPARAM key);
// Close: called with two zeros; its result is not used.
using CloseHandler = int (*)(int, int);
// MouseDown (which also reports plain movement) and MouseUp: client coordinates and button states.
using MouseButtonHandler = void (*)(HWND window, int x, int y, bool left, bool middle, bool right);
// Wheel: delta in multiples of WHEEL_DELTA, positive away from the user.
using WheelHandler = void (*)(HWND window, int x, int y, int delta);
using MoveHandler = void (*)(HWND window, int x, int y);
using PaintHandler = void (*)(HWND window);
using IdleHandler = void (*)();

// A slot's content; std::monostate empties it.
using EventHandler =
    std::variant<std::monostate, KeyHandler, CloseHandler, MouseButtonHandler, WheelHandler, MoveHandler, PaintHandler>;

// Replaces the callback of a kind. A kind outside 0..6, or a callback of the wrong shape for
// the kind, is ignored.
void SetEventHandler(EventKind kind, EventHandler handler);
void SetIdleHandler(IdleHandler handler);

// The current callbacks (an empty handler for an unknown kind).
EventHandler GetEventHandler(EventKind kind);
IdleHandler GetIdleHandler();

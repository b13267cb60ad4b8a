/*
 * Holds the callbacks in file-wide slots that the window procedure and message loop read back. A
 * setter stores a handler only if its kind is in range and its type suits that kind, so a reader
 * finds either the expected type or nothing.
 */
#include "app/EventRegistry.h"

#include <array>

namespace {

std::array<EventHandler, EventKindCount> slots;
IdleHandler idleSlot = nullptr;

bool FitsKind(EventKind kind, const EventHandler& handler) {
    // An empty handler suits every kind, which is how a slot is cleared again.
    if (std::holds_alternative<std::monostate>(handler)) {
        return true;
    }
    switch (kind) {
        case EventKind::Key: return std::holds_alternative<KeyHandler>(handler);
        case EventKind::Close: return std::holds_alternative<CloseHandler>(handler);
        case EventKind::MouseDown:
        case EventKind::MouseUp: return std::holds_alternative<MouseButtonHandler>(handler);
        case EventKind::Wheel: return std::holds_alternative<WheelHandler>(handler);
        case EventKind::Move: return std::holds_alternative<MoveHandler>(handler);
        case EventKind::Paint: return std::holds_alternative<PaintHandler>(handler);
    }
    return false;
}

bool Known(EventKind kind) {
    const int index = static_cast<int>(kind);
    return index >= 0 && index < EventKindCount;
}

}  // namespace

void SetEventHandler(EventKind kind, EventHandler handler) {
    // The range check guards the array index on the next line.
    if (Known(kind) && FitsKind(kind, handler)) {
        slots[static_cast<int>(kind)] = handler;
    }
}

void SetIdleHandler(IdleHandler handler) { idleSlot = handler; }

EventHandler GetEventHandler(EventKind kind) { return Known(kind) ? slots[static_cast<int>(kind)] : EventHandler{}; }

IdleHandler GetIdleHandler() { return idleSlot; }

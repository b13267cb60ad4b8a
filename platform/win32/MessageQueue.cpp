/*
 * Keeps one message queue per thread and carries messages from posting to the window procedure.
 * PostMessage and PostInput append to the queue of the window's owner thread and wake it, while
 * PostQuitMessage records a request in the caller's own queue. PeekMessage and GetMessage both
 * retrieve through TakeMessage, and DispatchMessage then calls the window's procedure, which may
 * fall back on DefWindowProc. Queues and window records are used under state.lock, which is
 * released before a window procedure is called.
 */
#include <atomic>
#include <chrono>

#include "platform/win32/Hooks.h"
#include "platform/win32/LayerState.h"
#include "platform/win32/WinUser.h"

namespace win32 {

LayerState& State() {
    static LayerState* state = new LayerState;  // never destroyed: windows may outlive statics
    return *state;
}

// Caller holds the lock, and the pointer is good only while it stays held, since RemoveWindow
// erases records.
WindowRecord* FindWindow(HWND window) {
    auto& windows = State().windows;
    auto it = windows.find(window);
    return it == windows.end() ? nullptr : &it->second;
}

// Caller holds the lock. A thread with no queue yet gets an empty one here.
MessageQueue& QueueOf(std::thread::id thread) { return State().queues[thread]; }

// Counts from the first call, which sets the origin. The 32-bit result wraps to 0 after 2^32 ms,
// about 49.7 days.
DWORD MessageTime() {
    static const auto origin = std::chrono::steady_clock::now();
    auto elapsed = std::chrono::steady_clock::now() - origin;
    return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

void PostInput(HWND window, UINT message, WPARAM wParam, LPARAM lParam, POINT pt) {
    auto& state = State();
    std::lock_guard guard(state.lock);
    WindowRecord* record = FindWindow(window);
    if (record == nullptr || record->destroying) {
        return;
    }
    MessageQueue& queue = QueueOf(record->owner);
    queue.input.push_back(MSG{window, message, wParam, lParam, MessageTime(), pt});
    queue.wake.notify_all();
}

}  // namespace win32

using namespace win32;

namespace {

std::atomic<WNDPROC> defWindowProcHook{nullptr};

// A null window accepts messages of every window, and 0 for both bounds means no range. With
// bounds 0x0100 to 0x0105, WM_KEYDOWN passes and WM_MOUSEMOVE (0x0200) does not.
bool Matches(const MSG& msg, HWND window, UINT filterMin, UINT filterMax) {
    if (window != nullptr && msg.hwnd != window) {
        return false;
    }
    if (filterMin == 0 && filterMax == 0) {
        return true;
    }
    return msg.message >= filterMin && msg.message <= filterMax;
}

bool TakeFrom(std::deque<MSG>& messages, MSG* msg, HWND window, UINT filterMin, UINT filterMax, bool remove) {
    for (auto it = messages.begin(); it != messages.end(); ++it) {
        if (Matches(*it, window, filterMin, filterMax)) {
            *msg = *it;
            if (remove) {
                // Erasing invalidates the iterator, so the message is copied first and the loop
                // ends right after.
                messages.erase(it);
            }
            return true;
        }
    }
    return false;
}

// Caller holds the lock.
bool TakeMessage(MSG* msg, HWND window, UINT filterMin, UINT filterMax, bool remove) {
    const auto self = std::this_thread::get_id();
    MessageQueue& queue = QueueOf(self);
    if (TakeFrom(queue.posted, msg, window, filterMin, filterMax, remove) ||
        TakeFrom(queue.input, msg, window, filterMin, filterMax, remove)) {
        return true;
    }
    // Reached only when neither queue has a match, so matching queued messages come out before
    // WM_QUIT. The window and range filters are not applied to it.
    if (queue.quitPosted) {
        *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(queue.quitCode), 0, MessageTime(), {}};
        if (remove) {
            queue.quitPosted = false;
        }
        return true;
    }
    // A repaint is a flag on the window, not a queue entry, so several requests before a retrieval
    // give one WM_PAINT.
    for (auto& [handle, record] : State().windows) {
        if (!record.needsPaint || record.owner != self) {
            continue;
        }
        MSG paint{handle, WM_PAINT, 0, 0, MessageTime(), {}};
        if (Matches(paint, window, filterMin, filterMax)) {
            *msg = paint;
            // Taking the repaint clears it, validated or not: a procedure that never
            // validates must not keep the real-time loop from ever going idle.
            if (remove) {
                record.needsPaint = false;
            }
            return true;
        }
    }
    return false;
}

bool QueueEmpty(const MessageQueue& queue) { return queue.posted.empty() && queue.input.empty() && !queue.quitPosted; }

// Copies the pointer and drops the lock, so the procedure runs unlocked and can itself post to,
// move or destroy windows.
WNDPROC ProcedureOf(HWND window) {
    auto& state = State();
    std::lock_guard guard(state.lock);
    WindowRecord* record = FindWindow(window);
    return record == nullptr ? nullptr : record->procedure;
}

}  // namespace

BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto& state = State();
    std::lock_guard guard(state.lock);
    std::thread::id target = std::this_thread::get_id();
    if (window != nullptr) {
        WindowRecord* record = FindWindow(window);
        if (record == nullptr || record->destroying) {
            return FALSE;
        }
        target = record->owner;
    }
    MessageQueue& queue = QueueOf(target);
    queue.posted.push_back(MSG{window, message, wParam, lParam, MessageTime(), {}});
    queue.wake.notify_all();
    return TRUE;
}

void PostQuitMessage(int exitCode) {
    auto& state = State();
    std::lock_guard guard(state.lock);
    MessageQueue& queue = QueueOf(std::this_thread::get_id());
    // There is one flag and one code: a second call before retrieval replaces the exit code and
    // still yields a single WM_QUIT.
    queue.quitPosted = true;
    queue.quitCode = exitCode;
    queue.wake.notify_all();
}

BOOL PeekMessage(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags) {
    if (IsVideoThread()) {
        PumpDisplayEvents();
    }
    auto& state = State();
    std::lock_guard guard(state.lock);
    return TakeMessage(msg, window, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0) ? TRUE : FALSE;
}

BOOL GetMessage(MSG* msg, HWND window, UINT filterMin, UINT filterMax) {
    for (;;) {
        if (PeekMessage(msg, window, filterMin, filterMax, PM_REMOVE)) {
            return msg->message == WM_QUIT ? FALSE : TRUE;
        }
        if (IsVideoThread()) {
            // Display events wake this wait; posts from other threads are seen within the timeout.
            WaitForDisplayEvent(10);
            continue;
        }
        auto& state = State();
        std::unique_lock guard(state.lock);
        MessageQueue& queue = QueueOf(std::this_thread::get_id());
        // The condition is checked under the lock, so a post made between the failed peek and this
        // wait is still noticed.
        queue.wake.wait(guard, [&] { return !QueueEmpty(queue); });
    }
}

BOOL TranslateMessage(const MSG*) { return FALSE; }

LRESULT DispatchMessage(const MSG* msg) {
    if (msg == nullptr || msg->hwnd == nullptr) {
        return 0;
    }
    WNDPROC procedure = ProcedureOf(msg->hwnd);
    return procedure == nullptr ? 0 : procedure(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

// Calls the procedure at once on the calling thread, whichever thread owns the window; the queues
// are not involved.
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    WNDPROC procedure = ProcedureOf(window);
    return procedure == nullptr ? 0 : procedure(window, message, wParam, lParam);
}

LRESULT BuiltInDefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    constexpr LPARAM altHeld = LPARAM{1} << 29;
    switch (message) {
        case WM_CLOSE: DestroyWindow(window); return 0;
        case WM_SYSKEYDOWN:
            // Alt+F4 goes on as WM_SYSCOMMAND and then WM_CLOSE, each sent through the window's
            // own procedure, which can intercept either step.
            if (wParam == VK_F4 && (lParam & altHeld) != 0) {
                SendMessage(window, WM_SYSCOMMAND, SC_CLOSE, 0);
            }
            return 0;
        case WM_SYSCOMMAND:
            // The low four bits are ignored: 0xF063 & 0xFFF0 is 0xF060, so it still counts as
            // SC_CLOSE.
            if ((wParam & 0xFFF0) == SC_CLOSE) {
                SendMessage(window, WM_CLOSE, 0, 0);
            }
            return 0;
        case WM_PAINT: {
            auto& state = State();
            std::lock_guard guard(state.lock);
            if (WindowRecord* record = FindWindow(window)) {
                record->needsPaint = false;
            }
            return 0;
        }
        default: return 0;
    }
}

LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (WNDPROC hook = defWindowProcHook.load()) {
        return hook(window, message, wParam, lParam);
    }
    return BuiltInDefWindowProc(window, message, wParam, lParam);
}

// Returns the previous hook so the caller can put it back; null restores the built-in processing.
WNDPROC SetDefWindowProcHook(WNDPROC hook) { return defWindowProcHook.exchange(hook); }

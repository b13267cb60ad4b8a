/*
 * Pauses the calling thread for a number of milliseconds, or hands the whole call to a hook when
 * one is set; 0 only yields the processor.
 */
#include <atomic>
#include <chrono>
#include <thread>

#include "platform/win32/Hooks.h"
#include "platform/win32/WinUser.h"

namespace {

std::atomic<SleepHook> sleepHook{nullptr};

}  // namespace

void Sleep(DWORD milliseconds) {
    if (SleepHook hook = sleepHook.load()) {
        hook(milliseconds);
        return;
    }
    if (milliseconds == 0) {
        std::this_thread::yield();
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

SleepHook SetSleepHook(SleepHook hook) { return sleepHook.exchange(hook); }

// A page cannot wait inside a frame: the browser paces frames itself, between turns of the
// frame loop, so a sleep returns at once unless a hook (a virtual clock) takes it.
#include <atomic>

#include "platform/win32/Hooks.h"
#include "platform/win32/WinUser.h"

namespace {

std::atomic<SleepHook> sleepHook{nullptr};

}  // namespace

void Sleep(DWORD milliseconds) {
    if (SleepHook hook = sleepHook.load()) hook(milliseconds);
}

SleepHook SetSleepHook(SleepHook hook) { return sleepHook.exchange(hook); }

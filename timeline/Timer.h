#pragma once
// A stopwatch on the performance counter, reporting whole milliseconds.
//
// Elapsed time is (counter - paused ticks - start) / (frequency / 1000) in 64-bit integer
// arithmetic, so it steps in whole milliseconds and runs very slightly fast when the
// frequency is not a multiple of 1000. The frequency is read once, when the timer is made.
// Callers take the result as unsigned 32-bit milliseconds.
//
// The timer does not know whether it is paused: a second Pause moves the pause point, a
// Resume without Pause adds a meaningless span; callers keep their own flag.
#include <cstdint>

#include "platform/win32/WinTypes.h"

class Timer {
public:
    // Reads the counter frequency. A frequency under 1000 ticks per second would make the
    // tick-per-millisecond divisor 0; such a timer runs on the system monotonic clock instead.
    Timer();

    // Clears the paused total and takes the current counter as the start.
    void Start();
    void Pause();
    void Resume();
    DWORD ElapsedMs() const;

private:
    std::int64_t Now() const;

    std::int64_t start = 0;
    std::int64_t frequency = 0;
    std::int64_t pausedTotal = 0;
    std::int64_t pauseStart = 0;
    bool monotonicFallback = false;
};

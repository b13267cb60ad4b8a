/*
 * Measures time in raw ticks: the constructor settles the tick source and its frequency together,
 * Now reads that source, and Start, Pause and Resume set the marks ElapsedMs subtracts.
 */
#include "timeline/Timer.h"

#include "platform/win32/Clock.h"

Timer::Timer() {
    LARGE_INTEGER f{};
    QueryPerformanceFrequency(&f);
    frequency = f.QuadPart;
    if (frequency < 1000) {
        monotonicFallback = true;
        frequency = SystemMonotonicClock().Frequency();
    }
}

std::int64_t Timer::Now() const {
    if (monotonicFallback) {
        return SystemMonotonicClock().Ticks();
    }
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

void Timer::Start() {
    pausedTotal = 0;
    start = Now();
}

void Timer::Pause() { pauseStart = Now(); }

void Timer::Resume() { pausedTotal += Now() - pauseStart; }

DWORD Timer::ElapsedMs() const {
    const std::int64_t ticks = Now() - pausedTotal - start;
    // At 10,000,000 ticks per second the divisor is 10,000, so 25,000 ticks give 2 ms.
    return static_cast<DWORD>(ticks / (frequency / 1000));
}

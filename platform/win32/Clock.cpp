/*
 * Answers the Win32 performance counter calls through one process-wide source pointer, read afresh
 * on each call; while it is null, the system monotonic clock stands in.
 */
#include "platform/win32/Clock.h"

#include <time.h>

namespace {

ClockSource* g_source = nullptr;

}  // namespace

std::int64_t MonotonicClock::Ticks() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

MonotonicClock& SystemMonotonicClock() {
    static MonotonicClock clock;
    return clock;
}

ClockSource* SetClockSource(ClockSource* source) {
    // Taken before the overwrite. With nothing installed this is the system clock's address, not
    // null, so passing the result back later restores the same behaviour.
    ClockSource* previous = &CurrentClockSource();
    g_source = source;
    return previous;
}

ClockSource& CurrentClockSource() { return g_source != nullptr ? *g_source : SystemMonotonicClock(); }

BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
    if (count == nullptr) {
        return FALSE;
    }
    count->QuadPart = CurrentClockSource().Ticks();
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
    if (frequency == nullptr) {
        return FALSE;
    }
    frequency->QuadPart = CurrentClockSource().Frequency();
    return frequency->QuadPart > 0 ? TRUE : FALSE;
}

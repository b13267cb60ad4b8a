#pragma once
// The performance counter, over a replaceable clock source.
//
// By default the counter is the system's monotonic clock in nanoseconds (frequency 1e9).
// A test or a tool installs its own source (for instance a VirtualClock it steps by exact
// ticks) with SetClockSource; every later counter query reads it. Readers that keep a
// frequency (a Timer reads it once when it is made) must be made after the source they are
// meant to use is installed. Window thread only.
#include <cstdint>

#include "platform/win32/WinTypes.h"

class ClockSource {
public:
    virtual ~ClockSource() = default;
    virtual std::int64_t Ticks() = 0;
    // Ticks per second.
    virtual std::int64_t Frequency() = 0;
};

// The system's monotonic clock (CLOCK_MONOTONIC), in nanoseconds.
class MonotonicClock : public ClockSource {
public:
    std::int64_t Ticks() override;
    std::int64_t Frequency() override { return 1000000000; }
};

// A clock that only moves when told to.
class VirtualClock : public ClockSource {
public:
    explicit VirtualClock(std::int64_t frequency = 1000000, std::int64_t start = 0)
        : frequency_(frequency), now_(start) {}

    std::int64_t Ticks() override { return now_; }
    std::int64_t Frequency() override { return frequency_; }

    void Advance(std::int64_t ticks) { now_ += ticks; }
    // Whole milliseconds, frequency / 1000 ticks each (exact when the frequency is a
    // multiple of 1000).
    void AdvanceMs(std::int64_t ms) { now_ += ms * (frequency_ / 1000); }
    void Set(std::int64_t ticks) { now_ = ticks; }

private:
    std::int64_t frequency_;
    std::int64_t now_;
};

// The process-wide monotonic clock, for readers that must not follow SetClockSource.
MonotonicClock& SystemMonotonicClock();

// Installs `source` (not owned; it must outlive its use) and returns the previous one.
// Null restores the system monotonic clock.
ClockSource* SetClockSource(ClockSource* source);
ClockSource& CurrentClockSource();

// Installs a source for the lifetime of this object, then puts the previous one back.
class ScopedClockSource {
public:
    explicit ScopedClockSource(ClockSource& source) : previous_(SetClockSource(&source)) {}
    ~ScopedClockSource() { SetClockSource(previous_); }
    ScopedClockSource(const ScopedClockSource&) = delete;
    ScopedClockSource& operator=(const ScopedClockSource&) = delete;

private:
    ClockSource* previous_;
};

// Win32 shape: write the current source's ticks / frequency. FALSE for a null pointer, and
// from QueryPerformanceFrequency when the source has no usable frequency (0 or below).
BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);

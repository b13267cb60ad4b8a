#include "timeline/Timer.h"

#include <gtest/gtest.h>

#include "platform/win32/Clock.h"

namespace {

TEST(PerformanceCounter, ReadsTheInstalledSourceAndFallsBackToTheSystemClock) {
    LARGE_INTEGER value{};
    {
        VirtualClock clock(3000, 42);
        ScopedClockSource use(clock);
        ASSERT_EQ(QueryPerformanceFrequency(&value), TRUE);
        EXPECT_EQ(value.QuadPart, 3000);
        ASSERT_EQ(QueryPerformanceCounter(&value), TRUE);
        EXPECT_EQ(value.QuadPart, 42);
        clock.AdvanceMs(2);
        QueryPerformanceCounter(&value);
        EXPECT_EQ(value.QuadPart, 48);
    }
    EXPECT_EQ(&CurrentClockSource(), &SystemMonotonicClock());
    QueryPerformanceFrequency(&value);
    EXPECT_EQ(value.QuadPart, 1000000000);
    LARGE_INTEGER later{};
    QueryPerformanceCounter(&value);
    QueryPerformanceCounter(&later);
    EXPECT_GE(later.QuadPart, value.QuadPart);
    EXPECT_EQ(QueryPerformanceCounter(nullptr), FALSE);

    VirtualClock stopped(0);
    ScopedClockSource use(stopped);
    EXPECT_EQ(QueryPerformanceFrequency(&value), FALSE);
}

TEST(Timer, CountsWholeMillisecondsOfTicksPerMillisecond) {
    struct Case {
        const char* label;
        std::int64_t frequency;
        std::int64_t ticks;
        DWORD ms;
    };
    const Case cases[] = {
        {"right after Start", 1000000, 0, 0},
        {"a tick short of a millisecond", 1000000, 999, 0},
        {"one millisecond", 1000000, 1000, 1},
        {"truncated, not rounded", 1000000, 2999999, 2999},
        // 1000999 ticks per second make 1000 ticks per millisecond: the clock runs fast.
        {"frequency not a multiple of 1000", 1000999, 10009990, 10009},
        {"lowest usable frequency", 1000, 112000, 112000},
        // Negative spans wrap: callers see them as huge unsigned values.
        {"counter behind the start", 1000000, -1000, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        VirtualClock clock(c.frequency, 5000000);
        ScopedClockSource use(clock);
        Timer timer;
        timer.Start();
        clock.Advance(c.ticks);
        EXPECT_EQ(timer.ElapsedMs(), c.ms);
    }
}

TEST(Timer, PausedSpanIsSubtractedOnlyAfterResume) {
    VirtualClock clock(1000000);
    ScopedClockSource use(clock);
    Timer timer;
    timer.Start();
    clock.AdvanceMs(100);
    timer.Pause();
    clock.AdvanceMs(50);
    EXPECT_EQ(timer.ElapsedMs(), 150u);
    timer.Resume();
    EXPECT_EQ(timer.ElapsedMs(), 100u);
    clock.AdvanceMs(10);
    EXPECT_EQ(timer.ElapsedMs(), 110u);

    // A second Pause moves the pause point: only the span after it is subtracted.
    timer.Pause();
    clock.AdvanceMs(20);
    timer.Pause();
    clock.AdvanceMs(5);
    timer.Resume();
    EXPECT_EQ(timer.ElapsedMs(), 130u);

    // Start clears the paused total.
    timer.Start();
    clock.AdvanceMs(7);
    EXPECT_EQ(timer.ElapsedMs(), 7u);
}

TEST(Timer, FrequencyBelowOneThousandRunsOnTheMonotonicClock) {
    for (std::int64_t frequency : {0, 1, 999}) {
        SCOPED_TRACE(frequency);
        VirtualClock clock(frequency);
        ScopedClockSource use(clock);
        Timer timer;
        timer.Start();
        clock.Advance(1000000000);
        // Follows the real clock (a few milliseconds at most here), not the virtual one,
        // and does not divide by zero.
        EXPECT_LT(timer.ElapsedMs(), 60000u);
    }
}

}  // namespace

/*
 * Checks a part's timing and stored settings against a virtual clock that moves only when a test
 * advances it, so elapsed times are exact. The clock source is installed before the part is built.
 * Local time runs from Start, not from construction, and progress divides that time by the length
 * of the window.
 */
#include "timeline/Part.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/win32/Clock.h"

namespace {

class EmptyPart : public Part {
public:
    void Render() override {}
};

class PartTest : public testing::Test {
protected:
    VirtualClock clock{1000000};
    ScopedClockSource use{clock};
    EmptyPart part;
};

TEST_F(PartTest, StartsEmpty) {
    EXPECT_EQ(part.GetContext(), nullptr);
    EXPECT_EQ(part.GetScene(), nullptr);
    EXPECT_EQ(part.GetStartTime(), 0);
    EXPECT_EQ(part.GetEndTime(), 0);
    EXPECT_EQ(part.GetDuration(), 0);
    EXPECT_EQ(part.GetTargetTexture(), nullptr);
    EXPECT_EQ(part.GetRenderToTexture(), 0);
}

TEST_F(PartTest, TimeWindowsAreNotValidated) {
    part.SetStartAndDuration(44000, 68000);
    EXPECT_EQ(part.GetEndTime(), 112000);
    EXPECT_EQ(part.GetDuration(), 68000);

    part.SetTimeWindow(1000, 500);
    EXPECT_EQ(part.GetStartTime(), 1000);
    EXPECT_EQ(part.GetEndTime(), 500);
    EXPECT_EQ(part.GetDuration(), -500);
    // Read as unsigned, -500 is 4294967296 - 500 = 4294966796.
    EXPECT_EQ(static_cast<std::uint32_t>(part.GetDuration()), 0xFFFFFE0Cu);

    // Wraps like 32-bit arithmetic rather than overflowing.
    part.SetStartAndDuration(0x7FFFFFFF, 1);
    EXPECT_EQ(part.GetEndTime(), INT32_MIN);
}

TEST_F(PartTest, LocalClockAndProgress) {
    part.SetTimeWindow(5000, 7000);
    clock.AdvanceMs(3000);
    part.Start();
    EXPECT_EQ(part.GetTime(), 0u);
    EXPECT_EQ(part.GetProgress(), 0.0f);
    clock.AdvanceMs(500);
    EXPECT_EQ(part.GetTime(), 500u);
    EXPECT_EQ(part.GetProgress(), 0.25f);
    clock.AdvanceMs(1500);
    EXPECT_EQ(part.GetProgress(), 1.0f);

    // A negative duration is a huge unsigned one: progress stays near 0.
    part.SetTimeWindow(1000, 500);
    // 2000 ms elapsed over 4294966796 is about 4.7e-7.
    EXPECT_LT(part.GetProgress(), 1e-6f);

    part.SetTimeWindow(0, 0);
    // Still 2000 ms elapsed, now divided by zero; after the restart below it is 0 / 0, hence NaN.
    EXPECT_TRUE(std::isinf(part.GetProgress()));
    part.Start();
    EXPECT_TRUE(std::isnan(part.GetProgress()));
}

TEST_F(PartTest, PauseAndResumeAreGuardedByTheirFlag) {
    part.Start();
    clock.AdvanceMs(100);
    part.Pause();
    clock.AdvanceMs(50);
    part.Pause();  // keeps the first pause point
    clock.AdvanceMs(50);
    part.Resume();
    // 200 ms have passed and the pause from 100 to 200 is taken off. Had the second Pause moved
    // the pause point to 150, this would read 150.
    EXPECT_EQ(part.GetTime(), 100u);
    part.Resume();  // without a Pause: nothing
    clock.AdvanceMs(10);
    EXPECT_EQ(part.GetTime(), 110u);
}

TEST_F(PartTest, RenderTargetSettingsAreStoredAsGiven) {
    // A made-up address: the setter must store it without touching the object.
    auto* texture = reinterpret_cast<IDirect3DTexture8*>(0x1000);
    part.SetTargetTexture(texture);
    part.SetRenderToTexture(2);
    EXPECT_EQ(part.GetTargetTexture(), texture);
    EXPECT_EQ(part.GetRenderToTexture(), 2);
}

}  // namespace

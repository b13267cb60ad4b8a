/*
 * Pins the generator's exact integer sequence for a given state, and checks that scaled draws move
 * in ten-thousandths of the range.
 */
#include <gtest/gtest.h>

#include "3deng_dx8/math/Random.h"

namespace {

TEST(Rand, StartsAtStateOneWithTheKnownSequence) {
    SetRandState();
    const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358};
    for (int v : expected) EXPECT_EQ(Rand(), v);
    // The state wraps at 32 bits and only bits 16 to 30 show.
    SetRandState(0xFFFFFFFFu);
    EXPECT_EQ(Rand(), static_cast<int>(((0xFFFFFFFFu * 214013u + 2531011u) >> 16) & 0x7FFF));
}

TEST(RandomRange, TakesTheDrawModulo10000InSteps) {
    SetRandState();
    EXPECT_FLOAT_EQ(RandomRange(1.0f), 41 * 0.0001f);
    EXPECT_FLOAT_EQ(RandomRange(2.0f), 8467 * 0.0001f * 2.0f);  // 18467 mod 10000
    EXPECT_EQ(RandomRange(0.0f), 0.0f);
    SetRandState();
    for (int i = 0; i < 10000; ++i) {
        const float r = RandomRange(3.0f);
        ASSERT_GE(r, 0.0f);
        // The largest draw is 9999 steps, so the range itself is never reached; the last factor
        // allows for float rounding.
        ASSERT_LE(r, 0.9999f * 3.0f * 1.0000001f);
    }
}

}  // namespace

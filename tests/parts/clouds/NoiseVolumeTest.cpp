/*
 * Checks the steps behind the cloud frames on volumes small enough to work out by hand: the
 * integer hash, the in-place operations on a float volume, and the conversion of a volume to
 * 32-bit pixels. VolumeOf loads numbers in storage order, x fastest, then y, then the plane; an
 * operation changes them, and ValuesOf or direct reads compare the outcome. The tests share no
 * state, so each can run alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "parts/clouds/FrameStack.h"
#include "parts/clouds/HashNoise.h"
#include "parts/clouds/NoiseVolume.h"

namespace {

// The values must number exactly w * h * d. The checks are EXPECT because ASSERT returns void and
// cannot be used in a function that returns a volume.
NoiseVolume VolumeOf(std::uint32_t w, std::uint32_t h, std::uint16_t d, const std::vector<float>& values) {
    NoiseVolume v;
    EXPECT_TRUE(v.Init(w, h, d));
    EXPECT_EQ(v.count, values.size());
    for (std::uint32_t i = 0; i < v.count; ++i) v.values[i] = values[i];
    return v;
}

std::vector<float> ValuesOf(const NoiseVolume& v) {
    return std::vector<float>(v.values.get(), v.values.get() + v.count);
}

TEST(HashNoise, KnownValues) {
    EXPECT_FLOAT_EQ(HashNoise(0), -0.28179097f);
    EXPECT_FLOAT_EQ(HashNoise(1), -0.22637305f);
    // Compared exactly, as this is integer arithmetic; the float results above allow a few units
    // of rounding.
    EXPECT_EQ(RawHash(0), 1376312589u);
}

TEST(NoiseVolume, InitRejectsCountsBeyond32Bits) {
    NoiseVolume v;
    ASSERT_TRUE(v.Init(4, 2, 3));
    EXPECT_EQ(v.planeSize, 8u);
    EXPECT_EQ(v.count, 24u);
    // 65536 * 65536 * 2 is 2^33, which would wrap to 0 in 32 bits. A failed Init also drops the
    // buffer of the earlier successful one, so the volume ends up empty.
    EXPECT_FALSE(v.Init(65536, 65536, 2));
    EXPECT_EQ(v.count, 0u);
    EXPECT_EQ(v.values, nullptr);
}

// The expected values fit subtracting the minimum first and then searching the shifted values for
// the maximum. For {11, 12, 11.5, 12} the minimum stays 10, the shifted values reach only 2, the
// maximum stays at its start of 10, and 11 becomes 1 / 10 = 0.1. Equal values shift to zero and
// are not divided.
TEST(NoiseVolume, NormalizeRange) {
    struct Case {
        const char* label;
        std::vector<float> in, out;
    } cases[] = {
        {"values in [0.2, 0.6] span [0, 1]", {0.2f, 0.6f, 0.4f, 0.3f}, {0.0f, 1.0f, 0.5f, 0.25f}},
        // The minimum search starts at 10 and the maximum search at that minimum.
        {"values above 10 lose 10, scaled by 1/10", {11.0f, 12.0f, 11.5f, 12.0f}, {0.1f, 0.2f, 0.15f, 0.2f}},
        {"negative values", {-2.0f, 2.0f, 0.0f, -1.0f}, {0.0f, 1.0f, 0.5f, 0.25f}},
        {"zeros stay zeros, no NaN", {0.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}},
        {"an equal negative value becomes zero", {-3.0f, -3.0f, -3.0f, -3.0f}, {0.0f, 0.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        NoiseVolume v = VolumeOf(2, 2, 1, c.in);
        v.NormalizeRange();
        for (std::size_t i = 0; i < c.out.size(); ++i) EXPECT_FLOAT_EQ(v.values[i], c.out[i]) << "at " << i;
    }
}

TEST(NoiseVolume, ClampRangeAndFold) {
    const std::vector<float> in = {-0.5f, 0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 1.5f, 0.6f};
    struct Case {
        const char* label;
        float high, low;
        std::vector<float> out;
    } cases[] = {
        {"(1, 0.5) raises the lower half", 1.0f, 0.5f, {0.5f, 0.5f, 0.5f, 0.5f, 0.75f, 1.0f, 1.5f, 0.6f}},
        {"(2, -1) is limited to (1, 0): nothing changes", 2.0f, -1.0f, in},
        {"(0.7, 0) caps only", 0.7f, 0.0f, {-0.5f, 0.0f, 0.25f, 0.5f, 0.7f, 0.7f, 0.7f, 0.6f}},
        {"(0.3, 0.3) pins everything", 0.3f, 0.3f, {0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        NoiseVolume v = VolumeOf(4, 2, 1, in);
        v.ClampRange(c.high, c.low);
        EXPECT_EQ(ValuesOf(v), c.out);
    }
    NoiseVolume v = VolumeOf(4, 1, 1, {0.0f, 0.25f, 0.5f, 1.0f});
    v.Fold();
    EXPECT_EQ(ValuesOf(v), (std::vector<float>{1.0f, 0.5f, 0.0f, 1.0f}));
}

TEST(NoiseVolume, WarpReadsDisplacedVoxelsAndWraps) {
    // 4 x 2 x 2 volume holding its own index.
    std::vector<float> index(16);
    for (int i = 0; i < 16; ++i) index[i] = static_cast<float>(i);
    struct Case {
        const char* label;
        float d, ax, ay, az;
        int dx, dy, dk;
    } cases[] = {
        {"no displacement", 0.5f, 0.0f, 0.0f, 0.0f, 0, 0, 0},
        {"x by 4 * 0.5 * 0.5 = 1", 0.5f, 0.5f, 0.0f, 0.0f, 1, 0, 0},
        {"x by 3.75 truncates to 3", 0.9375f, 1.0f, 0.0f, 0.0f, 3, 0, 0},
        {"all axes by one", 1.0f, 0.25f, 0.5f, 0.5f, 1, 1, 1},
        {"negative displacement wraps backwards", -0.25f, 1.0f, 0.0f, 0.0f, -1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        NoiseVolume v = VolumeOf(4, 2, 2, index);
        // A constant field displaces every voxel alike. The shift on an axis is its size times the
        // field times the factor, truncated: 4 * 0.9375 * 1 = 3.75 gives 3.
        NoiseVolume other = VolumeOf(4, 2, 2, std::vector<float>(16, c.d));
        ASSERT_TRUE(v.Warp(other, c.ax, c.ay, c.az));
        for (int k = 0; k < 2; ++k)
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 4; ++x) {
                    // The remainder of a negative number is negative in C++, so x = 0 with dx = -1
                    // needs the extra + 4 to become 3. dy and dk are never negative in the cases,
                    // so a plain remainder does for them.
                    const int sx = ((x + c.dx) % 4 + 4) % 4, sy = (y + c.dy) % 2, sk = (k + c.dk) % 2;
                    EXPECT_EQ(v.At(x, y, k), static_cast<float>(sx + sy * 4 + sk * 8)) << x << "," << y << "," << k;
                }
    }
    NoiseVolume v = VolumeOf(4, 2, 2, index);
    NoiseVolume other = VolumeOf(4, 2, 1, std::vector<float>(8, 1.0f));
    // 8 values against 16: Warp reports success and leaves the volume alone, so a caller cannot
    // detect the mismatch from the result.
    EXPECT_TRUE(v.Warp(other, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(ValuesOf(v), index) << "a volume of another count changes nothing";
}

// The first colour stands for 1 and the second for 0. Channels are truncated, not rounded: 0.5 *
// 255 = 127.5 gives 0x7F, and 0.999 * 255 = 254.7 gives 0xFE.
TEST(FrameStack, FromVolumeBlendsEveryChannelAndTruncates) {
    NoiseVolume v = VolumeOf(4, 2, 2,
                             {0.0f, 0.5f, 1.0f, 0.999f, 0.2f, 0.0f, 0.0f, 0.0f,  //
                              1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.25f});
    FrameStack s;
    ASSERT_TRUE(s.FromVolume(v, 0xFFFFFFFFu, 0xFF000000u));
    EXPECT_EQ(s.log2Width, 2);
    EXPECT_EQ(s.log2Height, 1);
    EXPECT_EQ(s.planeSize, 8u);
    EXPECT_EQ(s.count, 16u);
    EXPECT_EQ(s.depth, 2);
    EXPECT_EQ(s.pixels[0], 0xFF000000u);
    EXPECT_EQ(s.pixels[1], 0xFF7F7F7Fu);
    EXPECT_EQ(s.pixels[2], 0xFFFFFFFFu);
    EXPECT_EQ(s.pixels[3], 0xFFFEFEFEu);
    EXPECT_EQ(s.pixels[4], 0xFF333333u);
    EXPECT_EQ(s.pixels[15], 0xFF3F3F3Fu);
    // Channels blend independently, also downwards.
    ASSERT_TRUE(s.FromVolume(v, 0x00204080u, 0xFF402000u));
    // At 0.5, alpha falls from FF to 7F, red from 40 to 30, green rises from 20 to 30 and blue
    // from 00 to 40.
    EXPECT_EQ(s.pixels[1], 0x7F303040u);

    // Sides that are not powers of two: the frames are smaller, and only shared pixels are set.
    NoiseVolume odd = VolumeOf(3, 1, 1, {1.0f, 0.0f, 0.0f});
    // Width 3 goes down to 2, so the third voxel has no pixel. The same stack is filled again, so
    // its sizes must be replaced too.
    ASSERT_TRUE(s.FromVolume(odd, 0xFFFFFFFFu, 0xFF000000u));
    EXPECT_EQ(s.width, 2u);
    EXPECT_EQ(s.count, 2u);
    EXPECT_EQ(s.pixels[0], 0xFFFFFFFFu);
    EXPECT_EQ(s.pixels[1], 0xFF000000u);
}

}  // namespace

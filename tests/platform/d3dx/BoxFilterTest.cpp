/*
 * Checks the halving of 32-bit images for mip levels, using hand-worked 2x2 blocks and then a
 * plain per-channel recomputation over pseudo-random images. The pixels reach the filter as bytes
 * with pitches in bytes, while the tests index them as whole 32-bit values, so strides are
 * multiplied by 4 on the way in. Level sizes come from the same helper that the level count has to
 * agree with, and odd or one-pixel-wide shapes are included because they don't divide evenly into
 * 2x2 blocks.
 */
#include "platform/d3dx/BoxFilter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Picks out the 8-bit channel that starts at the given bit.
std::uint32_t Channel(std::uint32_t pixel, int shift) { return (pixel >> shift) & 0xFF; }

TEST(BoxFilter, LevelCounts) {
    struct Case {
        std::uint32_t width, height, levels;
    };
    // Each step halves both sides, rounding down but never below 1, until both are 1: 5x3 goes to
    // 2x1 and then 1x1, three levels. The longer side decides the count.
    const Case cases[] = {{256, 256, 9}, {128, 128, 8}, {1, 1, 1}, {2, 1, 2}, {5, 3, 3}, {1024, 1, 11}, {640, 480, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        EXPECT_EQ(FullMipLevelCount(c.width, c.height), c.levels);
    }
}

// Each channel on its own, alpha included, rounded to nearest with halves up.
TEST(BoxFilter, AveragesEachChannelWithRounding) {
    struct Case {
        const char* label;
        std::uint32_t block[4];
        std::uint32_t expected;
    };
    // The expected value is (sum + 2) / 4 per channel. For the chessboard that is (510 + 2) / 4 =
    // 128, or 0x80. For alpha alone the sum is 0xA1 = 161, and 163 / 4 gives 40, or 0x28.
    const Case cases[] = {
        {"one-pixel chessboard of opaque white and black",
         {0xFFFFFFFF, 0xFF000000, 0xFF000000, 0xFFFFFFFF},
         0xFF808080},
        {"a sum of 1 rounds down, sums of 2 and 3 round up",
         {0x00010101, 0x00000101, 0x00000001, 0x00000000},
         0x00000101},
        {"full-scale channels never carry into their neighbours",
         {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF},
         0xFFFFFFFF},
        {"alpha alone", {0x10000000, 0x20000000, 0x30000000, 0x41000000}, 0x28000000},
        {"distinct values per channel", {0x01020304, 0x05060708, 0x090A0B0C, 0x0D0E0F10}, 0x0708090A},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Starts with a marker value, so a filter that writes nothing can't pass.
        std::uint32_t out = 0xDEADBEEF;
        BoxFilterLevel(reinterpret_cast<const std::uint8_t*>(c.block), 2, 2, 8, reinterpret_cast<std::uint8_t*>(&out),
                       4);
        EXPECT_EQ(out, c.expected) << std::hex << out;
    }
}

// Checks every output pixel of odd, thin and padded levels against the per-channel formula.
TEST(BoxFilter, ShapesAndPitches) {
    struct Case {
        std::uint32_t width, height, srcPadding, dstPadding;
    };
    const Case cases[] = {{8, 8, 0, 0}, {5, 3, 3, 1}, {1, 6, 0, 2}, {7, 1, 1, 0}, {1, 1, 0, 0}, {16, 4, 4, 4}};
    std::uint32_t seed = 99;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        const std::size_t srcStride = c.width + c.srcPadding;  // in pixels
        std::vector<std::uint32_t> src(srcStride * c.height);
        // A fixed seed and unsigned wraparound give the same pixels on each run. The sequence
        // carries on from one case to the next.
        for (std::uint32_t& p : src) p = seed = seed * 1664525u + 1013904223u;
        const std::uint32_t dw = NextMipSize(c.width), dh = NextMipSize(c.height);
        const std::size_t dstStride = dw + c.dstPadding;
        // The fill value marks the padding, which must still hold it after the filter has run.
        std::vector<std::uint32_t> dst(dstStride * dh, 0x12345678);
        BoxFilterLevel(reinterpret_cast<const std::uint8_t*>(src.data()), c.width, c.height, srcStride * 4,
                       reinterpret_cast<std::uint8_t*>(dst.data()), dstStride * 4);
        for (std::uint32_t y = 0; y < dh; ++y) {
            // Runs over the whole stride and not just the width, so the padding pixels are checked
            // too.
            for (std::uint32_t x = 0; x < dstStride; ++x) {
                const std::uint32_t got = dst[y * dstStride + x];
                if (x >= dw) {
                    ASSERT_EQ(got, 0x12345678u) << "padding overwritten at " << x << ", " << y;
                    continue;
                }
                // A side of 1 has no second column or row, so the same one is counted twice. For
                // width 5 the two output pixels read columns 0 and 1, then 2 and 3, and column 4
                // is dropped.
                const std::uint32_t x0 = c.width > 1 ? 2 * x : x, x1 = c.width > 1 ? x0 + 1 : x0;
                const std::uint32_t y0 = c.height > 1 ? 2 * y : y, y1 = c.height > 1 ? y0 + 1 : y0;
                for (int shift = 0; shift < 32; shift += 8) {
                    const std::uint32_t sum =
                        Channel(src[y0 * srcStride + x0], shift) + Channel(src[y0 * srcStride + x1], shift) +
                        Channel(src[y1 * srcStride + x0], shift) + Channel(src[y1 * srcStride + x1], shift);
                    ASSERT_EQ(Channel(got, shift), (sum + 2) / 4) << "pixel " << x << ", " << y << " shift " << shift;
                }
            }
        }
    }
}

}  // namespace

#pragma once
// The 2x2 box filter that makes each mip level from the one above it.
#include <cstddef>
#include <cstdint>

// Number of levels of a full mip chain: sizes halve (rounding down, never below 1) until
// both are 1, so 256 x 256 has 9 levels and 5 x 3 has 3 (5x3, 2x1, 1x1).
std::uint32_t FullMipLevelCount(std::uint32_t width, std::uint32_t height);

// Size of the level below one of the given size.
constexpr std::uint32_t NextMipSize(std::uint32_t size) { return size > 1 ? size / 2 : 1; }

// Writes the level below `src` (srcWidth x srcHeight A8R8G8B8 pixels, rows `srcPitch` bytes
// apart) into `dst` (NextMipSize of each side, rows `dstPitch` bytes apart).
//
// Each channel, alpha included, of a destination pixel is the rounded mean of the 2x2 block
// above it: (a + b + c + d + 2) / 4. A side of 1 has nothing to halve, so that direction
// takes its one sample twice; a side of odd length leaves its last row or column out, as
// halving a level of that size always has.
void BoxFilterLevel(const std::uint8_t* src, std::uint32_t srcWidth, std::uint32_t srcHeight, std::size_t srcPitch,
                    std::uint8_t* dst, std::size_t dstPitch);

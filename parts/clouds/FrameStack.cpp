/*
 * Turns a noise volume into power-of-two pixel frames held in one allocation. FromVolume derives
 * the sizes, has Init allocate the stack, then blends two colours by each value. Init clears the
 * old pixels and sizes first and sets the new ones only after allocation succeeds, so a failure
 * leaves a count of 0.
 */
#include "parts/clouds/FrameStack.h"

#include <new>

namespace {
// Rounds down: 200 gives 7, while 0 and 1 both give 0.
std::uint8_t FloorLog2(std::uint32_t v) {
    std::uint8_t n = 0;
    while (v > 1) {
        v >>= 1;
        ++n;
    }
    return n;
}

// The channel at `shift` of low + v * (high - low), kept inside a byte.
std::uint32_t BlendChannel(std::uint32_t high, std::uint32_t low, float v, int shift) {
    // Signed, because high may be below low in a channel.
    const int h = static_cast<int>((high >> shift) & 0xFFu);
    const int l = static_cast<int>((low >> shift) & 0xFFu);
    const float c = static_cast<float>(l) + v * static_cast<float>(h - l);
    // Written as a negation so that NaN also ends here; converting it to an integer would be
    // undefined.
    if (!(c > 0.0f)) return 0;
    if (c >= 255.0f) return 255u << shift;
    return static_cast<std::uint32_t>(c) << shift;
}
}  // namespace

bool FrameStack::Init(std::uint8_t newLog2Width, std::uint8_t newLog2Height, std::uint16_t newDepth) {
    pixels.reset();
    width = height = planeSize = count = 0;
    depth = 0;
    if (newLog2Width > 31 || newLog2Height > 31) return false;
    // With both shifts at most 31 the product stays within 2^62, so the range check below sees the
    // true size.
    const std::uint64_t plane = (std::uint64_t{1} << newLog2Width) << newLog2Height;
    if (plane > UINT32_MAX) return false;
    const std::uint64_t total = plane * newDepth;
    if (total > UINT32_MAX) return false;
    if (total > 0) {
        pixels.reset(new (std::nothrow) std::uint32_t[total]);
        if (!pixels) return false;
        for (std::uint64_t i = 0; i < total; ++i) pixels[i] = 0xFFFFFFFFu;
    }
    log2Width = newLog2Width;
    log2Height = newLog2Height;
    width = 1u << newLog2Width;
    height = 1u << newLog2Height;
    planeSize = static_cast<std::uint32_t>(plane);
    count = static_cast<std::uint32_t>(total);
    depth = newDepth;
    return true;
}

bool FrameStack::FromVolume(const NoiseVolume& volume, std::uint32_t high, std::uint32_t low) {
    if (!Init(FloorLog2(volume.width), FloorLog2(volume.height), volume.depth)) return false;
    const std::uint32_t n = count < volume.count ? count : volume.count;
    for (std::uint32_t i = 0; i < n; ++i) {
        const float v = volume.values[i];
        pixels[i] = BlendChannel(high, low, v, 24) | BlendChannel(high, low, v, 16) | BlendChannel(high, low, v, 8) |
                    BlendChannel(high, low, v, 0);
    }
    return true;
}

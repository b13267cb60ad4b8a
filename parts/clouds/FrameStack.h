#pragma once
// Frames of 32-bit A8R8G8B8 pixels: the pixel (x, y) of frame i is pixels[x + y * width + i * planeSize].
#include <cstdint>
#include <memory>

#include "parts/clouds/NoiseVolume.h"

struct FrameStack {
    std::uint8_t log2Width = 0;
    std::uint8_t log2Height = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t planeSize = 0;
    std::uint32_t count = 0;
    std::uint16_t depth = 0;
    std::unique_ptr<std::uint32_t[]> pixels;

    // width = 2^log2Width, height = 2^log2Height; every pixel 0xFFFFFFFF. False (and an empty
    // stack) when the memory cannot be had or the count does not fit 32 bits.
    bool Init(std::uint8_t log2Width, std::uint8_t log2Height, std::uint16_t depth);

    // Sizes from the volume (log2 of its width and height, truncated, and its depth); pixel i
    // becomes low + v * (high - low) per 8-bit channel, truncated, v being the volume's value i.
    // A volume whose sides are not powers of two fills only the pixels both have.
    bool FromVolume(const NoiseVolume& volume, std::uint32_t high, std::uint32_t low);
};

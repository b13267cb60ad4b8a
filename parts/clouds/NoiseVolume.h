#pragma once
// A volume of floats over x, y and time: the voxel (x, y, k) is values[x + y * width + k * planeSize].
#include <cstdint>
#include <memory>

struct NoiseVolume {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t planeSize = 0;
    std::uint32_t count = 0;
    std::uint16_t depth = 0;
    std::unique_ptr<float[]> values;

    // Releases any previous values, sets the sizes and allocates count floats, not cleared.
    // False (and an empty volume) when the count does not fit 32 bits or the memory cannot be had.
    bool Init(std::uint32_t width, std::uint32_t height, std::uint16_t depth);
    void Release();

    float& At(std::uint32_t x, std::uint32_t y, std::uint32_t k) { return values[x + y * width + k * planeSize]; }
    float At(std::uint32_t x, std::uint32_t y, std::uint32_t k) const { return values[x + y * width + k * planeSize]; }

    // Every value 0.
    void Clear();
    // Subtracts the smallest value and scales by 1 / the largest. Both searches have fixed
    // starting points: the minimum search starts at 10.0, the maximum search at the minimum
    // found. So the result need not reach 1; the cloud frames depend on it.
    void NormalizeRange();
    // v = |v - 0.5| * 2.
    void Fold();
    // high is limited to at most 1 and low to at least 0; values above a high below 1 become
    // high, values below a low above 0 become low.
    void ClampRange(float high, float low);
    // Moves every voxel by the displacement other's value gives it, times the axis factor and
    // the axis size, wrapping on every axis. Does nothing unless both volumes have the same count.
    // False only when the memory for the new values cannot be had (the volume is then unchanged).
    bool Warp(const NoiseVolume& other, float ax, float ay, float az);
};

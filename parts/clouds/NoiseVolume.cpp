/*
 * Holds a 3D field of floats and reshapes it in place. Init sets the sizes but leaves the floats
 * unset, so they must be written or cleared before the other steps read them. Clear,
 * NormalizeRange, Fold and ClampRange treat the field as one flat run of count floats and do
 * nothing when it is empty. Warp works by position and replaces the whole buffer.
 */
#include "parts/clouds/NoiseVolume.h"

#include <cmath>
#include <new>

bool NoiseVolume::Init(std::uint32_t newWidth, std::uint32_t newHeight, std::uint16_t newDepth) {
    Release();
    // The product is made in 64 bits so that the check below sees the real size: 65536 x 65536 x 1
    // is refused, where 32 bits would give 0.
    const std::uint64_t plane = std::uint64_t{newWidth} * newHeight;
    const std::uint64_t total = plane * newDepth;
    if (total > UINT32_MAX) return false;
    if (total > 0) {
        values.reset(new (std::nothrow) float[total]);
        if (!values) return false;
    }
    width = newWidth;
    height = newHeight;
    depth = newDepth;
    planeSize = static_cast<std::uint32_t>(plane);
    count = static_cast<std::uint32_t>(total);
    return true;
}

void NoiseVolume::Release() {
    values.reset();
    width = height = planeSize = count = 0;
    depth = 0;
}

void NoiseVolume::Clear() {
    for (std::uint32_t i = 0; i < count; ++i) values[i] = 0.0f;
}

void NoiseVolume::NormalizeRange() {
    float min = 10.0f;
    for (std::uint32_t i = 0; i < count; ++i)
        if (values[i] < min) min = values[i];
    for (std::uint32_t i = 0; i < count; ++i) values[i] -= min;
    // Starting at the old minimum affects the scale: 2 and 3 become 0 and 1 above, but max stays
    // 2, so they end as 0 and 0.5.
    float max = min;
    for (std::uint32_t i = 0; i < count; ++i)
        if (values[i] > max) max = values[i];
    // Only a volume of zeros gets here with max 0; scaling it would turn it into NaNs.
    if (max == 0.0f) return;
    const float scale = 1.0f / max;
    for (std::uint32_t i = 0; i < count; ++i) values[i] *= scale;
}

void NoiseVolume::Fold() {
    // 0 and 1 both give 1, 0.25 gives 0.5 and 0.5 gives 0.
    for (std::uint32_t i = 0; i < count; ++i) values[i] = std::fabs(values[i] - 0.5f) * 2.0f;
}

void NoiseVolume::ClampRange(float high, float low) {
    if (high > 1.0f) high = 1.0f;
    if (low < 0.0f) low = 0.0f;
    // The high pass runs first, so a low above high wins: with high 0.3 and low 0.6, 0.9 goes to
    // 0.3 and then to 0.6.
    if (high != 1.0f)
        for (std::uint32_t i = 0; i < count; ++i)
            if (values[i] > high) values[i] = high;
    if (low != 0.0f)
        for (std::uint32_t i = 0; i < count; ++i)
            if (values[i] < low) values[i] = low;
}

namespace {
// trunc(coordinate) wrapped into [0, size). The displacement comes from another volume's
// values, so a coordinate may be negative or not finite; both still land inside the volume.
std::uint32_t WrapCoordinate(float coordinate, std::uint32_t size) {
    if (coordinate >= 0.0f && coordinate < 4294967296.0f) {
        const std::uint32_t index = static_cast<std::uint32_t>(coordinate);
        return index < size ? index : index % size;
    }
    // Casting a float outside the integer's range is undefined; 9.0e18 lies just below 2^63, the
    // limit for the cast that follows.
    if (!std::isfinite(coordinate) || std::fabs(coordinate) >= 9.0e18f) return 0;
    // The remainder keeps the sign: with size 8, -3.7 truncates to -3 and comes out as 5.
    const std::int64_t index = static_cast<std::int64_t>(coordinate) % static_cast<std::int64_t>(size);
    return static_cast<std::uint32_t>(index < 0 ? index + size : index);
}
}  // namespace

bool NoiseVolume::Warp(const NoiseVolume& other, float ax, float ay, float az) {
    // A count above 0 also means that no axis is 0, which the modulus in WrapCoordinate needs.
    if (other.count != count || count == 0) return true;
    // Voxels read from anywhere in the old values, so the results need a buffer of their own until
    // the loop ends.
    std::unique_ptr<float[]> warped(new (std::nothrow) float[count]);
    if (!warped) return false;
    const float wx = static_cast<float>(width) * ax;
    const float wy = static_cast<float>(height) * ay;
    const float wz = static_cast<float>(depth) * az;
    std::uint32_t i = 0;
    for (std::uint32_t k = 0; k < depth; ++k)
        for (std::uint32_t y = 0; y < height; ++y)
            for (std::uint32_t x = 0; x < width; ++x, ++i) {
                const float d = other.values[i];
                // With width 256 and ax 0.5, a d of 0.25 shifts the source by 32: x = 240 reads
                // from 272, wrapped to 16.
                const std::uint32_t sx = WrapCoordinate(wx * d + static_cast<float>(x), width);
                const std::uint32_t sy = WrapCoordinate(wy * d + static_cast<float>(y), height);
                const std::uint32_t sk = WrapCoordinate(wz * d + static_cast<float>(k), depth);
                warped[i] = values[sx + sy * width + sk * planeSize];
            }
    values = std::move(warped);
    return true;
}

/*
 * Mixes an index into 31 bits with wrapping arithmetic, then scales it to -1 to 1.
 */
#include "parts/clouds/HashNoise.h"

std::uint32_t RawHash(std::uint32_t n) {
    const std::uint32_t m = (n << 13) ^ n;
    return (m * (m * m * 15731u + 789221u) - 771171059u) & 0x7FFFFFFFu;
}

float HashNoise(std::uint32_t n) { return static_cast<float>(1.0 - static_cast<double>(RawHash(n)) / 1073741824.0); }

#pragma once
// Integer hash behind the value-noise lattice. All arithmetic wraps at 32 bits.
#include <cstdint>

// The 31-bit hash h of n: m = (n << 13) ^ n; h = (m * (m * m * 15731 + 789221) - 771171059) & 0x7FFFFFFF.
std::uint32_t RawHash(std::uint32_t n);

// 1 - h / 2^30, computed in double precision and stored as a float: a value in (-1, 1].
float HashNoise(std::uint32_t n);

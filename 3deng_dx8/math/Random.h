#pragma once
// The program's one pseudo-random generator. It is never seeded: every run draws the same
// sequence, and the order in which the cloud generator and the particle systems draw from it
// fixes the exact picture of the show. Window thread only.
#include <cstdint>

// Next value in [0, 32767]: state = state * 214013 + 2531011 (mod 2^32), value = (state >> 16) & 0x7FFF.
int Rand();

// (Rand() mod 10000) * 0.0001 * range: one of 10000 evenly spaced values in [0, 0.9999 * range].
float RandomRange(float range);

// The generator's state. The program starts at 1 and never sets it; tests reset it so that
// each one sees the sequence the show sees.
std::uint32_t RandState();
void SetRandState(std::uint32_t state = 1);

/*
 * Steps one shared 32-bit state; `RandomRange` draws through `Rand`, so each call to either shifts
 * later results.
 */
#include "3deng_dx8/math/Random.h"

namespace {
std::uint32_t g_randState = 1;
}  // namespace

int Rand() {
    g_randState = g_randState * 214013u + 2531011u;
    // From state 1 the first step gives 2745024, hence 41.
    return static_cast<int>((g_randState >> 16) & 0x7FFFu);
}

float RandomRange(float range) { return static_cast<float>(Rand() % 10000) * 0.0001f * range; }

std::uint32_t RandState() { return g_randState; }

void SetRandState(std::uint32_t state) { g_randState = state; }

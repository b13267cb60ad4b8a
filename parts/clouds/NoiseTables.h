#pragma once
// The random permutation and gradient tables of the gradient-noise fill.
#include <cstdint>

struct NoiseGradient {
    float x, y, z, unused;
};

struct NoiseTables {
    static constexpr int kGradientCount = 8192;
    static constexpr int kPermCount = 12288;

    // Entries 0 to 8191 random in [0, 8191]; 8192 to 12287 repeat entries 0 to 4095, so that
    // perm[x + perm[y + perm[z]]] stays inside the table for lattice indices below 4096.
    std::uint16_t perm[kPermCount];
    // Random unit vectors.
    alignas(16) NoiseGradient gradients[kGradientCount];

    // Draws 4 values per entry from Rand, in entry order: the permutation entry, then x, y, z.
    // The show makes these 32768 draws before any other.
    NoiseTables();
};

#pragma once
// What both noise fills share: the octave loop, the sample positions of one octave, the thread
// split and the fused per-octave normalisation. Internal to the clouds.
#include <emmintrin.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "parts/clouds/NoiseVolume.h"

// ((6t - 15)t + 10)t^3, evaluated in this order.
inline float NoiseFade(float t) { return ((6.0f * t - 15.0f) * t + 10.0f) * t * t * t; }

inline float NoiseLerp(float a, float b, float w) { return a + w * (b - a); }

// Lattice index i wrapped into [0, size).
inline int WrapLattice(int i, int size) {
    const int r = i % size;
    return r < 0 ? r + size : r;
}

// The samples of one axis for one octave. The sample coordinate is accumulated by repeated
// addition of 1 / samples (not computed as i / samples): the values depend on it.
struct NoiseAxis {
    int lattice = 1;
    std::vector<int> cell;         // trunc(coordinate * lattice)
    std::vector<int> cell0;        // cell wrapped into the lattice
    std::vector<float> frac;       // coordinate * lattice - cell
    std::vector<float> fracLess1;  // frac - 1
    std::vector<float> fade;       // NoiseFade(frac)

    void Build(std::uint32_t samples, int latticeSize);
};

struct NoiseOctave {
    NoiseAxis x, y, z;
};

// The smallest value below 10.0 (10.0 if none) and the largest value (-inf if none) of a range.
struct NoiseRange {
    float min = 10.0f;
    float max = -INFINITY;
};

// Computes one octave's raw noise for the slices [k0, k1) into out (a whole volume's array) and
// returns the range of what it wrote.
using NoiseOctaveKernel =
    std::function<NoiseRange(const NoiseOctave& octave, float* out, std::uint32_t k0, std::uint32_t k1)>;

// Folds four lanes of minima and maxima and a scalar range into one range.
NoiseRange MergeLanes(__m128 minLanes, __m128 maxLanes, NoiseRange tail);

// The octave loop common to both fills. False when the temporary volume cannot be had. A lattice
// of more than maxLattice cells on an axis is a broken contract (fatal).
bool FillFractalNoise(NoiseVolume& volume, float a, float b, float c, float d, float e, bool fold, int maxLattice,
                      const NoiseOctaveKernel& kernel);

// Runs fn(begin, end) over [0, count) split into a few contiguous ranges per thread, the bounds
// being multiples of `grain` (except the last); returns fn's results in range order. The calling
// thread works too. Throws std::bad_alloc when a range ran out of memory.
std::vector<NoiseRange> RunNoiseRangesFor(std::uint32_t count,
                                          const std::function<NoiseRange(std::uint32_t begin, std::uint32_t end)>& fn,
                                          std::uint32_t grain = 4);

// Runs fn(bounds[p], bounds[p + 1]) for each piece p on the fill's threads, each taking the next
// piece left; returns fn's results in piece order.
std::vector<NoiseRange> RunNoisePieces(const std::vector<std::uint32_t>& bounds,
                                       const std::function<NoiseRange(std::uint32_t begin, std::uint32_t end)>& fn);

/*
 * Computes the cloud noise the slow, plain way, as the yardstick for the fast fills. Fractal walks
 * the volume once per octave, asks a callback for the noise at each voxel, normalises the octave
 * and adds it with a falling weight; the value fill and the gradient fill differ in that callback
 * and in whether octaves are folded. ReferenceCloudFrames then chains both fills, a warp and the
 * pixel conversion. Results are compared bit for bit, so even the order of float operations here
 * is part of the contract.
 */
#include "tests/parts/clouds/ReferenceNoise.h"

#include <cmath>
#include <functional>
#include <memory>

#include "parts/clouds/HashNoise.h"

namespace {

// Brings negative indices back into 0..n-1 as well: -1 with n = 4 gives 3. n must be positive.
int Wrap(int i, int n) { return ((i % n) + n) % n; }

// Runs from 0 to 1 with zero slope at both ends, so neighbouring cells join without a visible
// crease.
float Fade(float t) { return ((6.0f * t - 15.0f) * t + 10.0f) * t * t * t; }

float Lerp(float a, float b, float w) { return a + w * (b - a); }

// Passes through a1 at t = 0 and a2 at t = 1, while a0 and a3 only bend the curve. It can
// overshoot its inputs: 0, 1, 1, 0 at t = 0.5 gives 1.25, one reason octaves are normalised
// afterwards.
float Cubic(float a0, float a1, float a2, float a3, float t) {
    const float p = (a3 - a2) - (a0 - a1);
    const float q = (a0 - a1) - p;
    const float r = a2 - a0;
    const float s = a1;
    return p * t * t * t + q * t * t + r * t + s;
}

// One voxel's place in the noise lattice: cells per axis (n), the cell it falls in (c) and the
// fraction within that cell (f).
struct Sample {
    int nx, ny, nz;
    int cx, cy, cz;
    float fx, fy, fz;
};

// Frequencies run from 2^a to 2^b in steps of factor c; d sets how fast the weights fall and e
// scales the cell count along z. c must be greater than 1, and width and height must not be zero.
void Fractal(NoiseVolume& volume, float a, float b, float c, float d, float e, bool fold,
             const std::function<float(const Sample&)>& noise) {
    const std::uint32_t W = volume.width, H = volume.height, D = volume.depth;
    NoiseVolume t;
    t.Init(W, H, volume.depth);
    int xMul, yMul;
    // Integer divisions: 256 x 128 compares 2 with 0 and doubles the cells along x, keeping cells
    // square; equal sides give 1 and 1.
    if (W / H > H / W) {
        xMul = static_cast<int>(W / H);
        yMul = 1;
    } else {
        xMul = 1;
        yMul = static_cast<int>(H / W);
    }
    float f = std::pow(2.0f, a);
    // For a = 2, b = 3, c = 2 this is log2(8 / 4) / 1 + 1 = 2, so the octaves have 4 and 8 cells.
    // A fractional count runs one more octave, because i is compared with the float.
    const float octaves = std::log2(std::pow(2.0f, b) / std::pow(2.0f, a)) / std::log2(c) + 1.0f;
    volume.Clear();
    for (int i = 0; i < octaves; ++i) {
        const float amplitude = std::pow(c, -(static_cast<float>(i) * d));
        Sample s{};
        s.nx = static_cast<int>(static_cast<float>(xMul) * f);
        s.ny = static_cast<int>(static_cast<float>(yMul) * f);
        s.nz = static_cast<int>(f * e);
        // The positions are summed step by step rather than computed as k / D. 1/200 has no exact
        // float, so the two ways round differently and could change bits.
        float w = 0.0f;
        for (std::uint32_t k = 0; k < D; ++k) {
            float v = 0.0f;
            for (std::uint32_t y = 0; y < H; ++y) {
                float u = 0.0f;
                for (std::uint32_t x = 0; x < W; ++x) {
                    const float X = u * static_cast<float>(s.nx);
                    const float Y = v * static_cast<float>(s.ny);
                    const float Z = w * static_cast<float>(s.nz);
                    s.cx = static_cast<int>(X);
                    s.cy = static_cast<int>(Y);
                    s.cz = static_cast<int>(Z);
                    s.fx = X - static_cast<float>(s.cx);
                    s.fy = Y - static_cast<float>(s.cy);
                    s.fz = Z - static_cast<float>(s.cz);
                    t.At(x, y, k) = noise(s);
                    u += 1.0f / static_cast<float>(W);
                }
                v += 1.0f / static_cast<float>(H);
            }
            w += 1.0f / static_cast<float>(D);
        }
        // Each octave is brought to 0..1 before weighting, and folding must come after that, since
        // Fold turns around 0.5.
        t.NormalizeRange();
        if (fold) t.Fold();
        for (std::uint32_t n = 0; n < volume.count; ++n) volume.values[n] += amplitude * t.values[n];
        f = f * c;
    }
    volume.NormalizeRange();
}

// Depends on i and j but not on the cell count, and their order matters: (2, 1) gives 5 and (1, 2)
// gives 9.
std::uint32_t ShellIndex(int i, int j) {
    if (i >= j) return static_cast<std::uint32_t>(i * i + j);
    return static_cast<std::uint32_t>(j * j + 2 * j + 2 - i);
}

// The slice is hashed before the index is added, so neighbouring slices do not start at
// neighbouring hash inputs. The unsigned sum may wrap.
float LatticeValue(int i, int j, int slice) {
    return HashNoise(RawHash(static_cast<std::uint32_t>(slice)) + ShellIndex(i, j));
}

}  // namespace

void ReferenceFillValueNoise(NoiseVolume& volume, float a, float b, float c, float d, float e) {
    Fractal(volume, a, b, c, d, e, false, [](const Sample& s) {
        float alongX[4];
        for (int sl = 0; sl < 4; ++sl) {
            // Four slices, from one before the cell to two after it. With 4 cells and cz = 0 they
            // are 3, 0, 1, 2, which makes the volume tile.
            const int slice = Wrap(s.cz - 1 + sl, s.nz);
            float alongY[4];
            for (int xo = 0; xo < 4; ++xo) {
                const int i = Wrap(s.cx - 1 + xo, s.nx);
                alongY[xo] = Cubic(
                    LatticeValue(i, Wrap(s.cy - 1, s.ny), slice), LatticeValue(i, Wrap(s.cy, s.ny), slice),
                    LatticeValue(i, Wrap(s.cy + 1, s.ny), slice), LatticeValue(i, Wrap(s.cy + 2, s.ny), slice), s.fy);
            }
            alongX[sl] = Cubic(alongY[0], alongY[1], alongY[2], alongY[3], s.fx);
        }
        return Cubic(alongX[0], alongX[1], alongX[2], alongX[3], s.fz);
    });
}

void ReferenceFillGradientNoise(NoiseVolume& volume, const NoiseTables& tables, float a, float b, float c, float d,
                                float e) {
    Fractal(volume, a, b, c, d, e, true, [&tables](const Sample& s) {
        const int x0 = s.cx % s.nx, x1 = (x0 + 1) % s.nx;
        const int y0 = s.cy % s.ny, y1 = (y0 + 1) % s.ny;
        const int z0 = s.cz % s.nz, z1 = (z0 + 1) % s.nz;
        auto corner = [&](int xi, int yj, int zk, float px, float py, float pz) {
            // The sums are not masked, so perm must reach beyond the largest cell index plus its
            // largest entry.
            const NoiseGradient& g = tables.gradients[tables.perm[xi + tables.perm[yj + tables.perm[zk]]]];
            return g.x * px + g.y * py + g.z * pz;
        };
        const float n000 = corner(x0, y0, z0, s.fx, s.fy, s.fz);
        const float n001 = corner(x0, y0, z1, s.fx, s.fy, s.fz - 1.0f);
        const float n010 = corner(x0, y1, z0, s.fx, s.fy - 1.0f, s.fz);
        const float n011 = corner(x0, y1, z1, s.fx, s.fy - 1.0f, s.fz - 1.0f);
        const float n100 = corner(x1, y0, z0, s.fx - 1.0f, s.fy, s.fz);
        const float n101 = corner(x1, y0, z1, s.fx - 1.0f, s.fy, s.fz - 1.0f);
        const float n110 = corner(x1, y1, z0, s.fx - 1.0f, s.fy - 1.0f, s.fz);
        const float n111 = corner(x1, y1, z1, s.fx - 1.0f, s.fy - 1.0f, s.fz - 1.0f);
        // Blending goes along z, then y, then x; another order would round differently.
        const float sz = Fade(s.fz), sy = Fade(s.fy), sx = Fade(s.fx);
        const float n0 = Lerp(Lerp(n000, n001, sz), Lerp(n010, n011, sz), sy);
        const float n1 = Lerp(Lerp(n100, n101, sz), Lerp(n110, n111, sz), sy);
        return Lerp(n0, n1, sx);
    });
}

void ReferenceCloudFrames(FrameStack& frames) {
    auto tables = std::make_unique<NoiseTables>();
    NoiseVolume clouds;
    clouds.Init(128, 128, 200);
    ReferenceFillValueNoise(clouds, 2.0f, 3.0f, 2.0f, 0.85f, 1.0f);
    // Lifts the lower half to 0.5, and the normalisation then stretches 0.5..1 to 0..1: 0.75
    // becomes 0.5 and everything up to 0.5 becomes empty sky.
    clouds.ClampRange(1.0f, 0.5f);
    clouds.NormalizeRange();
    NoiseVolume turbulence;
    turbulence.Init(128, 128, 200);
    ReferenceFillGradientNoise(turbulence, *tables, 2.0f, 8.0f, 2.0f, 0.7f, 1.0f);
    // The turbulence lies in 0..1, so voxels shift by at most 12 in x and y (128 * 0.1, truncated)
    // and about 20 frames along z.
    clouds.Warp(turbulence, 0.1f, 0.1f, 0.1f);
    frames.FromVolume(clouds, 0xFFFFFFFFu, 0xFF000000u);
}

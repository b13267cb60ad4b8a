/*
 * Builds fractal noise by tricubic interpolation between hashed lattice values. The shared fractal
 * driver calls the slice kernel for each octave and piece of slices, possibly from several threads
 * at once, so the kernel keeps its scratch arrays local and writes only its own slices. Data goes
 * from hashed values through cubics along y, then x, then z; within a z cell only the last stage
 * is repeated per slice. The kernel returns the range of what it wrote, which the driver uses to
 * normalise the octave.
 */
#include <emmintrin.h>

#include <vector>

#include "parts/clouds/HashNoise.h"
#include "parts/clouds/NoiseFill.h"
#include "parts/clouds/NoiseFillShared.h"

namespace {

// Enumerates the lattice points of a slice in growing square shells.
inline std::uint32_t ShellIndex(int i, int j) {
    // Unsigned because a lattice can have 2^20 points a side, so the squares can pass 32 bits and
    // must wrap. For example (3, 1) gives 9 + 1 = 10 and (1, 3) gives 9 + 6 + 2 - 1 = 16.
    const std::uint32_t ui = static_cast<std::uint32_t>(i);
    const std::uint32_t uj = static_cast<std::uint32_t>(j);
    return i >= j ? ui * ui + uj : uj * uj + 2u * uj + 2u - ui;
}

struct CubicTerms {
    float p, q, r, s;
};

// Coefficients of the cubic between a1 and a2, with a0 and a3 as outer neighbours: t = 0 yields a1
// and t = 1 yields a2, apart from rounding. For 0, 1, 3, 4 they are 2, -3, 3, 1, and t = 0.5 gives
// 0.25 - 0.75 + 1.5 + 1 = 2.
inline CubicTerms Terms(float a0, float a1, float a2, float a3) {
    const float p = (a3 - a2) - (a0 - a1);
    return CubicTerms{p, (a0 - a1) - p, a2 - a0, a1};
}

// P t^3 + Q t^2 + R t + S, each power as repeated multiplication, summed left to right.
inline float Cubic(const CubicTerms& c, float t) { return c.p * t * t * t + c.q * t * t + c.r * t + c.s; }

// Keeps Cubic's order of operations, so a sample gets the same bits in a lane as in the scalar
// tail.
inline __m128 Cubic4(__m128 p, __m128 q, __m128 r, __m128 s, __m128 t) {
    const __m128 cube = _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(p, t), t), t);
    const __m128 square = _mm_mul_ps(_mm_mul_ps(q, t), t);
    return _mm_add_ps(_mm_add_ps(_mm_add_ps(cube, square), _mm_mul_ps(r, t)), s);
}

NoiseRange ValueSlices(const NoiseOctave& octave, std::uint32_t width, std::uint32_t height, float* out,
                       std::uint32_t k0, std::uint32_t k1) {
    const int nx = octave.x.lattice;
    const int ny = octave.y.lattice;
    const int nz = octave.z.lattice;
    const std::uint32_t plane = width * height;
    const std::uint32_t groups = width / 4;
    std::vector<float> lattice(static_cast<std::size_t>(16) * nx);    // [slice][row][xi]: hashed values
    std::vector<float> columns(static_cast<std::size_t>(4) * nx);     // [slice][xi]: interpolated along y
    std::vector<CubicTerms> terms(static_cast<std::size_t>(4) * nx);  // [slice][cell]: cubic along x
    // One row's cubic along z, as four arrays (P, Q, R, S): the same for every slice of a z cell.
    std::vector<float> zTerms(static_cast<std::size_t>(4) * width);
    float* const zp = zTerms.data();
    float* const zq = zp + width;
    float* const zr = zq + width;
    float* const zs = zr + width;
    std::vector<bool> sameCell(groups);
    for (std::uint32_t g = 0; g < groups; ++g) {
        const int* c = &octave.x.cell0[g * 4];
        sameCell[g] = c[0] == c[1] && c[0] == c[2] && c[0] == c[3];
    }

    // Hashed values lie within 1 of zero and each cubic can overshoot by a factor of at most 1.5,
    // about 3.4 over three axes, so 10 starts above every sample.
    __m128 minLanes = _mm_set1_ps(10.0f);
    __m128 maxLanes = _mm_set1_ps(-INFINITY);
    NoiseRange tail;
    // Slices in one z cell differ only in their fraction along z, so their 4 x 4 x 4
    // neighbourhoods and the four interpolations along x are made once per row for all of them.
    for (std::uint32_t kBegin = k0; kBegin < k1;) {
        std::uint32_t kEnd = kBegin + 1;
        while (kEnd < k1 && octave.z.cell[kEnd] == octave.z.cell[kBegin]) ++kEnd;
        std::uint32_t sliceHash[4];
        for (int q = 0; q < 4; ++q)
            sliceHash[q] = RawHash(static_cast<std::uint32_t>(WrapLattice(octave.z.cell[kBegin] - 1 + q, nz)));
        // Reset for each z cell because the slice hashes have changed; cells are never negative,
        // so the first row always loads.
        int latticeRow = -1;  // the y cell the hashed values belong to
        for (std::uint32_t y = 0; y < height; ++y) {
            // Rows in one cell share their 4 x 4 x 4 neighbourhood; only the fraction differs.
            if (octave.y.cell[y] != latticeRow) {
                latticeRow = octave.y.cell[y];
                for (int r = 0; r < 4; ++r) {
                    const int j = WrapLattice(latticeRow - 1 + r, ny);
                    for (int q = 0; q < 4; ++q)
                        for (int xi = 0; xi < nx; ++xi)
                            lattice[(q * 4 + r) * nx + xi] = HashNoise(sliceHash[q] + ShellIndex(xi, j));
                }
            }
            // The y fraction changes from row to row, so the columns and x cubics are remade even
            // when the hashed values are kept.
            const float fy = octave.y.frac[y];
            for (int q = 0; q < 4; ++q) {
                const float* l = &lattice[q * 4 * nx];
                for (int xi = 0; xi < nx; ++xi)
                    columns[q * nx + xi] = Cubic(Terms(l[xi], l[nx + xi], l[2 * nx + xi], l[3 * nx + xi]), fy);
            }
            // Wrapping the neighbours lets the last cell blend into the first, so the noise tiles
            // along x: with nx = 8, cell 7 reads columns 6, 7, 0 and 1.
            for (int q = 0; q < 4; ++q)
                for (int xi = 0; xi < nx; ++xi) {
                    const float* col = &columns[q * nx];
                    terms[q * nx + xi] = Terms(col[WrapLattice(xi - 1, nx)], col[xi], col[WrapLattice(xi + 1, nx)],
                                               col[WrapLattice(xi + 2, nx)]);
                }

            for (std::uint32_t g = 0; g < groups; ++g) {
                const std::uint32_t x = g * 4;
                const __m128 fx = _mm_loadu_ps(&octave.x.frac[x]);
                const int* cell = &octave.x.cell0[x];
                __m128 slice[4];
                for (int q = 0; q < 4; ++q) {
                    const CubicTerms* t = &terms[q * nx];
                    __m128 p, qq, r, s;
                    if (sameCell[g]) {
                        const CubicTerms& c = t[cell[0]];
                        p = _mm_set1_ps(c.p);
                        qq = _mm_set1_ps(c.q);
                        r = _mm_set1_ps(c.r);
                        s = _mm_set1_ps(c.s);
                    } else {
                        const CubicTerms& c0 = t[cell[0]];
                        const CubicTerms& c1 = t[cell[1]];
                        const CubicTerms& c2 = t[cell[2]];
                        const CubicTerms& c3 = t[cell[3]];
                        p = _mm_setr_ps(c0.p, c1.p, c2.p, c3.p);
                        qq = _mm_setr_ps(c0.q, c1.q, c2.q, c3.q);
                        r = _mm_setr_ps(c0.r, c1.r, c2.r, c3.r);
                        s = _mm_setr_ps(c0.s, c1.s, c2.s, c3.s);
                    }
                    slice[q] = Cubic4(p, qq, r, s, fx);
                }
                // Terms written out for four lanes, d01 being a0 - a1; with another grouping the
                // lanes and the tail would round differently.
                const __m128 d01 = _mm_sub_ps(slice[0], slice[1]);
                const __m128 p = _mm_sub_ps(_mm_sub_ps(slice[3], slice[2]), d01);
                _mm_storeu_ps(zp + x, p);
                _mm_storeu_ps(zq + x, _mm_sub_ps(d01, p));
                _mm_storeu_ps(zr + x, _mm_sub_ps(slice[2], slice[0]));
                _mm_storeu_ps(zs + x, slice[1]);
            }
            for (std::uint32_t x = groups * 4; x < width; ++x) {
                float slice[4];
                for (int q = 0; q < 4; ++q) slice[q] = Cubic(terms[q * nx + octave.x.cell0[x]], octave.x.frac[x]);
                const CubicTerms c = Terms(slice[0], slice[1], slice[2], slice[3]);
                zp[x] = c.p;
                zq[x] = c.q;
                zr[x] = c.r;
                zs[x] = c.s;
            }

            for (std::uint32_t k = kBegin; k < kEnd; ++k) {
                const float fzk = octave.z.frac[k];
                const __m128 fz = _mm_set1_ps(fzk);
                // k counts from the start of the volume, not of the piece, so out must point at
                // the whole array.
                float* row = out + k * plane + y * width;
                for (std::uint32_t x = 0; x < groups * 4; x += 4) {
                    const __m128 v = Cubic4(_mm_loadu_ps(zp + x), _mm_loadu_ps(zq + x), _mm_loadu_ps(zr + x),
                                            _mm_loadu_ps(zs + x), fz);
                    _mm_storeu_ps(row + x, v);
                    // On a tie these return the second operand, so the earlier value stays, as
                    // with the strict comparisons in the tail.
                    minLanes = _mm_min_ps(v, minLanes);
                    maxLanes = _mm_max_ps(v, maxLanes);
                }
                for (std::uint32_t x = groups * 4; x < width; ++x) {
                    const float v = Cubic(CubicTerms{zp[x], zq[x], zr[x], zs[x]}, fzk);
                    row[x] = v;
                    if (v < tail.min) tail.min = v;
                    if (v > tail.max) tail.max = v;
                }
            }
        }
        kBegin = kEnd;
    }
    return MergeLanes(minLanes, maxLanes, tail);
}

}  // namespace

bool FillValueNoise(NoiseVolume& volume, float a, float b, float c, float d, float e) {
    const std::uint32_t width = volume.width;
    const std::uint32_t height = volume.height;
    // No folding here, and LatticeCells already caps at 1 << 20, so this limit never stops the
    // fill. A failed allocation in the kernel comes back through the driver as false.
    return FillFractalNoise(volume, a, b, c, d, e, false, 1 << 20,
                            [&](const NoiseOctave& octave, float* out, std::uint32_t k0, std::uint32_t k1) {
                                return ValueSlices(octave, width, height, out, k0, k1);
                            });
}

/*
 * Fills a volume with gradient noise through a callback that computes slices k0 to k1 - 1 of one
 * octave and returns their value range. For each row, GradientSlices first tabulates the gradients
 * along the four lattice lines around it, with the y and z products already applied. A row kernel
 * then blends the samples in groups of four, and a scalar loop finishes what is left of the row.
 * The grouping plan depends on x alone, so one plan serves all rows of a call.
 */
#include <emmintrin.h>
#include <xmmintrin.h>

#include <vector>

#include "parts/clouds/GradientRows.h"
#include "parts/clouds/NoiseFill.h"
#include "parts/clouds/NoiseFillShared.h"
#if defined(__x86_64__) || defined(__i386__)
#include "parts/clouds/NoiseWide.h"
#endif

using namespace cloudrows;

namespace {

// Four samples at a time.
void GradientRow(const RowCorners& rc, const LaneGroup* plan, std::uint32_t groups, const NoiseAxis& xAxis, float sy,
                 float sz, float* row, __m128& minLanes, __m128& maxLanes) {
    const __m128 vsy = _mm_set1_ps(sy);
    const __m128 vsz = _mm_set1_ps(sz);
    GroupCorners gc;
    for (std::uint32_t gi = 0; gi < groups;) {
        const LaneGroup& g = plan[gi];
        // Groups in one cell share their corners: load them once for the whole run.
        std::uint32_t runEnd = gi + 1;
        switch (g.pattern) {
            case LanePattern::Same:
                LoadGroup<LanePattern::Same>(rc, g, gc);
                while (runEnd < groups && plan[runEnd].pattern == LanePattern::Same &&
                       plan[runEnd].index[0] == g.index[0])
                    ++runEnd;
                break;
            case LanePattern::Pairs: LoadGroup<LanePattern::Pairs>(rc, g, gc); break;
            case LanePattern::Step1: LoadGroup<LanePattern::Step1>(rc, g, gc); break;
            case LanePattern::Step2: LoadGroup<LanePattern::Step2>(rc, g, gc); break;
            default: LoadGroup<LanePattern::Gather>(rc, g, gc); break;
        }
        // Only a Same run can span several groups; for the other patterns runEnd is gi + 1, so
        // every group gets its own corner load. This loop also advances the outer loop's gi.
        for (; gi < runEnd; ++gi) {
            const std::uint32_t x = gi * 4;
            const __m128 v = GroupValue(gc, _mm_loadu_ps(&xAxis.frac[x]), _mm_loadu_ps(&xAxis.fracLess1[x]),
                                        _mm_loadu_ps(&xAxis.fade[x]), vsy, vsz);
            _mm_storeu_ps(row + x, v);
            // The operand order matters: with a NaN in v the instruction returns its second
            // operand, so the running extreme survives, as in the scalar comparisons of the row's
            // tail.
            minLanes = _mm_min_ps(v, minLanes);
            maxLanes = _mm_max_ps(v, maxLanes);
        }
    }
}

// The widest row kernel this processor has.
GradientRowFn ChosenRow() {
#if defined(__x86_64__) || defined(__i386__)
    if (const GradientRowFn wide = WideGradientRow()) return wide;
#endif
    return GradientRow;
}

NoiseRange GradientSlices(const NoiseTables& tables, const NoiseOctave& octave, std::uint32_t width,
                          std::uint32_t height, float* out, std::uint32_t k0, std::uint32_t k1) {
    const GradientRowFn rowKernel = ChosenRow();
    const int nx = octave.x.lattice;
    // The division drops the remainder: a width of 10 gives 2 groups, and samples 8 and 9 go
    // through the scalar loop.
    const std::uint32_t groups = width / 4;
    const std::vector<LaneGroup> plan = PlanGroups(octave.x, groups);
    RowCorners rc;
    // Twelve rows are four corners times three components. The 8 extra columns let a sample in the
    // last cell read column x0 + 1 without wrapping the index.
    rc.stride = nx + 8;
    rc.data.resize(static_cast<std::size_t>(12) * rc.stride);
    const std::uint16_t* perm = tables.perm;
    const NoiseGradient* grad = tables.gradients;
    const std::uint32_t plane = width * height;

    __m128 minLanes = _mm_set1_ps(10.0f);
    __m128 maxLanes = _mm_set1_ps(-INFINITY);
    NoiseRange tail;
    for (std::uint32_t k = k0; k < k1; ++k) {
        const int z0 = octave.z.cell0[k];
        const int z1 = WrapLattice(z0 + 1, octave.z.lattice);
        const float fz = octave.z.frac[k];
        const float fz1 = octave.z.fracLess1[k];
        const float sz = octave.z.fade[k];
        for (std::uint32_t y = 0; y < height; ++y) {
            const int y0 = octave.y.cell0[y];
            const int y1 = WrapLattice(y0 + 1, octave.y.lattice);
            const float fy = octave.y.frac[y];
            const float fy1 = octave.y.fracLess1[y];
            const float sy = octave.y.fade[y];
            // Corner order is (y0,z0), (y0,z1), (y1,z0), (y1,z1). py and pz follow it, and the
            // blending relies on it: corners 0-1 and 2-3 are joined along z, then the two results
            // along y.
            const int base[4] = {perm[y0 + perm[z0]], perm[y0 + perm[z1]], perm[y1 + perm[z0]], perm[y1 + perm[z1]]};
            const float py[4] = {fy, fy, fy1, fy1};
            const float pz[4] = {fz, fz1, fz, fz1};
            for (int c = 0; c < 4; ++c) {
                float* gx = rc.At(c, 0);
                float* gy = rc.At(c, 1);
                float* gz = rc.At(c, 2);
                const std::uint16_t* p = perm + base[c];
                const __m128 vpy = _mm_set1_ps(py[c]);
                const __m128 vpz = _mm_set1_ps(pz[c]);
                int xi = 0;
                // The aligned loads need every gradient record on a 16-byte boundary with four
                // readable floats from x on; the fourth lane is dropped. The x lane stays
                // unmultiplied because its distance changes with each sample.
                for (; xi + 4 <= nx; xi += 4) {
                    // Four gradient records transposed into their x, y and z lanes.
                    __m128 g0 = _mm_load_ps(&grad[p[xi]].x);
                    __m128 g1 = _mm_load_ps(&grad[p[xi + 1]].x);
                    __m128 g2 = _mm_load_ps(&grad[p[xi + 2]].x);
                    __m128 g3 = _mm_load_ps(&grad[p[xi + 3]].x);
                    _MM_TRANSPOSE4_PS(g0, g1, g2, g3);
                    _mm_storeu_ps(gx + xi, g0);
                    _mm_storeu_ps(gy + xi, _mm_mul_ps(g1, vpy));
                    _mm_storeu_ps(gz + xi, _mm_mul_ps(g2, vpz));
                }
                for (; xi < nx; ++xi) {
                    const NoiseGradient& g = grad[p[xi]];
                    gx[xi] = g.x;
                    gy[xi] = g.y * py[c];
                    gz[xi] = g.z * pz[c];
                }
                // Repeats the lattice from column 0 to fill the padding, so the noise wraps in x.
                // The source index wraps too, for lattices shorter than the padding: with nx = 3,
                // columns 3 to 10 take 0, 1, 2, 0, 1, 2, 0, 1.
                for (int from = 0; xi < rc.stride; ++xi) {
                    gx[xi] = gx[from];
                    gy[xi] = gy[from];
                    gz[xi] = gz[from];
                    from = from + 1 == nx ? 0 : from + 1;
                }
            }

            // k counts from the start of the whole volume, not from k0, so calls with disjoint
            // slice ranges write disjoint parts of out.
            float* row = out + k * plane + y * width;
            rowKernel(rc, plan.data(), groups, octave.x, sy, sz, row, minLanes, maxLanes);
            for (std::uint32_t x = groups * 4; x < width; ++x) {
                const int x0 = octave.x.cell0[x];
                const float fx = octave.x.frac[x];
                const float fx1 = octave.x.fracLess1[x];
                float dNear[4];
                float dFar[4];
                for (int c = 0; c < 4; ++c) {
                    dNear[c] = rc.At(c, 0)[x0] * fx + rc.At(c, 1)[x0] + rc.At(c, 2)[x0];
                    dFar[c] = rc.At(c, 0)[x0 + 1] * fx1 + rc.At(c, 1)[x0 + 1] + rc.At(c, 2)[x0 + 1];
                }
                const float n0 = NoiseLerp(NoiseLerp(dNear[0], dNear[1], sz), NoiseLerp(dNear[2], dNear[3], sz), sy);
                const float n1 = NoiseLerp(NoiseLerp(dFar[0], dFar[1], sz), NoiseLerp(dFar[2], dFar[3], sz), sy);
                const float v = NoiseLerp(n0, n1, octave.x.fade[x]);
                row[x] = v;
                if (v < tail.min) tail.min = v;
                if (v > tail.max) tail.max = v;
            }
        }
    }
    return MergeLanes(minLanes, maxLanes, tail);
}

}  // namespace

// The callback holds tables, width and height by reference, so it is valid only until this call
// returns.
bool FillGradientNoise(NoiseVolume& volume, const NoiseTables& tables, float a, float b, float c, float d, float e) {
    const std::uint32_t width = volume.width;
    const std::uint32_t height = volume.height;
    // perm[x + perm[y + perm[z]]] reaches past the table beyond 4096 cells.
    return FillFractalNoise(volume, a, b, c, d, e, true, 4096,
                            [&](const NoiseOctave& octave, float* out, std::uint32_t k0, std::uint32_t k1) {
                                return GradientSlices(tables, octave, width, height, out, k0, k1);
                            });
}

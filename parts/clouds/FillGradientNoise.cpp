#include <emmintrin.h>
#include <xmmintrin.h>

#include <vector>

#include "parts/clouds/NoiseFill.h"
#include "parts/clouds/NoiseFillShared.h"

namespace {

// How the four lanes of a group of samples map to lattice points along x. The corner data of
// the row are stored per lattice point; a group reads them in the cheapest way its pattern allows.
enum class LanePattern : unsigned char {
    Same,    // all four in one cell (coarse lattices)
    Pairs,   // b, b, b + 1, b + 1
    Step1,   // b .. b + 3
    Step2,   // b, b + 2, b + 4, b + 6 (lattice finer than the samples)
    Gather,  // anything else
};

struct LaneGroup {
    LanePattern pattern;
    int index[4];
};

std::vector<LaneGroup> PlanGroups(const NoiseAxis& axis, std::uint32_t groups) {
    std::vector<LaneGroup> plan(groups);
    for (std::uint32_t g = 0; g < groups; ++g) {
        LaneGroup& lg = plan[g];
        for (int l = 0; l < 4; ++l) lg.index[l] = axis.cell0[g * 4 + l];
        const int b = lg.index[0];
        auto is = [&](int d1, int d2, int d3) {
            return lg.index[1] == b + d1 && lg.index[2] == b + d2 && lg.index[3] == b + d3;
        };
        if (is(0, 0, 0))
            lg.pattern = LanePattern::Same;
        else if (is(0, 1, 1))
            lg.pattern = LanePattern::Pairs;
        else if (is(1, 2, 3))
            lg.pattern = LanePattern::Step1;
        else if (is(2, 4, 6))
            lg.pattern = LanePattern::Step2;
        else
            lg.pattern = LanePattern::Gather;
    }
    return plan;
}

// Lanes for the near (x0) and far (x1 = x0 + 1) lattice points of a group; the row arrays carry
// copies of their first entries past the end, so x0 + 1 needs no wrapping.
template <LanePattern P>
inline void LoadCorners(const float* row, const LaneGroup& g, __m128& near, __m128& far) {
    const int b = g.index[0];
    if constexpr (P == LanePattern::Same) {
        near = _mm_set1_ps(row[b]);
        far = _mm_set1_ps(row[b + 1]);
    } else if constexpr (P == LanePattern::Pairs) {
        const __m128 v = _mm_loadu_ps(row + b);
        near = _mm_unpacklo_ps(v, v);
        far = _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 2, 1, 1));
    } else if constexpr (P == LanePattern::Step1) {
        near = _mm_loadu_ps(row + b);
        far = _mm_loadu_ps(row + b + 1);
    } else if constexpr (P == LanePattern::Step2) {
        const __m128 lo = _mm_loadu_ps(row + b);
        const __m128 hi = _mm_loadu_ps(row + b + 4);
        near = _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0));
        far = _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1));
    } else {
        near = _mm_setr_ps(row[g.index[0]], row[g.index[1]], row[g.index[2]], row[g.index[3]]);
        far = _mm_setr_ps(row[g.index[0] + 1], row[g.index[1] + 1], row[g.index[2] + 1], row[g.index[3] + 1]);
    }
}

inline __m128 Lerp4(__m128 a, __m128 b, __m128 w) { return _mm_add_ps(a, _mm_mul_ps(w, _mm_sub_ps(b, a))); }

// Corner data of one row, per lattice point xi and per (y, z) corner c = 2 * yFar + zFar:
// the gradient's x, and its y and z already multiplied by the row's offsets (both constant
// along the row), so a sample adds gx * px + gy * py + gz * pz in that order.
struct RowCorners {
    int stride = 0;
    std::vector<float> data;  // [c][field][xi], field 0: gx, 1: gy * py, 2: gz * pz
    const float* At(int c, int field) const { return data.data() + (c * 3 + field) * stride; }
    float* At(int c, int field) { return data.data() + (c * 3 + field) * stride; }
};

// The corner data of a group's lanes: per (y, z) corner, gx, gy * py and gz * pz of the near
// and far lattice points.
struct GroupCorners {
    __m128 near[4][3];
    __m128 far[4][3];
};

template <LanePattern P>
inline void LoadGroup(const RowCorners& rc, const LaneGroup& g, GroupCorners& gc) {
    for (int c = 0; c < 4; ++c)
        for (int field = 0; field < 3; ++field) LoadCorners<P>(rc.At(c, field), g, gc.near[c][field], gc.far[c][field]);
}

inline __m128 GroupValue(const GroupCorners& gc, __m128 fx, __m128 fx1, __m128 sx, __m128 sy, __m128 sz) {
    __m128 dNear[4];
    __m128 dFar[4];
    for (int c = 0; c < 4; ++c) {
        dNear[c] = _mm_add_ps(_mm_add_ps(_mm_mul_ps(gc.near[c][0], fx), gc.near[c][1]), gc.near[c][2]);
        dFar[c] = _mm_add_ps(_mm_add_ps(_mm_mul_ps(gc.far[c][0], fx1), gc.far[c][1]), gc.far[c][2]);
    }
    const __m128 n00 = Lerp4(dNear[0], dNear[1], sz);
    const __m128 n01 = Lerp4(dNear[2], dNear[3], sz);
    const __m128 n10 = Lerp4(dFar[0], dFar[1], sz);
    const __m128 n11 = Lerp4(dFar[2], dFar[3], sz);
    const __m128 n0 = Lerp4(n00, n01, sy);
    const __m128 n1 = Lerp4(n10, n11, sy);
    return Lerp4(n0, n1, sx);
}

NoiseRange GradientSlices(const NoiseTables& tables, const NoiseOctave& octave, std::uint32_t width,
                          std::uint32_t height, float* out, std::uint32_t k0, std::uint32_t k1) {
    const int nx = octave.x.lattice;
    const std::uint32_t groups = width / 4;
    const std::vector<LaneGroup> plan = PlanGroups(octave.x, groups);
    RowCorners rc;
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
                for (int from = 0; xi < rc.stride; ++xi) {
                    gx[xi] = gx[from];
                    gy[xi] = gy[from];
                    gz[xi] = gz[from];
                    from = from + 1 == nx ? 0 : from + 1;
                }
            }

            float* row = out + k * plane + y * width;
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
                for (; gi < runEnd; ++gi) {
                    const std::uint32_t x = gi * 4;
                    const __m128 v =
                        GroupValue(gc, _mm_loadu_ps(&octave.x.frac[x]), _mm_loadu_ps(&octave.x.fracLess1[x]),
                                   _mm_loadu_ps(&octave.x.fade[x]), vsy, vsz);
                    _mm_storeu_ps(row + x, v);
                    minLanes = _mm_min_ps(v, minLanes);
                    maxLanes = _mm_max_ps(v, maxLanes);
                }
            }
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

bool FillGradientNoise(NoiseVolume& volume, const NoiseTables& tables, float a, float b, float c, float d, float e) {
    const std::uint32_t width = volume.width;
    const std::uint32_t height = volume.height;
    // perm[x + perm[y + perm[z]]] reaches past the table beyond 4096 cells.
    return FillFractalNoise(volume, a, b, c, d, e, true, 4096,
                            [&](const NoiseOctave& octave, float* out, std::uint32_t k0, std::uint32_t k1) {
                                return GradientSlices(tables, octave, width, height, out, k0, k1);
                            });
}

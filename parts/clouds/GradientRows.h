#pragma once
// The gradient fill's row kernel pieces: how a row's sample groups map onto the lattice, the
// corner data of a row and the value of a group of four samples. Internal to the clouds; shared
// by the plain fill and the wider one for processors that have it, which must compute every
// lane with the same operations in the same order.
#include <emmintrin.h>
#include <xmmintrin.h>

#include <cstdint>
#include <vector>

#include "parts/clouds/NoiseFillShared.h"

// A named namespace (not an unnamed one) so that the row kernels can be passed between files;
// its inline functions carry no target of their own, so any copy the linker keeps is baseline code.
namespace cloudrows {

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

inline std::vector<LaneGroup> PlanGroups(const NoiseAxis& axis, std::uint32_t groups) {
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

// Fills one row of samples from its corner data and widens the running lane ranges; groups
// holds width / 4 planned groups of four samples.
using GradientRowFn = void (*)(const RowCorners& rc, const LaneGroup* plan, std::uint32_t groups, const NoiseAxis& x,
                               float sy, float sz, float* row, __m128& minLanes, __m128& maxLanes);

}  // namespace cloudrows

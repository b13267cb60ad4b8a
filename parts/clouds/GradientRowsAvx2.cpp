// Eight samples at a time where the processor has AVX2: two groups of four side by side, every
// lane through the same single-precision operations as the four-wide kernel, so the values are
// the same bit for bit. Nothing here may be contracted into fused multiply-adds (the build
// compiles with -ffp-contract=off, and the target below does not include FMA).
#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include <algorithm>
#include <atomic>

#include "parts/clouds/NoiseWide.h"

#define LUMARE_AVX2 __attribute__((target("avx2")))

using namespace cloudrows;

namespace {

std::atomic<bool> wideAllowed{true};

struct WideCorners {
    __m256 near[4][3];
    __m256 far[4][3];
};

inline void LoadAny(const RowCorners& rc, const LaneGroup& g, GroupCorners& gc) {
    switch (g.pattern) {
        case LanePattern::Same: LoadGroup<LanePattern::Same>(rc, g, gc); break;
        case LanePattern::Pairs: LoadGroup<LanePattern::Pairs>(rc, g, gc); break;
        case LanePattern::Step1: LoadGroup<LanePattern::Step1>(rc, g, gc); break;
        case LanePattern::Step2: LoadGroup<LanePattern::Step2>(rc, g, gc); break;
        default: LoadGroup<LanePattern::Gather>(rc, g, gc); break;
    }
}

LUMARE_AVX2 inline __m256 Lerp8(__m256 a, __m256 b, __m256 w) {
    return _mm256_add_ps(a, _mm256_mul_ps(w, _mm256_sub_ps(b, a)));
}

// GroupValue, eight lanes wide.
LUMARE_AVX2 inline __m256 WideValue(const WideCorners& wc, __m256 fx, __m256 fx1, __m256 sx, __m256 sy, __m256 sz) {
    __m256 dNear[4];
    __m256 dFar[4];
    for (int c = 0; c < 4; ++c) {
        dNear[c] = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(wc.near[c][0], fx), wc.near[c][1]), wc.near[c][2]);
        dFar[c] = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(wc.far[c][0], fx1), wc.far[c][1]), wc.far[c][2]);
    }
    const __m256 n00 = Lerp8(dNear[0], dNear[1], sz);
    const __m256 n01 = Lerp8(dNear[2], dNear[3], sz);
    const __m256 n10 = Lerp8(dFar[0], dFar[1], sz);
    const __m256 n11 = Lerp8(dFar[2], dFar[3], sz);
    const __m256 n0 = Lerp8(n00, n01, sy);
    const __m256 n1 = Lerp8(n10, n11, sy);
    return Lerp8(n0, n1, sx);
}

LUMARE_AVX2 void GradientRowAvx2(const RowCorners& rc, const LaneGroup* plan, std::uint32_t groups,
                                 const NoiseAxis& xAxis, float sy, float sz, float* row, __m128& minLanes,
                                 __m128& maxLanes) {
    const __m256 vsy = _mm256_set1_ps(sy);
    const __m256 vsz = _mm256_set1_ps(sz);
    __m256 wideMin = _mm256_set_m128(minLanes, minLanes);
    __m256 wideMax = _mm256_set_m128(maxLanes, maxLanes);
    WideCorners wc;
    GroupCorners low, high;
    int sameCell = -1;  // the cell whose corners wc holds broadcast, if any
    std::uint32_t gi = 0;
    for (; gi + 2 <= groups; gi += 2) {
        const LaneGroup& g0 = plan[gi];
        const LaneGroup& g1 = plan[gi + 1];
        if (g0.pattern == LanePattern::Same && g1.pattern == LanePattern::Same && g0.index[0] == g1.index[0]) {
            // Both groups in one cell (coarse lattices): the corners of a run are loaded once.
            const int b = g0.index[0];
            if (b != sameCell) {
                for (int c = 0; c < 4; ++c)
                    for (int field = 0; field < 3; ++field) {
                        const float* r = rc.At(c, field);
                        wc.near[c][field] = _mm256_set1_ps(r[b]);
                        wc.far[c][field] = _mm256_set1_ps(r[b + 1]);
                    }
                sameCell = b;
            }
        } else if (const int b = g0.index[0], span = std::max(g0.index[3], g1.index[3]) - b;
                   span >= 0 && span < 8 && g1.index[0] >= b && g0.pattern != LanePattern::Gather &&
                   g1.pattern != LanePattern::Gather) {
            // All eight lanes within eight lattice points from the first (a cell per group,
            // pairs, steps of one): one load per field and a lane permutation.
            const __m256i lanes = _mm256_setr_epi32(g0.index[0] - b, g0.index[1] - b, g0.index[2] - b, g0.index[3] - b,
                                                    g1.index[0] - b, g1.index[1] - b, g1.index[2] - b, g1.index[3] - b);
            for (int c = 0; c < 4; ++c)
                for (int field = 0; field < 3; ++field) {
                    const float* r = rc.At(c, field) + b;
                    wc.near[c][field] = _mm256_permutevar8x32_ps(_mm256_loadu_ps(r), lanes);
                    wc.far[c][field] = _mm256_permutevar8x32_ps(_mm256_loadu_ps(r + 1), lanes);
                }
            sameCell = -1;
        } else if (g0.pattern == LanePattern::Step2 && g1.pattern == LanePattern::Step2 &&
                   g1.index[0] == g0.index[0] + 8) {
            // Lattices finer than the samples: the even points of sixteen are the near corners,
            // the odd ones the far.
            const int b = g0.index[0];
            for (int c = 0; c < 4; ++c)
                for (int field = 0; field < 3; ++field) {
                    const float* r = rc.At(c, field) + b;
                    const __m256 lo = _mm256_loadu_ps(r);
                    const __m256 hi = _mm256_loadu_ps(r + 8);
                    wc.near[c][field] = _mm256_castpd_ps(_mm256_permute4x64_pd(
                        _mm256_castps_pd(_mm256_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0))), _MM_SHUFFLE(3, 1, 2, 0)));
                    wc.far[c][field] = _mm256_castpd_ps(_mm256_permute4x64_pd(
                        _mm256_castps_pd(_mm256_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1))), _MM_SHUFFLE(3, 1, 2, 0)));
                }
            sameCell = -1;
        } else {
            LoadAny(rc, g0, low);
            LoadAny(rc, g1, high);
            for (int c = 0; c < 4; ++c)
                for (int field = 0; field < 3; ++field) {
                    wc.near[c][field] = _mm256_set_m128(high.near[c][field], low.near[c][field]);
                    wc.far[c][field] = _mm256_set_m128(high.far[c][field], low.far[c][field]);
                }
            sameCell = -1;
        }
        const std::uint32_t x = gi * 4;
        const __m256 v = WideValue(wc, _mm256_loadu_ps(&xAxis.frac[x]), _mm256_loadu_ps(&xAxis.fracLess1[x]),
                                   _mm256_loadu_ps(&xAxis.fade[x]), vsy, vsz);
        _mm256_storeu_ps(row + x, v);
        wideMin = _mm256_min_ps(v, wideMin);
        wideMax = _mm256_max_ps(v, wideMax);
    }
    minLanes = _mm_min_ps(_mm256_castps256_ps128(wideMin), _mm256_extractf128_ps(wideMin, 1));
    maxLanes = _mm_max_ps(_mm256_castps256_ps128(wideMax), _mm256_extractf128_ps(wideMax, 1));
    if (gi < groups) {
        const std::uint32_t x = gi * 4;
        LoadAny(rc, plan[gi], low);
        const __m128 v = GroupValue(low, _mm_loadu_ps(&xAxis.frac[x]), _mm_loadu_ps(&xAxis.fracLess1[x]),
                                    _mm_loadu_ps(&xAxis.fade[x]), _mm_set1_ps(sy), _mm_set1_ps(sz));
        _mm_storeu_ps(row + x, v);
        minLanes = _mm_min_ps(v, minLanes);
        maxLanes = _mm_max_ps(v, maxLanes);
    }
}

bool HasAvx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

}  // namespace

GradientRowFn WideGradientRow() {
    static const bool avx2 = HasAvx2();
    return avx2 && wideAllowed ? GradientRowAvx2 : nullptr;
}

bool SetNoiseWideVectors(bool allowed) {
    wideAllowed = allowed;
    return WideGradientRow() != nullptr;
}

#endif

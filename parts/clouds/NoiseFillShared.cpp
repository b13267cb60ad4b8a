#include "parts/clouds/NoiseFillShared.h"

#include <emmintrin.h>
#if defined(__linux__)
#include <sched.h>
#endif

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>
#include <system_error>
#include <thread>

#include "3deng_dx8/FatalError.h"
#include "parts/clouds/NoiseFill.h"

namespace {

std::atomic<unsigned> g_threadCount{0};

// Enough pieces that a thread slowed down by a shared core leaves its share to the others, few
// enough that each piece stays long next to starting it.
constexpr std::uint32_t kPiecesPerThread = 4;

// The processors this process may run on (taskset, cgroups' cpusets), not the machine's: more
// threads than that only queue for the same cores.
unsigned UsableProcessors() {
#if defined(__linux__)
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) return static_cast<unsigned>(CPU_COUNT(&allowed));
#endif
    return std::thread::hardware_concurrency();
}

// A lattice size from the octave's frequency; at least one cell so that wrapping is defined.
int LatticeCells(float cells) {
    if (!(cells >= 1.0f)) return 1;
    if (cells > 1048576.0f) return 1048576;
    return static_cast<int>(cells);
}

// Minimum and maximum searches keep the first value that is strictly smaller (larger), as one
// search in order does; lanes and ranges are merged the same way. Only the sign of a zero result
// can depend on the split, and ExactMin deals with that.
NoiseRange RangeOf(const float* values, std::uint32_t begin, std::uint32_t end) {
    __m128 minLanes = _mm_set1_ps(10.0f);
    __m128 maxLanes = _mm_set1_ps(-INFINITY);
    std::uint32_t i = begin;
    for (; i + 4 <= end; i += 4) {
        const __m128 v = _mm_loadu_ps(values + i);
        minLanes = _mm_min_ps(v, minLanes);
        maxLanes = _mm_max_ps(v, maxLanes);
    }
    NoiseRange tail;
    for (; i < end; ++i) {
        if (values[i] < tail.min) tail.min = values[i];
        if (values[i] > tail.max) tail.max = values[i];
    }
    return MergeLanes(minLanes, maxLanes, tail);
}

// The smallest value of the whole array exactly as one search in order finds it: a zero result
// is searched again in order, since its sign depends on which zero came first.
float ExactMin(const float* values, std::uint32_t count, const std::vector<NoiseRange>& parts) {
    float m = 10.0f;
    for (const NoiseRange& r : parts)
        if (r.min < m) m = r.min;
    if (m != 0.0f) return m;
    float first = 10.0f;
    for (std::uint32_t i = 0; i < count; ++i)
        if (values[i] < first) first = values[i];
    return first;
}

// NormalizeRange's maximum: the largest of v - min, the search starting at min. Subtraction
// rounds monotonically, so the largest v - min is the largest v minus min.
float ShiftedMax(const std::vector<NoiseRange>& parts, float min) {
    float largest = -INFINITY;
    for (const NoiseRange& r : parts)
        if (r.max > largest) largest = r.max;
    const float shifted = largest - min;
    return shifted > min ? shifted : min;
}

// Subtracts min, scales unless max is 0 (the values are then all zero, and NoiseVolume's
// NormalizeRange leaves them so), folds if asked, and adds amplitude times the result to `out`,
// or stores it when `accumulate` is off.
void NormalizeInto(const float* in, float* out, std::uint32_t count, float min, float max, bool fold, bool accumulate,
                   float amplitude) {
    const bool scaled = max != 0.0f;
    const float scale = scaled ? 1.0f / max : 1.0f;
    RunNoiseRangesFor(count, [&](std::uint32_t begin, std::uint32_t end) {
        const __m128 vMin = _mm_set1_ps(min);
        const __m128 vScale = _mm_set1_ps(scale);
        const __m128 vAmp = _mm_set1_ps(amplitude);
        const __m128 half = _mm_set1_ps(0.5f);
        const __m128 two = _mm_set1_ps(2.0f);
        const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
        std::uint32_t j = begin;
        for (; j + 4 <= end; j += 4) {
            __m128 v = _mm_sub_ps(_mm_loadu_ps(in + j), vMin);
            if (scaled) v = _mm_mul_ps(v, vScale);
            if (fold) v = _mm_mul_ps(_mm_and_ps(_mm_sub_ps(v, half), absMask), two);
            if (accumulate) v = _mm_add_ps(_mm_loadu_ps(out + j), _mm_mul_ps(vAmp, v));
            _mm_storeu_ps(out + j, v);
        }
        for (; j < end; ++j) {
            float v = in[j] - min;
            if (scaled) v = v * scale;
            if (fold) v = std::fabs(v - 0.5f) * 2.0f;
            out[j] = accumulate ? out[j] + amplitude * v : v;
        }
        return NoiseRange{};
    });
}

// The slices [0, depth) in pieces for the threads, cut where the z cell changes when there are
// cells enough (the value kernel makes its rows once per cell and piece), else evenly.
std::vector<std::uint32_t> SlicePieces(const NoiseAxis& z, std::uint32_t depth) {
    const std::uint32_t wanted = NoiseThreadCount() * kPiecesPerThread;
    std::vector<std::uint32_t> cellStarts{0};
    for (std::uint32_t k = 1; k < depth; ++k)
        if (z.cell[k] != z.cell[k - 1]) cellStarts.push_back(k);
    const auto cells = static_cast<std::uint32_t>(cellStarts.size());
    const std::uint32_t pieces = std::min(wanted, depth);
    std::vector<std::uint32_t> bounds;
    if (cells >= pieces) {
        for (std::uint32_t p = 0; p < pieces; ++p) bounds.push_back(cellStarts[std::uint64_t{cells} * p / pieces]);
    } else {
        for (std::uint32_t p = 0; p < pieces; ++p)
            bounds.push_back(static_cast<std::uint32_t>(std::uint64_t{depth} * p / pieces));
    }
    bounds.push_back(depth);
    return bounds;
}

}  // namespace

void SetNoiseThreadCount(unsigned count) { g_threadCount = count; }

unsigned NoiseThreadCount() {
    unsigned n = g_threadCount;
    if (n == 0) n = UsableProcessors();
    if (n == 0) n = 1;
    return n > 64 ? 64 : n;
}

NoiseRange MergeLanes(__m128 minLanes, __m128 maxLanes, NoiseRange tail) {
    alignas(16) float mins[4];
    alignas(16) float maxs[4];
    _mm_store_ps(mins, minLanes);
    _mm_store_ps(maxs, maxLanes);
    NoiseRange r;
    for (int l = 0; l < 4; ++l) {
        if (mins[l] < r.min) r.min = mins[l];
        if (maxs[l] > r.max) r.max = maxs[l];
    }
    if (tail.min < r.min) r.min = tail.min;
    if (tail.max > r.max) r.max = tail.max;
    return r;
}

std::vector<NoiseRange> RunNoiseRangesFor(std::uint32_t count,
                                          const std::function<NoiseRange(std::uint32_t, std::uint32_t)>& fn,
                                          std::uint32_t grain) {
    const std::uint32_t units = (count + grain - 1) / grain;
    std::uint32_t pieces = NoiseThreadCount() * kPiecesPerThread;
    if (pieces > units) pieces = units;
    if (pieces == 0) pieces = 1;
    std::vector<std::uint32_t> bounds(pieces + 1);
    for (std::uint32_t p = 0; p <= pieces; ++p) {
        const std::uint64_t b = std::uint64_t{units} * p / pieces * grain;
        bounds[p] = static_cast<std::uint32_t>(b < count ? b : count);
    }
    return RunNoisePieces(bounds, fn);
}

std::vector<NoiseRange> RunNoisePieces(const std::vector<std::uint32_t>& bounds,
                                       const std::function<NoiseRange(std::uint32_t, std::uint32_t)>& fn) {
    const std::uint32_t pieces = bounds.size() < 2 ? 0 : static_cast<std::uint32_t>(bounds.size() - 1);
    std::vector<NoiseRange> results(pieces);
    std::uint32_t threads = NoiseThreadCount();
    if (threads > pieces) threads = pieces;
    // Pieces are taken in turn rather than dealt out beforehand: a thread that shares its core
    // (with the window thread during start-up, or with another program) then holds nobody up.
    std::atomic<std::uint32_t> next{0};
    std::atomic<bool> failed{false};
    auto run = [&] {
        for (std::uint32_t p = next++; p < pieces; p = next++) {
            try {
                results[p] = fn(bounds[p], bounds[p + 1]);
            } catch (...) {
                failed = true;
            }
        }
    };
    std::vector<std::thread> workers;
    workers.reserve(threads);
    for (std::uint32_t t = 1; t < threads; ++t) {
        try {
            workers.emplace_back(run);
        } catch (const std::system_error&) {
            break;  // no more threads to be had: the ones running take the rest
        }
    }
    run();
    for (std::thread& w : workers) w.join();
    if (failed) throw std::bad_alloc();
    return results;
}

void NoiseAxis::Build(std::uint32_t samples, int latticeSize) {
    lattice = latticeSize;
    cell.resize(samples);
    cell0.resize(samples);
    frac.resize(samples);
    fracLess1.resize(samples);
    fade.resize(samples);
    const float step = 1.0f / static_cast<float>(samples);
    const float size = static_cast<float>(latticeSize);
    float coordinate = 0.0f;
    for (std::uint32_t i = 0; i < samples; ++i) {
        const float p = coordinate * size;
        const int c = static_cast<int>(p);
        cell[i] = c;
        cell0[i] = WrapLattice(c, latticeSize);
        frac[i] = p - static_cast<float>(c);
        fracLess1[i] = frac[i] - 1.0f;
        fade[i] = NoiseFade(frac[i]);
        coordinate += step;
    }
}

bool FillFractalNoise(NoiseVolume& volume, float a, float b, float c, float d, float e, bool fold, int maxLattice,
                      const NoiseOctaveKernel& kernel) {
    const std::uint32_t count = volume.count;
    if (count == 0) return true;
    try {
        NoiseVolume temp;
        if (!temp.Init(volume.width, volume.height, volume.depth)) return false;
        const std::uint32_t w = volume.width;
        const std::uint32_t h = volume.height;
        int xMul = 1;
        int yMul = 1;
        if (w / h > h / w)
            xMul = static_cast<int>(w / h);
        else
            yMul = static_cast<int>(h / w);

        float* out = volume.values.get();
        float* t = temp.values.get();
        RunNoiseRangesFor(count, [&](std::uint32_t begin, std::uint32_t end) {
            for (std::uint32_t i = begin; i < end; ++i) out[i] = 0.0f;
            return NoiseRange{};
        });

        float f = std::pow(2.0f, a);
        const float octaves = std::log2(std::pow(2.0f, b) / std::pow(2.0f, a)) / std::log2(c) + 1.0f;
        // A factor c of 1 or less would never reach the last frequency.
        if (!(octaves <= 64.0f)) FatalError("octaves <= 64", "clouds");
        NoiseOctave octave;
        for (int i = 0; static_cast<float>(i) < octaves; ++i) {
            const float amplitude = std::pow(c, -(static_cast<float>(i) * d));
            octave.x.Build(w, LatticeCells(static_cast<float>(xMul) * f));
            octave.y.Build(h, LatticeCells(static_cast<float>(yMul) * f));
            octave.z.Build(volume.depth, LatticeCells(f * e));
            if (octave.x.lattice > maxLattice || octave.y.lattice > maxLattice || octave.z.lattice > maxLattice)
                FatalError("lattice <= maxLattice", "clouds");

            const std::vector<NoiseRange> ranges =
                RunNoisePieces(SlicePieces(octave.z, volume.depth),
                               [&](std::uint32_t k0, std::uint32_t k1) { return kernel(octave, t, k0, k1); });
            const float min = ExactMin(t, count, ranges);
            NormalizeInto(t, out, count, min, ShiftedMax(ranges, min), fold, true, amplitude);
            f = f * c;
        }

        const std::vector<NoiseRange> ranges =
            RunNoiseRangesFor(count, [&](std::uint32_t begin, std::uint32_t end) { return RangeOf(out, begin, end); });
        const float min = ExactMin(out, count, ranges);
        NormalizeInto(out, out, count, min, ShiftedMax(ranges, min), false, false, 0.0f);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

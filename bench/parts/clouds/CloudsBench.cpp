// The cloud generator: each fill fast against the plain reference, our gradient noise against
// libnoise and stb_perlin per octave and per sample, the whole pipeline, and its peak memory.
// Run: build/bench/parts/clouds/bench_parts_clouds  (a summary with the ratios follows the table)
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#define STB_PERLIN_IMPLEMENTATION
#include <libnoise/noise.h>
#include <stb/stb_perlin.h>

#include "3deng_dx8/3dengine/GraphicsContext.h"
#include "bench/support/BenchmarkMain.h"
#include "3deng_dx8/math/Random.h"
#include "3deng_dx8/textureman/TextureManager.h"
#include "parts/clouds/NoiseFill.h"
#if defined(__x86_64__) || defined(__i386__)
#include "parts/clouds/NoiseWide.h"
#endif
#include "parts/clouds/NoiseFrames.h"
#include "platform/d3d8/d3d8devices.h"
#include "platform/d3d8/record/RecordConfig.h"
#include "tests/parts/clouds/ReferenceNoise.h"

namespace {

// Times the cloud fills, two peer noise libraries and the texture pipeline, then sets the results
// against each other. The fills and the peers write into one shared volume of 128 x 128 x 200
// samples, so their times divide by the same count. The main function measures memory first, then
// runs the benchmarks through a reporter that keeps seconds per run under a shortened name. The
// summary looks those names up, so renaming a benchmark or changing its arguments breaks the
// lookup. Thread count and vector width outlive a benchmark, so those that change them put them
// back.
constexpr std::uint32_t kW = 128, kH = 128;
constexpr std::uint16_t kD = 200;
// 3,276,800 samples. The leading double makes the whole product floating point, which keeps the
// later rate and nanosecond divisions from truncating.
constexpr double kSamples = double{kW} * kH * kD;

// Built on the first call and kept until exit. Seeding with 1 just before construction gives the
// same tables in every process, whichever benchmark asks first, and fast and reference fills read
// the same ones.
const NoiseTables& Tables() {
    static const std::unique_ptr<NoiseTables> tables = [] {
        SetRandState(1);
        return std::make_unique<NoiseTables>();
    }();
    return *tables;
}

NoiseVolume& Volume() {
    static NoiseVolume v;
    // Only the first call allocates. Later calls hand back the same buffer with whatever the
    // previous benchmark left in it, so a benchmark must write the samples and not rely on their
    // old content.
    if (!v.values) v.Init(kW, kH, kD);
    return v;
}

// Time per sample and octave.
void PerSample(benchmark::State& state, double octaves) {
    // The rate multiplies by the iteration count and divides by the time; kInvert then turns it
    // into seconds per item. With 2 octaves an iteration covers 6,553,600 items, so one of 65.536
    // ms is shown as 10 ns.
    state.counters["per_sample_octave"] = benchmark::Counter(
        kSamples * octaves, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Arguments: 1 = fast, 0 = reference; thread count for the fast fill (0: one per core).
void BM_ValueFill(benchmark::State& state) {
    // Also set for the reference runs, where the second argument is just 0.
    SetNoiseThreadCount(static_cast<unsigned>(state.range(1)));
    for (auto _ : state) {
        if (state.range(0))
            FillValueNoise(Volume(), 2.0f, 3.0f, 2.0f, 0.85f, 1.0f);
        else
            ReferenceFillValueNoise(Volume(), 2.0f, 3.0f, 2.0f, 0.85f, 1.0f);
        // Makes the stored result count as used, so the compiler cannot drop the fill as dead
        // work.
        benchmark::DoNotOptimize(Volume().values[0]);
    }
    // Back to one thread per core, or a single-threaded run would slow the benchmarks after it.
    SetNoiseThreadCount(0);
    // Two octaves because the fill runs from exponent 2 to exponent 3 inclusive. Change this
    // number together with the fill's arguments.
    PerSample(state, 2);
}
// Three runs: fast on all cores, fast on one thread, reference. They end up as BM_ValueFill/1/0,
// /1/1 and /0/0, the keys the summary asks for.
BENCHMARK(BM_ValueFill)
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({0, 0})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->UseRealTime();

// Same argument scheme as the value fill, but both variants also read the shared tables.
void BM_GradientFill(benchmark::State& state) {
    SetNoiseThreadCount(static_cast<unsigned>(state.range(1)));
    for (auto _ : state) {
        if (state.range(0))
            FillGradientNoise(Volume(), Tables(), 2.0f, 8.0f, 2.0f, 0.7f, 1.0f);
        else
            ReferenceFillGradientNoise(Volume(), Tables(), 2.0f, 8.0f, 2.0f, 0.7f, 1.0f);
        benchmark::DoNotOptimize(Volume().values[0]);
    }
    SetNoiseThreadCount(0);
    // Exponents 2 through 8 inclusive make seven octaves.
    PerSample(state, 7);
}
BENCHMARK(BM_GradientFill)
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({0, 0})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->UseRealTime();

// The gradient fill on one thread with the processor's wider vectors forbidden: the four-wide
// kernel the eight-wide one is measured against.
void BM_GradientFillFourWide(benchmark::State& state) {
#if defined(__x86_64__) || defined(__i386__)
    // One thread and the same fill arguments as BM_GradientFill/1/1, so the summary's ratio
    // between the two shows the kernel width alone.
    SetNoiseThreadCount(1);
    SetNoiseWideVectors(false);
    for (auto _ : state) {
        FillGradientNoise(Volume(), Tables(), 2.0f, 8.0f, 2.0f, 0.7f, 1.0f);
        benchmark::DoNotOptimize(Volume().values[0]);
    }
    // The switch outlasts this function; left off, every later gradient run would stay four-wide.
    SetNoiseWideVectors(true);
    SetNoiseThreadCount(0);
    PerSample(state, 7);
#else
    // The benchmark stays registered on other processors and reports itself as skipped there.
    state.SkipWithError("x86 only");
#endif
}
BENCHMARK(BM_GradientFillFourWide)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

// One octave of our gradient fill (normalised and folded, as in the show) on a lattice of
// range(0) cells per axis; range(1) threads.
void BM_OurGradientOctave(benchmark::State& state) {
    SetNoiseThreadCount(static_cast<unsigned>(state.range(1)));
    // The fill takes its octave range as powers of two: 32 cells give 5.0, and using 5.0 as both
    // first and last octave leaves exactly one.
    const float a = std::log2(static_cast<float>(state.range(0)));
    for (auto _ : state) {
        FillGradientNoise(Volume(), Tables(), a, a, 2.0f, 0.7f, 1.0f);
        benchmark::DoNotOptimize(Volume().values[0]);
    }
    SetNoiseThreadCount(0);
    PerSample(state, 1);
}
// Six runs, each lattice on one thread and on all cores. With 4 cells, 32 neighbouring samples
// along x share a cell; with 256 there are more cells than the 128 samples, so each step along x
// lands in another cell.
BENCHMARK(BM_OurGradientOctave)
    ->ArgsProduct({{4, 32, 256}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5)
    ->UseRealTime();

// The peers over the same samples: u, v, w in [0, 1) scaled to a 32-cell lattice, one octave
// (range(0) == 1) or seven octaves doubling the frequency, each result stored in the volume.
void BM_StbPerlin(benchmark::State& state) {
    const int octaves = static_cast<int>(state.range(0));
    float* out = Volume().values.get();
    for (auto _ : state) {
        std::uint32_t i = 0;
        for (std::uint32_t k = 0; k < kD; ++k)
            for (std::uint32_t y = 0; y < kH; ++y)
                for (std::uint32_t x = 0; x < kW; ++x, ++i) {
                    // The float factor comes first, so no integer division occurs: x = 1 gives
                    // 0.25 and x = 127 gives 31.75. The coordinate stays below 32, the wrap size
                    // passed on the next line.
                    const float u = 32.0f * x / kW, v = 32.0f * y / kH, w = 32.0f * k / kD;
                    // The wrap arguments of the single-octave call must be powers of two. The
                    // fractal call takes none; its 2.0 and 0.5 are the frequency factor and the
                    // gain from one octave to the next.
                    out[i] = octaves == 1 ? stb_perlin_noise3(u, v, w, 32, 32, 32)
                                          : stb_perlin_fbm_noise3(u, v, w, 2.0f, 0.5f, octaves);
                }
        benchmark::DoNotOptimize(out[0]);
    }
    PerSample(state, octaves);
}
BENCHMARK(BM_StbPerlin)->Arg(1)->Arg(7)->Unit(benchmark::kMillisecond)->MinTime(0.5)->UseRealTime();

// The module is configured once outside the timed loop. It is evaluated point by point in double
// precision, and the result is narrowed to float to fit the shared volume.
void BM_LibnoisePerlin(benchmark::State& state) {
    const int octaves = static_cast<int>(state.range(0));
    noise::module::Perlin perlin;
    perlin.SetOctaveCount(octaves);
    // A frequency of 1 keeps one lattice cell per unit, so the factor 32 in the coordinates alone
    // gives the 32 cells that stb_perlin gets as well.
    perlin.SetFrequency(1.0);
    perlin.SetLacunarity(2.0);
    perlin.SetNoiseQuality(noise::QUALITY_BEST);  // the quintic fade, as ours
    float* out = Volume().values.get();
    for (auto _ : state) {
        // Runs x fastest, then y, then k, so the volume is written strictly in sequence.
        std::uint32_t i = 0;
        for (std::uint32_t k = 0; k < kD; ++k)
            for (std::uint32_t y = 0; y < kH; ++y)
                for (std::uint32_t x = 0; x < kW; ++x, ++i)
                    out[i] = static_cast<float>(perlin.GetValue(32.0 * x / kW, 32.0 * y / kH, 32.0 * k / kD));
        benchmark::DoNotOptimize(out[0]);
    }
    PerSample(state, octaves);
}
// The arguments 1 and 7 are octave counts, and also the endings of the names the summary reads.
BENCHMARK(BM_LibnoisePerlin)->Arg(1)->Arg(7)->Unit(benchmark::kMillisecond)->MinTime(0.5)->UseRealTime();

void BM_CloudFrameStack(benchmark::State& state) {
    for (auto _ : state) {
        // Reseeded in every iteration, so each one starts from the same random state and does the
        // same work.
        SetRandState(1);
        // Created inside the loop, so allocating and freeing the stack is part of the time. No
        // device is involved, which sets this apart from BM_BuildNoiseFrames.
        FrameStack frames;
        std::string error;
        if (!BuildNoiseFrameStack(frames, error)) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(frames.pixels[0]);
    }
}
BENCHMARK(BM_CloudFrameStack)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

// A recording device as a null device (no call log) inside a context with its texture manager.
struct RecordContext {
    IDirect3D8* d3d = nullptr;
    std::unique_ptr<GraphicsContext> context = std::make_unique<GraphicsContext>();

    RecordContext() {
        // The reset goes first so that it cannot undo the logging switch below. With logging off,
        // the call log adds neither time nor memory to the figures.
        ResetRecordConfig();
        RecordConfig().logging = false;
        d3d = Direct3DCreate8ByName("record", D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS pp{};
        pp.BackBufferWidth = 64;
        pp.BackBufferHeight = 64;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.BackBufferCount = 1;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.Windowed = TRUE;
        IDirect3DDevice8* device = nullptr;
        // If either creation fails, the context is left without a texture manager, and that is
        // what Ready() tests.
        if (d3d != nullptr && d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp,
                                                &device) == D3D_OK) {
            context->Attach(device, 0);
            context->CreateTextureManager();
        }
    }
    ~RecordContext() {
        // The context must go before the interface its device came from. Left to the member
        // destructor, it would be destroyed only after the Release below.
        context.reset();
        if (d3d != nullptr) d3d->Release();
    }
    bool Ready() const { return context->GetTextureManager() != nullptr; }
};

// Undoes one BuildNoiseFrames: releases each texture, frees the array that held them, and replaces
// the global set with a fresh one so no released pointer stays behind. Call it while the device
// still exists.
void ReleaseNoiseFrames() {
    for (std::uint32_t i = 0; i < NoiseFrames.count; ++i) NoiseFrames.textures[i]->Release();
    delete[] NoiseFrames.textures;
    NoiseFrames = NoiseFrameSet{};
}

// The whole start-up work of the clouds, the 200 textures included.
void BM_BuildNoiseFrames(benchmark::State& state) {
    // One device serves all iterations, so creating it is not timed.
    RecordContext device;
    if (!device.Ready()) {
        state.SkipWithError("no recording device");
        return;
    }
    for (auto _ : state) {
        SetRandState(1);
        std::string error;
        // The return value is the number of textures, one for each of the 200 slices; any other
        // count is treated as failure.
        if (BuildNoiseFrames(device.context.get(), error) != 200) state.SkipWithError(error.c_str());
        // Releasing is kept out of the time but has to happen in every iteration, since the next
        // build fills the same global set again.
        state.PauseTiming();
        ReleaseNoiseFrames();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuildNoiseFrames)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// Finds the line that starts with the key and reads the number after it: for "VmRSS:    5120 kB"
// it returns 5120, as atol skips the blanks and stops at the unit. Returns -1 when the file or the
// key is absent.
long StatusKiB(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::strlen(key));
    return -1;
}

// Peak resident memory added by one run of the pipeline, textures included (Linux: the peak is
// reset first). The recording device keeps the textures in ordinary memory, as a driver would.
void ReportPeakMemory() {
    RecordContext device;
    { std::ofstream("/proc/self/clear_refs") << "5"; }
    // Read once the device exists, so the device's own memory belongs to the baseline and not to
    // the pipeline.
    const long before = StatusKiB("VmRSS:");
    SetRandState(1);
    std::string error;
    if (BuildNoiseFrames(device.context.get(), error) != 200)
        std::printf("BuildNoiseFrames failed: %s\n", error.c_str());
    // Both readings must come before the release below; otherwise the last one would no longer
    // show what the textures hold.
    const long peak = StatusKiB("VmHWM:");
    const long after = StatusKiB("VmRSS:");
    ReleaseNoiseFrames();
    // The status values are in KiB, so 1024 turns them into MiB. One volume is 3,276,800 floats of
    // 4 bytes, which is 12.5 MiB.
    std::printf(
        "Pipeline peak memory: %.1f MiB above the %.1f MiB before it; %.1f MiB stay for the textures "
        "(one volume is %.1f MiB)\n",
        (peak - before) / 1024.0, before / 1024.0, (after - before) / 1024.0, kSamples * 4 / 1048576.0);
}

// Collects every run's time so the summary can set them against each other.
class CollectingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // The base class still prints the usual table; recording is added on top.
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            // The adjusted time is per iteration in the run's own unit, and the multiplier is
            // units per second: 12.5 ms / 1000 = 0.0125 s.
            const double seconds = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
            std::string name = r.benchmark_name();
            // Cuts the name at the first setting the library appends:
            // "BM_ValueFill/1/0/min_time:1.000/real_time" becomes "BM_ValueFill/1/0". The second
            // suffix serves benchmarks without a minimum time.
            for (const char* suffix : {"/min_time:", "/real_time"}) {
                const std::size_t at = name.find(suffix);
                if (at != std::string::npos) name.erase(at);
            }
            times[name] = seconds;
            cpu[name] = r.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
        }
    }
    std::map<std::string, double> times;
    // Work done by other threads is missing from it, so the summary takes processor time from
    // single-threaded runs only.
    std::map<std::string, double> cpu;  // the calling thread's processor time
};

}  // namespace

int main(int argc, char** argv) {
    const bench::CommandLine line(
        {"bench_parts_clouds",
         "  The cloud generator: each fill against the plain reference, our gradient noise against\n"
         "  libnoise and stb_perlin, the whole pipeline and its peak memory; a summary follows.\n",
         "",
         {},
         true},
        argc, argv);
    // A set exit status means the command line already settled the outcome, so nothing is
    // measured.
    if (line.Args().Exit()) return *line.Args().Exit();
    if (!bench::StartBenchmark(line)) return lumare::cli::kUsageStatus;
    // Runs before any benchmark has allocated the shared volume. Memory that earlier runs had left
    // resident could be reused by the pipeline and hide part of its growth.
    ReportPeakMemory();
    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto& t = reporter.times;
    auto& cpu = reporter.cpu;
    // Tests with count because operator[] would insert a zero for a missing name. A filter on the
    // command line can leave benchmarks out, and their summary lines are then skipped.
    auto has = [&](const char* n) { return t.count(n) != 0; };
    // Seconds per iteration to nanoseconds per sample and octave: 0.032768 s over one octave is 10
    // ns.
    auto ns = [&](double seconds, double octaves) { return seconds / (kSamples * octaves) * 1e9; };
    std::printf(
        "\nSummary. Wall time, except where processor time is named: on a busy machine the processor\n"
        "time of single-threaded runs is the fairer comparison.\n");
    if (has("BM_ValueFill/1/0") && has("BM_ValueFill/0/0"))
        std::printf(
            "  value fill:    fast %.1f ms (1 thread %.1f ms, processor %.1f ms), reference %.1f ms "
            "(processor %.1f ms): %.1fx, single-threaded processor time %.1fx\n",
            t["BM_ValueFill/1/0"] * 1e3, t["BM_ValueFill/1/1"] * 1e3, cpu["BM_ValueFill/1/1"] * 1e3,
            t["BM_ValueFill/0/0"] * 1e3, cpu["BM_ValueFill/0/0"] * 1e3, t["BM_ValueFill/0/0"] / t["BM_ValueFill/1/0"],
            cpu["BM_ValueFill/0/0"] / cpu["BM_ValueFill/1/1"]);
    if (has("BM_GradientFill/1/0") && has("BM_GradientFill/0/0"))
        std::printf(
            "  gradient fill: fast %.1f ms (1 thread %.1f ms, processor %.1f ms), reference %.1f ms "
            "(processor %.1f ms): %.1fx, single-threaded processor time %.1fx\n",
            t["BM_GradientFill/1/0"] * 1e3, t["BM_GradientFill/1/1"] * 1e3, cpu["BM_GradientFill/1/1"] * 1e3,
            t["BM_GradientFill/0/0"] * 1e3, cpu["BM_GradientFill/0/0"] * 1e3,
            t["BM_GradientFill/0/0"] / t["BM_GradientFill/1/0"],
            cpu["BM_GradientFill/0/0"] / cpu["BM_GradientFill/1/1"]);
    // The call inside the argument list leaves wide vectors switched on, and its result picks the
    // label, so the line names the kernel that the one-thread run could use.
    if (has("BM_GradientFill/1/1") && has("BM_GradientFillFourWide"))
        std::printf("  gradient fill on one thread, processor time: %.1f ms with %s, %.1f ms four-wide: %.2fx\n",
                    cpu["BM_GradientFill/1/1"] * 1e3,
#if defined(__x86_64__) || defined(__i386__)
                    SetNoiseWideVectors(true) ? "the eight-wide kernel" : "the four-wide kernel (no AVX2 here)",
#else
                    "the four-wide kernel",
#endif
                    cpu["BM_GradientFillFourWide"] * 1e3, cpu["BM_GradientFillFourWide"] / cpu["BM_GradientFill/1/1"]);
    // The benchmarks have put the thread setting back to its default by now, so the printed count
    // is the one the /1/0 runs used.
    if (has("BM_ValueFill/1/0") && has("BM_GradientFill/1/0"))
        std::printf("  fills on %u thread(s) against one (wall): value %.2fx, gradient %.2fx\n", NoiseThreadCount(),
                    t["BM_ValueFill/1/1"] / t["BM_ValueFill/1/0"], t["BM_GradientFill/1/1"] / t["BM_GradientFill/1/0"]);
    if (has("BM_GradientFill/1/0") && has("BM_StbPerlin/1") && has("BM_LibnoisePerlin/1")) {
        // Two views of the same fill: wall time on all cores, and processor time on one thread.
        const double ours = ns(t["BM_GradientFill/1/0"], 7), ours1 = ns(cpu["BM_GradientFill/1/1"], 7);
        const double stb = ns(t["BM_StbPerlin/1"], 1), stb7 = ns(t["BM_StbPerlin/7"], 7);
        const double lib = ns(t["BM_LibnoisePerlin/1"], 1), lib7 = ns(t["BM_LibnoisePerlin/7"], 7);
        const double stbC = ns(cpu["BM_StbPerlin/1"], 1), stb7C = ns(cpu["BM_StbPerlin/7"], 7);
        const double libC = ns(cpu["BM_LibnoisePerlin/1"], 1), lib7C = ns(cpu["BM_LibnoisePerlin/7"], 7);
        // The peers' best figure per octave, whether from one octave or seven, so the comparison
        // is with their strongest case. Dividing it by ours gives the speed-up: 10 ns against 4 ns
        // is 2.5x.
        const double fastest = std::min(std::min(stb, lib), std::min(stb7, lib7));
        const double fastestC = std::min(std::min(stbC, libC), std::min(stb7C, lib7C));
        std::printf(
            "  gradient noise, ns per sample and octave (wall): ours %.2f on both cores; stb_perlin %.2f "
            "(7 octaves %.2f), libnoise %.2f (7 octaves %.2f)\n",
            ours, stb, stb7, lib, lib7);
        std::printf(
            "  the same in processor time, all single-threaded: ours %.2f; stb_perlin %.2f (7 octaves %.2f), "
            "libnoise %.2f (7 octaves %.2f)\n",
            ours1, stbC, stb7C, libC, lib7C);
        std::printf(
            "  ours against the fastest peer: %.1fx on both cores (wall), %.1fx single-threaded (processor "
            "time); target 2x\n",
            fastest / ours, fastestC / ours1);
    }
    // The gap between the two times is roughly the cost of turning the finished frames into
    // textures.
    if (has("BM_CloudFrameStack") && has("BM_BuildNoiseFrames"))
        std::printf("  whole pipeline with the 200 textures: %.1f ms (frames alone %.1f ms); target 500 ms\n",
                    t["BM_BuildNoiseFrames"] * 1e3, t["BM_CloudFrameStack"] * 1e3);
    benchmark::Shutdown();
    return 0;
}

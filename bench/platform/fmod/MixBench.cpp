// What the show's music costs: loading the module at start-up, and mixing it, as a share of
// one core's real time (the audio thread runs beside the frame loop on a two-core machine).
#include <benchmark/benchmark.h>

#include <ctime>
#include <vector>

#include "bench/support/BenchmarkMain.h"
#include "platform/fmod/ModuleFile.h"
#include "platform/fmod/OfflineRender.h"
#include "tools/mkmusic/Composition.h"

namespace {

const std::vector<std::uint8_t>& ShowMusic() {
    static const std::vector<std::uint8_t> bytes = lumare::music::ComposeBytes();
    return bytes;
}

void BM_LoadShowMusic(benchmark::State& state) {
    const std::vector<std::uint8_t>& bytes = ShowMusic();
    for (auto _ : state) {
        lumare::sound::LoadedModule loaded = lumare::sound::LoadModule(bytes.data(), bytes.size());
        benchmark::DoNotOptimize(loaded.module.get());
    }
    state.SetLabel("ms to load the 112 s module from memory");
}
BENCHMARK(BM_LoadShowMusic)->Unit(benchmark::kMillisecond);

// The whole song at the show's rate; the counter is the share of one core the mixing takes
// (processor time, so other work on the machine does not count).
void BM_MixWholeShowMusic(benchmark::State& state) {
    const std::vector<std::uint8_t>& bytes = ShowMusic();
    double music = 0.0, processor = 0.0;
    for (auto _ : state) {
        const std::clock_t start = std::clock();
        const lumare::sound::RenderedModule song = lumare::sound::RenderModule(bytes.data(), bytes.size(), 44100);
        processor += static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
        music += static_cast<double>(song.interleaved.size()) / 2 / 44100;
        benchmark::DoNotOptimize(song.interleaved.data());
    }
    state.counters["core_share_percent"] = 100.0 * processor / music;
}
BENCHMARK(BM_MixWholeShowMusic)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

LUMARE_BENCHMARK_MAIN("bench_platform_fmod",
                      "  What the show's music costs: loading the module, and mixing it, as a share of one core.\n")

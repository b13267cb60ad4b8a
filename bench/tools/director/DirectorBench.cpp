// How long going to a time takes in the director, offscreen on the show's data (build/show):
// each jump is the wall time of GoTo from where the jump's first time puts the show, so a jump
// back shows what a rewind costs. Per jump: its first run, in a fresh director that has played
// nothing of the night yet (no checkpoints), and the median of --samples runs after the show
// has been played through once.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/BenchCommandLine.h"
#include "tools/director/Director.h"
#include "tools/director/Transport.h"

namespace {

struct Jump {
    const char* what;
    double from;
    double to;
};

// Each jump starts where the show stands after the one before it.
const Jump kJumps[] = {
    {"forward from 0 to 100 s", 0, 100},
    {"back from 100 to 90 s", 100, 90},
    {"back from 110 to 100 s", 110, 100},
    {"back from 100 to 50 s", 100, 50},
    {"back from 60 to 30 s", 60, 30},
    {"back from 44 to 20 s", 44, 20},
    {"one frame back at 100 s", 100, 100 - 1.0 / 60},
    {"ten seconds back at 80 s", 80, 70},
};

double Seconds(void (*step)(int), int frame) {
    const auto began = std::chrono::steady_clock::now();
    step(frame);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
}

}  // namespace

int main(int argc, char** argv) {
    const bench::CommandLine line({"bench_director",
                                   "Times the director's jumps (going to a time) on the show's data, offscreen.\n",
                                   "  --show DIR     the show folder (default build/show of this build)\n"
                                   "  --samples N    runs of each jump, the median printed (default 3)\n"
                                   "  --size WxH     the offscreen frame (default 640x480)\n",
                                   {{"--show", true}, {"--samples", true}, {"--size", true}},
                                   false},
                                  argc, argv);
    const auto& args = line.Args();
    if (args.Exit()) return *args.Exit();
    std::string show = LUMARE_SHOW_DIR;
    if (auto value = args.Value("--show")) show = *value;
    int samples = 3;
    if (auto value = args.Value("--samples")) {
        samples = bench::ParseCount(*value);
        if (samples == 0) return args.Refuse("--samples " + *value + ": expected a positive count");
    }
    director::Settings settings;
    settings.offscreen = true;
    if (auto value = args.Value("--size")) {
        if (std::sscanf(value->c_str(), "%dx%d", &settings.width, &settings.height) != 2 || settings.width <= 0 ||
            settings.height <= 0)
            return args.Refuse("--size " + *value + ": expected WIDTHxHEIGHT");
    }
    if (!std::filesystem::exists(std::filesystem::path(show) / "data") || chdir(show.c_str()) != 0) {
        std::fprintf(stderr, "bench_director: %s: no show folder with data there\n", show.c_str());
        return 1;
    }
    std::string error;
    if (!director::Open(settings, error)) {
        std::fprintf(stderr, "bench_director: %s\n", error.c_str());
        return 1;
    }
    const auto jumpOnce = [](const Jump& jump) {
        director::GoTo(director::FrameAt(jump.from));
        return Seconds(director::GoTo, director::FrameAt(jump.to));
    };
    const double cold = jumpOnce(kJumps[0]);
    director::GoTo(director::kLastFrame);
    std::printf("%-28s %10s %10s  (seconds; median of %d; %dx%d)\n", "jump", "first", "later", samples, settings.width,
                settings.height);
    for (const Jump& jump : kJumps) {
        std::vector<double> times;
        for (int i = 0; i < samples; ++i) times.push_back(jumpOnce(jump));
        std::sort(times.begin(), times.end());
        char first[32] = "";
        if (&jump == &kJumps[0]) std::snprintf(first, sizeof first, "%.3f", cold);
        std::printf("%-28s %10s %10.3f\n", jump.what, first, times[times.size() / 2]);
    }
    return 0;
}

// The show as a user sees it: the real program in a real window on the display this runs on,
// the whole show on its own clock (about two minutes a run), at each size asked for. Each run
// reads the program's own frame log (LUMARE_TIMINGS=1): median, 99th percentile, frames over a
// 60 Hz frame (16.7 ms), start-up to the show clock, and draw programs built during the show.
// A run uses a scratch folder holding the show's settings at that size, a link to its data and
// an empty shader cache (a first launch): Mesa's software rasteriser writes each piece of draw
// code it compiles there, named by what it compiled. Before it, the show starts once more in the
// same folder with a cache of its own and closes as its clock starts (LUMARE_TIMINGS=start-up):
// the entries of the whole run that this start-up did not write are the compiles during the show.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bench/support/BenchCommandLine.h"
#include "bench/support/ColdProcess.h"
#include "tests/support/ScratchFolder.h"

namespace {

struct Run {
    double median = -1, p99 = -1, longest = -1, overPercent = -1, startUp = -1;
    long frames = -1, over = -1, builtDuring = -1, compiledDuring = -1;
};

// Reads the numbers out of the program's summary lines.
Run Parse(const std::string& log) {
    Run r;
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line)) {
        const char* l = line.c_str();
        if (const char* at = std::strstr(l, "lumare: ")) l = at;
        double a = 0, b = 0, c = 0;
        long n = 0, m = 0;
        if (std::sscanf(l, "lumare: %ld frames, median %lf ms, longest %lf ms", &n, &a, &b) == 3) {
            r.frames = n, r.median = a, r.longest = b;
        } else if (std::sscanf(l, "lumare: frame p99 %lf ms; %ld frame(s) over 16.7 ms (%lf%%)", &a, &n, &c) == 3) {
            r.p99 = a, r.over = n, r.overPercent = c;
        } else if (std::sscanf(l, "lumare: start-up total %lf ms", &a) == 1) {
            r.startUp = a;
        } else if (std::sscanf(l, "lumare: %ld draw programs built before the show, %ld during it", &n, &m) == 2) {
            r.builtDuring = m;
        }
    }
    return r;
}

// The entries of a shader cache, by their paths inside it (its index is bookkeeping).
std::set<std::string> CacheEntries(const std::filesystem::path& cache) {
    std::set<std::string> entries;
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(cache, error))
        if (entry.is_regular_file() && entry.path().filename() != "index")
            entries.insert(entry.path().lexically_relative(cache).string());
    return entries;
}

// Runs the show in its folder with the given timings setting and shader cache; its standard
// error and output, and its status through `status`.
std::string RunShow(const std::filesystem::path& folder, const std::filesystem::path& show,
                    const std::filesystem::path& cache, const char* timings, int& status) {
    const std::string command = "cd '" + folder.string() + "' && MESA_SHADER_CACHE_DIR='" + cache.string() +
                                "' LUMARE_TIMINGS=" + timings + " '" + (show / "lumare").string() + "' 2>&1";
    status = -1;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return {};
    std::string log;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) log += buffer;
    status = pclose(pipe);
    return log;
}

std::string Spread(std::vector<double> v, const char* format) {
    v.erase(std::remove(v.begin(), v.end(), -1.0), v.end());
    if (v.empty()) return "-";
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    char a[32], b[32], c[32];
    std::snprintf(a, sizeof a, format, cold::Median(v));
    std::snprintf(b, sizeof b, format, *lo);
    std::snprintf(c, sizeof c, format, *hi);
    return std::string(a) + " [" + b + "-" + c + "]";
}

}  // namespace

int main(int argc, char** argv) {
    const bench::CommandLine line(
        {"bench_frameloop",
         "  The show's frame loop in a real window on this display (run it under xvfb-run without\n"
         "  one), the whole show per run: frame times, start-up and programs built during the show.\n",
         "  --sizes WxH,...   window sizes (default 640x480,800x600)\n"
         "  --runs N          runs per size (default 3)\n"
         "  --show FOLDER     the show folder (default: the build's show folder)\n",
         {{"--sizes", true}, {"--runs", true}, {"--show", true}},
         false},
        argc, argv);
    const lumare::cli::Arguments& args = line.Args();
    if (args.Exit()) return *args.Exit();
    const int runs = bench::ParseCount(args.Value("--runs").value_or("3"));
    if (runs == 0) return args.Refuse("--runs takes a count of 1 or more");
    std::vector<std::string> sizes;
    {
        std::stringstream list(args.Value("--sizes").value_or("640x480,800x600"));
        std::string size;
        while (std::getline(list, size, ',')) {
            unsigned w = 0, h = 0;
            char tail = 0;
            if (std::sscanf(size.c_str(), "%ux%u%c", &w, &h, &tail) != 2 || w == 0 || h == 0 || w > 8192 || h > 8192)
                return args.Refuse("--sizes takes sizes such as 800x600, separated by commas: " + size);
            sizes.push_back(size);
        }
    }
    // bench/app/frameloop/bench_frameloop sits three folders below the build folder.
    const std::filesystem::path built =
        std::filesystem::path(cold::SelfPath()).parent_path().parent_path().parent_path().parent_path() / "show";
    const std::filesystem::path show = std::filesystem::absolute(args.Value("--show").value_or(built.string()));
    for (const char* needed : {"lumare", "k3dinit.conf", "data"}) {
        if (!std::filesystem::exists(show / needed)) {
            std::fprintf(stderr, "bench_frameloop: %s has no %s (build the show first)\n", show.c_str(), needed);
            return 2;
        }
    }
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        std::fprintf(stderr, "bench_frameloop: no display; run it under xvfb-run -a -s \"-screen 0 1280x1024x24\"\n");
        return 2;
    }
    std::string settings;
    {
        std::ifstream in(show / "k3dinit.conf");
        // Every line but the resolution, which each run sets.
        std::string setting;
        while (std::getline(in, setting))
            if (setting.rfind("resolution", 0) != 0) settings += setting + "\n";
    }
    std::printf("show: %s\nload average before: %s\n", show.c_str(), cold::LoadAverage().c_str());
    std::fflush(stdout);

    std::map<std::string, std::vector<Run>> results;
    for (int run = 0; run < runs; ++run) {
        for (const std::string& size : sizes) {
            ScratchFolder folder("frameloop");
            std::ofstream(folder.Path() / "k3dinit.conf") << "resolution = " << size << "\n" << settings;
            std::filesystem::create_directory_symlink(show / "data", folder.Path() / "data");
            const std::filesystem::path startUpCache = folder.Path() / "start-up-shader-cache";
            int status = 0;
            const std::string startUpLog = RunShow(folder.Path(), show, startUpCache, "start-up", status);
            if (status != 0 || startUpLog.find("lumare: start-up total") == std::string::npos) {
                std::fprintf(stderr, "bench_frameloop: the show's start-up at %s failed:\n%s", size.c_str(),
                             startUpLog.c_str());
                return 1;
            }
            const std::filesystem::path cache = folder.Path() / "shader-cache";
            const std::string log = RunShow(folder.Path(), show, cache, "1", status);
            Run r = Parse(log);
            const std::set<std::string> startUp = CacheEntries(startUpCache);
            r.compiledDuring = 0;
            for (const std::string& entry : CacheEntries(cache)) r.compiledDuring += startUp.count(entry) == 0 ? 1 : 0;
            if (status != 0 || r.frames < 0) {
                std::fprintf(stderr, "bench_frameloop: the show at %s failed:\n%s", size.c_str(), log.c_str());
                return 1;
            }
            std::printf(
                "run %d at %s: median %.1f ms, p99 %.1f ms, longest %.1f ms, %ld of %ld frames over 16.7 ms, "
                "start-up %.0f ms (empty shader cache); during the show %ld programs built, %ld pieces of "
                "rasteriser code compiled\n",
                run + 1, size.c_str(), r.median, r.p99, r.longest, r.over, r.frames, r.startUp, r.builtDuring,
                r.compiledDuring);
            std::fflush(stdout);
            results[size].push_back(r);
        }
    }
    std::printf("\n%d run(s) per size, median [min-max]\n", runs);
    std::printf("%-10s %-20s %-20s %-20s %-20s %-22s %-18s %s\n", "size", "median ms", "p99 ms", "longest ms",
                "over 16.7 ms %", "start-up ms (cold)", "built in show", "compiled in show");
    for (const std::string& size : sizes) {
        auto field = [&](auto member) {
            std::vector<double> v;
            for (const Run& r : results[size]) v.push_back(static_cast<double>(r.*member));
            return v;
        };
        std::printf("%-10s %-20s %-20s %-20s %-20s %-22s %-18s %s\n", size.c_str(),
                    Spread(field(&Run::median), "%.1f").c_str(), Spread(field(&Run::p99), "%.1f").c_str(),
                    Spread(field(&Run::longest), "%.1f").c_str(), Spread(field(&Run::overPercent), "%.1f").c_str(),
                    Spread(field(&Run::startUp), "%.0f").c_str(), Spread(field(&Run::builtDuring), "%.0f").c_str(),
                    Spread(field(&Run::compiledDuring), "%.0f").c_str());
    }
    std::printf("load average after: %s\n", cold::LoadAverage().c_str());
    return 0;
}

#pragma once
// Google Benchmark started from a benchmark program's command line (BenchCommandLine.h).
#include <benchmark/benchmark.h>

#include "bench/support/BenchCommandLine.h"

namespace bench {

// Hands the --benchmark_* options to Google Benchmark. False (the one it does not know named on
// standard error) when main should return kUsageStatus.
inline bool StartBenchmark(const CommandLine& line) {
    std::vector<char*> argv = line.ForBenchmark();
    int argc = static_cast<int>(argv.size()) - 1;
    benchmark::Initialize(&argc, argv.data());
    return !benchmark::ReportUnrecognizedArguments(argc, argv.data());
}

}  // namespace bench

// main() for a benchmark program that only runs its registered benchmarks.
#define LUMARE_BENCHMARK_MAIN(NAME, WHAT)                                   \
    int main(int argc, char** argv) {                                       \
        bench::CommandLine line({NAME, WHAT, "", {}, true}, argc, argv);    \
        if (line.Args().Exit()) return *line.Args().Exit();                 \
        if (!bench::StartBenchmark(line)) return lumare::cli::kUsageStatus; \
        benchmark::RunSpecifiedBenchmarks();                                \
        benchmark::Shutdown();                                              \
        return 0;                                                           \
    }

#pragma once
// The command line of a benchmark program, read as every program of ours reads its own
// (tools/common/CommandLine.h: --help, --version, anything unknown refused with status 2 before
// any work starts), with Google Benchmark's --benchmark_* options set aside for it
// (BenchmarkMain.h hands them over).
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/common/CommandLine.h"

namespace bench {

// A positive count from an option's text ("7"); 0 when the text is not one.
inline int ParseCount(const std::string& text) {
    if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos) return 0;
    return std::stoi(text);
}

struct Usage {
    std::string name;                             // "bench_loader"
    std::string what;                             // one line or a few: what it measures
    std::string options;                          // the help text of its own options, "" for none
    std::vector<lumare::cli::Option> ownOptions;  // as the shared command line takes them
    bool googleBenchmark = true;                  // it runs Google Benchmark and takes its options
};

class CommandLine {
public:
    CommandLine(const Usage& usage, int argc, char** argv) : forBenchmark_{argv[0]} {
        std::vector<const char*> own{argv[0]};
        for (int i = 1; i < argc; ++i) {
            if (usage.googleBenchmark && std::string(argv[i]).rfind("--benchmark_", 0) == 0)
                forBenchmark_.push_back(argv[i]);
            else
                own.push_back(argv[i]);
        }
        std::string help = "usage: " + usage.name + " [OPTIONS]\n" + usage.what + usage.options;
        if (usage.googleBenchmark)
            help +=
                "  --benchmark_filter=REGEX, --benchmark_list_tests, --benchmark_repetitions=N and\n"
                "                    Google Benchmark's other --benchmark_* options\n";
        help += "  --help, --version\n";
        args_.emplace(lumare::cli::Program{usage.name, help, usage.ownOptions, {}}, static_cast<int>(own.size()),
                      own.data());
    }

    const lumare::cli::Arguments& Args() const { return *args_; }

    // The program's name, then the --benchmark_* options, then a null: argv for Google Benchmark.
    std::vector<char*> ForBenchmark() const {
        std::vector<char*> argv = forBenchmark_;
        argv.push_back(nullptr);
        return argv;
    }

private:
    std::vector<char*> forBenchmark_;
    std::optional<lumare::cli::Arguments> args_;
};

}  // namespace bench

#pragma once
// Measuring what a user waits for: the first operation in a fresh process, beside the steady
// state. A benchmark program re-executes itself once per sample with `--subject NAME`; the
// child prepares (untimed), runs the operation once cold, then a few more times warm, and
// writes one line of figures to its standard output. The parent runs several children per
// subject, round-robin so that a change in the machine's load hits every subject alike, and
// prints the median and the spread.
//
// The warm figures are the steady state of repeated operations once the process holds the memory
// they need (see RunChild).
//
// Page faults and peak resident size come from getrusage: the kernel counts them, so other
// work on the machine does not distort them the way it distorts times. Times are wall and
// processor (user + system) time of the child alone.
//
// Header-only: each benchmark program is one folder of sources.
#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

extern char** environ;

namespace cold {

// One timed operation. Returns the bytes of data the operation's result keeps (0 when not
// known). Untimed around it: `prepare` before each run (its input), `release` after it.
struct Operation {
    std::function<std::size_t()> run;
    std::function<void()> release;
    std::function<void()> prepare;
};

struct Sample {
    double coldWallMs = 0, coldCpuMs = 0;
    double coldFaults = 0;  // minor page faults during the first operation
    double peakRssMb = 0;   // peak resident size during the first operation, above the size before it
    double baseRssMb = 0;   // resident size before it (the program and what preparing left)
    double keptMb = 0;      // data the result keeps, as the operation reports it
    double warmWallMs = 0, warmCpuMs = 0;
    double warmFaults = 0;
};

inline double CpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

inline double WallMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

inline double ResidentMb() {
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / 1e6;
}

inline double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// In the child: the first run cold, then `warmRuns` more; writes the figures line.
inline int RunChild(const Operation& op, int warmRuns) {
    // A sample nobody reads is wasted work, and its input files go with an interrupted parent:
    // the child ends with it.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    rusage before{}, after{};
    if (op.prepare) op.prepare();
    const double base = ResidentMb();
    getrusage(RUSAGE_SELF, &before);
    const double wall0 = WallMs(), cpu0 = CpuMs();
    const std::size_t kept = op.run();
    const double wall1 = WallMs(), cpu1 = CpuMs();
    getrusage(RUSAGE_SELF, &after);
    if (op.release) op.release();

    // The steady state is that of memory the process already holds: the allocator is told to
    // keep what is freed (glibc hands large blocks back to the system at once by default, and
    // every later run would fault them in again). The warm figures are the median over runs,
    // the first of which still faults.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
    std::vector<double> walls, cpus, faults;
    for (int i = 0; i < warmRuns; ++i) {
        rusage b{}, a{};
        if (op.prepare) op.prepare();
        getrusage(RUSAGE_SELF, &b);
        const double w0 = WallMs(), c0 = CpuMs();
        op.run();
        const double w1 = WallMs(), c1 = CpuMs();
        getrusage(RUSAGE_SELF, &a);
        if (op.release) op.release();
        walls.push_back(w1 - w0);
        cpus.push_back(c1 - c0);
        faults.push_back(double(a.ru_minflt - b.ru_minflt));
    }
    // ru_maxrss is in kilobytes (1024 bytes).
    const double peak = std::max(0.0, double(after.ru_maxrss) * 1024.0 / 1e6 - base);
    std::printf("COLD %.3f %.3f %ld %.3f %.3f %.3f %.3f %.3f %.0f\n", wall1 - wall0, cpu1 - cpu0,
                after.ru_minflt - before.ru_minflt, peak, base, double(kept) / 1e6, Median(walls), Median(cpus),
                Median(faults));
    return 0;
}

// In the parent: runs this program with `--subject NAME extra...` and reads the figures line.
inline bool RunSample(const std::string& self, const std::vector<std::string>& args, Sample& sample) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<std::string> all{self};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        return false;
    }
    std::string out;
    char buffer[512];
    for (;;) {
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        out.append(buffer, std::size_t(n));
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    const std::size_t at = out.rfind("COLD ");
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || at == std::string::npos) return false;
    return std::sscanf(out.c_str() + at, "COLD %lf %lf %lf %lf %lf %lf %lf %lf %lf", &sample.coldWallMs,
                       &sample.coldCpuMs, &sample.coldFaults, &sample.peakRssMb, &sample.baseRssMb, &sample.keptMb,
                       &sample.warmWallMs, &sample.warmCpuMs, &sample.warmFaults) == 9;
}

struct Subject {
    std::string label;              // as printed
    std::vector<std::string> args;  // what the child gets after the program name
    std::vector<Sample> samples;
};

inline std::string LoadAverage() {
    std::string text;
    if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
        char line[128] = {};
        if (std::fgets(line, sizeof line, f)) text = line;
        std::fclose(f);
    }
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

// Runs `processes` rounds over the subjects. False if a child failed.
inline bool RunRounds(const std::string& self, std::vector<Subject>& subjects, int processes) {
    for (int round = 0; round < processes; ++round) {
        for (Subject& s : subjects) {
            Sample sample;
            if (!RunSample(self, s.args, sample)) {
                std::fprintf(stderr, "%s: the child process failed\n", s.label.c_str());
                return false;
            }
            s.samples.push_back(sample);
        }
    }
    return true;
}

template <typename Field>
std::vector<double> Collect(const Subject& s, Field field) {
    std::vector<double> v;
    for (const Sample& sample : s.samples) v.push_back(sample.*field);
    return v;
}

// "median [min-max]"
template <typename Field>
std::string Spread(const Subject& s, Field field, const char* format = "%.0f") {
    std::vector<double> v = Collect(s, field);
    if (v.empty()) return "-";
    auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    char a[32], b[32], c[32], out[112];
    std::snprintf(a, sizeof a, format, Median(v));
    std::snprintf(b, sizeof b, format, *lo);
    std::snprintf(c, sizeof c, format, *hi);
    std::snprintf(out, sizeof out, "%s [%s-%s]", a, b, c);
    return out;
}

template <typename Field>
double MedianOf(const Subject& s, Field field) {
    return Median(Collect(s, field));
}

inline void PrintTable(const std::vector<Subject>& subjects) {
    std::printf("%-18s %-20s %-20s %-22s %-18s %-16s %-12s %-10s %s\n", "subject", "cold wall ms", "cold CPU ms",
                "cold faults", "cold peak RSS MB", "warm wall ms", "warm CPU ms", "warm flt", "cold/warm CPU");
    for (const Subject& s : subjects) {
        const double warmCpu = MedianOf(s, &Sample::warmCpuMs);
        std::printf("%-18s %-20s %-20s %-22s %-18s %-16s %-12.1f %-10.0f %.2f\n", s.label.c_str(),
                    Spread(s, &Sample::coldWallMs).c_str(), Spread(s, &Sample::coldCpuMs).c_str(),
                    Spread(s, &Sample::coldFaults).c_str(), Spread(s, &Sample::peakRssMb).c_str(),
                    Spread(s, &Sample::warmWallMs, "%.1f").c_str(), warmCpu, MedianOf(s, &Sample::warmFaults),
                    warmCpu > 0 ? MedianOf(s, &Sample::coldCpuMs) / warmCpu : 0.0);
    }
}

// The program's own path, for re-executing it.
inline std::string SelfPath() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return {};
    path[n] = 0;
    return path;
}

}  // namespace cold

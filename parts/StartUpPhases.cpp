/*
 * Keeps one list of phases and a pair of marks, wall and processor, which every call shares.
 * Ending a phase records the distance from the marks and moves them forward.
 */
#include "parts/StartUpPhases.h"

#include <time.h>

#include <chrono>

namespace {
using Clock = std::chrono::steady_clock;

double ProcessCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

std::vector<StartUpPhase> phases;
Clock::time_point mark = Clock::now();
double cpuMark = ProcessCpuMs();
}  // namespace

void BeginStartUpPhases() {
    phases.clear();
    mark = Clock::now();
    cpuMark = ProcessCpuMs();
}

void EndStartUpPhase(const char* name) {
    // Both clocks are read before the list grows, and the same readings become the new marks, so
    // the cost of recording falls into the next phase.
    const Clock::time_point now = Clock::now();
    const double cpu = ProcessCpuMs();
    phases.push_back({name, std::chrono::duration<double, std::milli>(now - mark).count(), cpu - cpuMark});
    mark = now;
    cpuMark = cpu;
}

const std::vector<StartUpPhase>& StartUpPhases() { return phases; }

double StartUpTotalMs() {
    double total = 0.0;
    for (const StartUpPhase& phase : phases) total += phase.ms;
    return total;
}

double StartUpTotalCpuMs() {
    double total = 0.0;
    for (const StartUpPhase& phase : phases) total += phase.cpuMs;
    return total;
}

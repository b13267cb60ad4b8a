#include "parts/StartUpPhases.h"

#include <chrono>

namespace {
using Clock = std::chrono::steady_clock;
std::vector<StartUpPhase> phases;
Clock::time_point mark = Clock::now();
}  // namespace

void BeginStartUpPhases() {
    phases.clear();
    mark = Clock::now();
}

void EndStartUpPhase(const char* name) {
    const Clock::time_point now = Clock::now();
    phases.push_back({name, std::chrono::duration<double, std::milli>(now - mark).count()});
    mark = now;
}

const std::vector<StartUpPhase>& StartUpPhases() {
    return phases;
}

double StartUpTotalMs() {
    double total = 0.0;
    for (const StartUpPhase& phase : phases) total += phase.ms;
    return total;
}

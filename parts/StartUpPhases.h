#pragma once
// How long each phase of start-up took, on the system's monotonic clock (never the show's
// clock, which a tool may drive by hand), and the processor time the whole process spent in it
// (every thread; on a busy machine the fairer figure, and above the wall time where workers run
// in parallel). Start-up begins a new list; each phase is recorded as it ends, timed from the end
// of the one before. Window thread only.
#include <string>
#include <vector>

struct StartUpPhase {
    std::string name;
    double ms = 0.0;     // wall time
    double cpuMs = 0.0;  // processor time of the process
};

// Clears the list and starts timing the first phase.
void BeginStartUpPhases();
// Records the phase that just ended, timed since the last mark (or since BeginStartUpPhases).
void EndStartUpPhase(const char* name);
const std::vector<StartUpPhase>& StartUpPhases();
// Totals of every phase recorded, in milliseconds.
double StartUpTotalMs();
double StartUpTotalCpuMs();

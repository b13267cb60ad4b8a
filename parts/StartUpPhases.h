#pragma once
// How long each phase of start-up took, on the system's monotonic clock (never the show's
// clock, which a tool may drive by hand). Start-up begins a new list; each phase is recorded as
// it ends, timed from the end of the one before. Window thread only.
#include <string>
#include <vector>

struct StartUpPhase {
    std::string name;
    double ms = 0.0;
};

// Clears the list and starts timing the first phase.
void BeginStartUpPhases();
// Records the phase that just ended, timed since the last mark (or since BeginStartUpPhases).
void EndStartUpPhase(const char* name);
const std::vector<StartUpPhase>& StartUpPhases();
// Total of every phase recorded, in milliseconds.
double StartUpTotalMs();

#pragma once
// A log of the show's frame times, kept only when LUMARE_TIMINGS=1 (a quiet show keeps none): the
// time from each frame's start to the next one's, on the system's monotonic clock. The summary
// names the frames that took more than twice the median of their second of show time, the mark
// of a stall, and gives the 99th percentile and the frames over a 60 Hz frame (16.7 ms). Window thread only.
#include <cstdint>

// Whether LUMARE_TIMINGS=1 (or =start-up) is set.
bool TimingsWanted();

// LUMARE_TIMINGS=start-up: the show times its start-up and closes as its clock starts, before
// its first frame (what the frame-loop benchmark compares a whole run's shader cache with).
bool StartUpOnly();

// A frame starts at `showMs` of the show clock.
void LogFrameStart(std::uint32_t showMs);

// Writes the summary to standard error and empties the log.
void ReportFrameLog();

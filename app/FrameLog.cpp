/*
 * Collects a start time for each frame in memory and does all the arithmetic in one report at the
 * end. The report turns neighbouring starts into durations, groups them by second of show time and
 * compares each with the median of its own second. A slow passage therefore does not count as a
 * row of stalls; only frames that stand out from their neighbours do.
 */
#include "app/FrameLog.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Frame {
    std::uint32_t showMs;
    Clock::time_point start;
};

std::vector<Frame> frames;

}  // namespace

bool TimingsWanted() {
    const char* wanted = std::getenv("LUMARE_TIMINGS");
    return wanted != nullptr && (std::strcmp(wanted, "1") == 0 || StartUpOnly());
}

bool StartUpOnly() {
    const char* wanted = std::getenv("LUMARE_TIMINGS");
    return wanted != nullptr && std::strcmp(wanted, "start-up") == 0;
}

void LogFrameStart(std::uint32_t showMs) { frames.push_back({showMs, Clock::now()}); }

void ReportFrameLog() {
    // One duration needs two starts. Past this point there is at least one, so the medians and the
    // percentile below index non-empty lists.
    if (frames.size() < 2) {
        frames.clear();
        return;
    }
    std::map<std::uint32_t, std::vector<double>> bySecond;
    for (std::size_t i = 0; i + 1 < frames.size(); ++i) {
        const double ms = std::chrono::duration<double, std::milli>(frames[i + 1].start - frames[i].start).count();
        // A duration belongs to the second in which its frame started: one begun at 1999 ms counts
        // in second 1. The last frame has no successor and gives no duration.
        bySecond[frames[i].showMs / 1000].push_back(ms);
    }
    std::size_t stalls = 0;
    double worstRatio = 0.0, worstMs = 0.0, allMax = 0.0;
    std::uint32_t worstSecond = 0;
    std::vector<double> all;
    for (auto& [second, times] : bySecond) {
        all.insert(all.end(), times.begin(), times.end());
        std::vector<double> sorted = times;
        std::sort(sorted.begin(), sorted.end());
        // For an even count this is the upper of the two middle values. A second with a single
        // duration is its own median and can never count as a stall.
        const double median = sorted[sorted.size() / 2];
        for (double ms : times) {
            allMax = std::max(allMax, ms);
            if (ms > 2.0 * median) ++stalls;
            // The test for a positive median keeps the division from dividing by zero.
            if (median > 0.0 && ms / median > worstRatio) {
                worstRatio = ms / median;
                worstMs = ms;
                worstSecond = second;
            }
        }
    }
    std::sort(all.begin(), all.end());
    std::string where;
    // Second pass with the same median and limit, now counting stalls per second. The map is
    // ordered, so the seconds are listed in time order.
    for (auto& [second, times] : bySecond) {
        std::vector<double> sorted = times;
        std::sort(sorted.begin(), sorted.end());
        const double median = sorted[sorted.size() / 2];
        const auto over = std::count_if(times.begin(), times.end(), [&](double ms) { return ms > 2.0 * median; });
        if (over > 0) where += " " + std::to_string(second) + "s:" + std::to_string(over);
    }
    std::fprintf(stderr,
                 "lumare: %zu frames, median %.1f ms, longest %.1f ms; %zu frame(s) over twice the median of their "
                 "second (worst %.1f ms, %.2f x, in second %u)\n",
                 all.size(), all[all.size() / 2], allMax, stalls, worstMs, worstRatio, worstSecond);
    // Against a 60 Hz display's budget: the 99th percentile and the frames that missed it.
    const auto late = std::count_if(all.begin(), all.end(), [](double ms) { return ms > 1000.0 / 60.0; });
    // With 200 durations the index is 198, the second longest.
    std::fprintf(stderr, "lumare: frame p99 %.1f ms; %td frame(s) over 16.7 ms (%.1f%%)\n",
                 all[std::min(all.size() - 1, all.size() * 99 / 100)], late,
                 100.0 * static_cast<double>(late) / static_cast<double>(all.size()));
    if (!where.empty()) std::fprintf(stderr, "lumare: seconds with such frames (second:count):%s\n", where.c_str());
    frames.clear();
}

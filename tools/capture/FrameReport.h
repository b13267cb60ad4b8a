#pragma once
// The frame-time report: start-up phases, and per frame the time the CPU took (the frame
// callback, up to and including Present) and the time until the device had finished it
// (glFinish), with median, 99th percentile and maximum per second, per effect and overall.
#include <cstdint>
#include <string>
#include <vector>

struct FrameTiming {
    int frame = 0;
    double seconds = 0.0;
    double cpuMs = 0.0;
    double finishMs = 0.0;
    // Processor time of every thread of the process over the same span (the rasteriser's own
    // threads included): what the frame cost, little changed by other programs' load.
    double processCpuMs = 0.0;
    std::uint32_t parts = 0;  // bit i: ReportInput::parts[i] was on the timeline
};

struct ReportPhase {
    std::string name;
    double ms = 0.0;
};

struct PartWindow {
    std::string name;
    std::uint32_t startMs = 0;
    std::uint32_t endMs = 0;  // exclusive
};

struct ReportInput {
    int width = 0;
    int height = 0;
    int fps = 0;
    bool gpu = false;
    double from = 0.0;
    double to = 0.0;
    double wallSeconds = 0.0;
    std::string loadAverage;  // /proc/loadavg when the capture started
    std::vector<ReportPhase> phases;
    std::vector<PartWindow> parts;
    std::vector<FrameTiming> frames;
};

struct Summary {
    std::size_t count = 0;
    double median = 0.0;
    double p99 = 0.0;  // nearest rank: the smallest value at least 99% of the values do not exceed
    double max = 0.0;
};

Summary Summarise(std::vector<double> values);

// report.json, frames.csv, and report.png drawn by gnuplot from report.gp, all in `folder`.
// False with `error` naming the file and the reason.
bool WriteReport(const std::string& folder, const ReportInput& input, std::string& error);

// A few lines for the terminal: start-up, the whole range and each effect.
std::string ReportSummaryText(const ReportInput& input);

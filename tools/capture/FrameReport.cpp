/*
 * Turns the measured frames into report.json, frames.csv, a gnuplot script with its picture, and a
 * text for the terminal. Select and BySecond group the frames by effect or by second as pointers
 * into the caller's input, so that input must stay unchanged while a report is built. Summarise
 * reduces each group's times to median, 99th percentile and maximum, and the JSON and the terminal
 * text both take their figures from it. WriteReport writes the three text files first, then has
 * gnuplot draw from two of them.
 */
#include "tools/capture/FrameReport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "tools/capture/Image.h"
#include "tools/capture/OutputFile.h"
#include "tools/capture/Process.h"

namespace fs = std::filesystem;

namespace {

// About 16.667 ms, drawn as a level line in the plot whatever frame rate the capture used.
constexpr double kFrameBudgetMs = 1000.0 / 60.0;

std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

// Serves both the JSON and the gnuplot labels. Control characters, line breaks among them, become
// blanks, so a name cannot break the line it is written on. The cast keeps UTF-8 bytes, negative
// where char is signed, from being taken for control characters.
std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        if (static_cast<unsigned char>(c) < 0x20) {
            out += ' ';
            continue;
        }
        out += c;
    }
    return out + "\"";
}

std::string SummaryJson(const Summary& s) {
    return "{\"median\": " + Number(s.median) + ", \"p99\": " + Number(s.p99) + ", \"max\": " + Number(s.max) + "}";
}

// Returns members without the surrounding braces, so that a caller can put its own, such as a name
// or a second, in the same object.
std::string TimesJson(const std::vector<const FrameTiming*>& frames) {
    std::vector<double> cpu, finish, process;
    for (const FrameTiming* f : frames) {
        cpu.push_back(f->cpuMs);
        finish.push_back(f->finishMs);
        process.push_back(f->processCpuMs);
    }
    return "\"frames\": " + std::to_string(frames.size()) + ", \"cpu_ms\": " + SummaryJson(Summarise(cpu)) +
           ", \"finish_ms\": " + SummaryJson(Summarise(finish)) +
           ", \"process_cpu_ms\": " + SummaryJson(Summarise(process));
}

// A mask of 0 selects every frame; otherwise one shared bit is enough. A frame during which two
// effects overlap therefore counts in full for both, and the effects' frame counts can add up to
// more than the whole.
std::vector<const FrameTiming*> Select(const ReportInput& input, std::uint32_t partMask) {
    std::vector<const FrameTiming*> out;
    for (const FrameTiming& f : input.frames) {
        if (partMask == 0 || (f.parts & partMask) != 0) out.push_back(&f);
    }
    return out;
}

// The frames of each second of the show, in order.
std::vector<std::vector<const FrameTiming*>> BySecond(const ReportInput& in) {
    std::vector<std::vector<const FrameTiming*>> seconds;
    for (const FrameTiming& f : in.frames) {
        // Only the newest group is compared, so the frames must come in order of time. Times of
        // 12.98, 13.00 and 13.02 give a group of one and a group of two. A second without frames
        // gets no group, which is why front() always finds a frame.
        const int second = static_cast<int>(std::floor(f.seconds));
        if (seconds.empty() || static_cast<int>(std::floor(seconds.back().front()->seconds)) != second) {
            seconds.emplace_back();
        }
        seconds.back().push_back(&f);
    }
    return seconds;
}

// Frames that took more than twice the median time (until finished) of their second.
std::size_t OverTwiceMedian(const std::vector<const FrameTiming*>& second) {
    std::vector<double> finish;
    for (const FrameTiming* f : second) finish.push_back(f->finishMs);
    // Finish times of 4, 5, 6 and 20 ms have a median of 5.5, so the limit is 11 and one frame
    // counts. The comparison is strict: exactly twice the median does not count.
    const double median = Summarise(finish).median;
    return static_cast<std::size_t>(
        std::count_if(finish.begin(), finish.end(), [median](double ms) { return ms > 2.0 * median; }));
}

// Names are joined with a plus sign because a comma separates the CSV's columns; a frame with no
// effect gets a dash, so the column is never blank.
std::string PartsOf(const ReportInput& input, std::uint32_t mask) {
    std::string names;
    for (std::size_t i = 0; i < input.parts.size(); ++i) {
        if (mask & (1u << i)) names += (names.empty() ? "" : "+") + input.parts[i].name;
    }
    return names.empty() ? "-" : names;
}

std::string Json(const ReportInput& in) {
    std::ostringstream j;
    j << "{\n  \"size\": " << Quoted(std::to_string(in.width) + "x" + std::to_string(in.height))
      << ",\n  \"fps\": " << in.fps << ",\n  \"device\": " << Quoted(in.gpu ? "gpu" : "software")
      << ",\n  \"from_s\": " << Number(in.from) << ",\n  \"to_s\": " << Number(in.to)
      << ",\n  \"capture_wall_s\": " << Number(in.wallSeconds)
      << ",\n  \"load_average_at_start\": " << Quoted(in.loadAverage) << ",\n  \"startup\": [";
    double total = 0.0;
    for (std::size_t i = 0; i < in.phases.size(); ++i) {
        total += in.phases[i].ms;
        j << (i ? "," : "") << "\n    {\"phase\": " << Quoted(in.phases[i].name)
          << ", \"ms\": " << Number(in.phases[i].ms) << "}";
    }
    j << "\n  ],\n  \"startup_total_ms\": " << Number(total);
    j << ",\n  \"whole\": {" << TimesJson(Select(in, 0)) << "}";
    j << ",\n  \"effects\": [";
    for (std::size_t i = 0; i < in.parts.size(); ++i) {
        const PartWindow& p = in.parts[i];
        j << (i ? "," : "") << "\n    {\"name\": " << Quoted(p.name) << ", \"start_s\": " << Number(p.startMs / 1000.0)
          << ", \"end_s\": " << Number(p.endMs / 1000.0) << ", " << TimesJson(Select(in, 1u << i)) << "}";
    }
    j << "\n  ],\n  \"seconds\": [";
    bool first = true;
    for (const auto& group : BySecond(in)) {
        j << (first ? "" : ",") << "\n    {\"second\": " << static_cast<int>(std::floor(group.front()->seconds)) << ", "
          << TimesJson(group) << ", \"frames_over_twice_median\": " << OverTwiceMedian(group) << "}";
        first = false;
    }
    j << "\n  ]\n}\n";
    return j.str();
}

std::string Csv(const ReportInput& in) {
    std::ostringstream c;
    // PlotScript picks these columns by number, 2 for the time and 3 to 5 for the three
    // measurements, and skips this heading row. A change of order here must be made there too.
    c << "frame,time_s,cpu_ms,finish_ms,process_cpu_ms,effects\n";
    for (const FrameTiming& f : in.frames) {
        c << f.frame << "," << Number(f.seconds) << "," << Number(f.cpuMs) << "," << Number(f.finishMs) << ","
          << Number(f.processCpuMs) << "," << PartsOf(in, f.parts) << "\n";
    }
    return c.str();
}

std::string PlotScript(const ReportInput& in) {
    std::ostringstream g;
    g << "# Frame times over the show; run again with: gnuplot report.gp (in this folder)\n"
      << "set terminal pngcairo size 1400,600 font 'sans,10'\n"
      // The capture has gnuplot draw under a temporary name, renamed once the picture is whole.
      << "if (!exists('output')) output = 'report.png'\n"
      << "set output output\n"
      << "set datafile separator ','\n"
      << "set title 'Lumare: frame times at " << in.width << "x" << in.height << ", " << in.fps << " fps, "
      << (in.gpu ? "GPU" : "software rasteriser") << "'\n"
      << "set xlabel 'show time (s)'\nset ylabel 'ms'\nset grid\nset key below horizontal\n"
      << "set xrange [" << Number(in.from) << ":" << Number(in.to) << "]\nset yrange [0:*]\n";
    for (const PartWindow& p : in.parts) {
        // The x values are show times, while graph 0 to 1 spans the height of the plot, so the
        // line marking an effect's start reaches from bottom to top whatever the y range becomes.
        g << "set arrow from " << Number(p.startMs / 1000.0) << ", graph 0 to " << Number(p.startMs / 1000.0)
          << ", graph 1 nohead dt 3 lc rgb '#888888'\n"
          << "set label " << Quoted(p.name) << " at " << Number(p.startMs / 1000.0) << ", graph 0.97 offset 0.5,0\n";
    }
    // gnuplot draws these in order, so the all-threads curve lies beneath the other two and the
    // budget line on top.
    g << "plot 'frames.csv' skip 1 using 2:5 with lines lc rgb '#b0b0b0' title 'processor time, all threads', \\\n"
      << "     'frames.csv' skip 1 using 2:4 with lines lc rgb '#d04020' title 'finished (glFinish)', \\\n"
      << "     'frames.csv' skip 1 using 2:3 with lines lc rgb '#2060c0' title 'CPU (frame callback)', \\\n"
      << "     " << Number(kFrameBudgetMs) << " with lines dt 2 lc rgb '#000000' title '16.7 ms'\n";
    return g.str();
}

std::string Line(const char* label, const std::vector<const FrameTiming*>& frames) {
    std::vector<double> cpu, finish, process;
    for (const FrameTiming* f : frames) {
        cpu.push_back(f->cpuMs);
        finish.push_back(f->finishMs);
        process.push_back(f->processCpuMs);
    }
    const Summary c = Summarise(cpu), d = Summarise(finish), p = Summarise(process);
    char text[320];
    std::snprintf(text, sizeof text,
                  "  %-14s %6zu frames  finished: median %6.2f  p99 %6.2f  max %7.2f ms   "
                  "CPU: median %6.2f  p99 %6.2f  max %7.2f ms   all threads: median %6.2f  p99 %6.2f ms\n",
                  label, frames.size(), d.median, d.p99, d.max, c.median, c.p99, c.max, p.median, p.p99);
    return text;
}

}  // namespace

// Takes its values by copy, since it sorts them. An empty list gives a count of 0 and zeros
// throughout.
Summary Summarise(std::vector<double> values) {
    Summary s;
    s.count = values.size();
    if (values.empty()) return s;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    s.median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
    // The rank counts from 1. For 150 values, 148.5 rounds up to 149, which is values[148]; for 60
    // values, 59.4 rounds up to 60, the largest. Below 100 values the percentile is thus the
    // maximum.
    const std::size_t rank = static_cast<std::size_t>(std::ceil(0.99 * static_cast<double>(n)));
    s.p99 = values[std::max<std::size_t>(rank, 1) - 1];
    s.max = values.back();
    return s;
}

bool WriteReport(const std::string& folder, const ReportInput& input, std::string& error) {
    // frames.csv and report.gp must be written before gnuplot starts, because it reads both.
    if (!capture::WriteWholeFile(folder + "/report.json", Json(input), error) ||
        !capture::WriteWholeFile(folder + "/frames.csv", Csv(input), error) ||
        !capture::WriteWholeFile(folder + "/report.gp", PlotScript(input), error)) {
        return false;
    }
    // With no frames there is nothing to plot: the text files stand alone and the call still
    // succeeds.
    if (input.frames.empty()) return true;
    const std::string png = folder + "/report.png";
    capture::OutputFile picture(png);
    if (!picture.Open(error) || !picture.HandOver(error)) return false;
    // The file name alone is enough, as gnuplot runs inside the folder. The folder reaches the
    // shell as an argument, not as part of the command text, so blanks or quotes in it do no harm.
    const std::string partial = fs::path(picture.TemporaryPath()).filename().string();
    // gnuplot reads frames.csv next to its script: run it inside the folder.
    const int status =
        RunProgram({"sh", "-c", "cd \"$1\" && exec gnuplot -e \"output='$2'\" report.gp", "sh", folder, partial});
    // exec puts gnuplot in the shell's place, so this is gnuplot's own status, or the shell's when
    // cd failed.
    if (!ExitedWell(status)) {
        error = png + ": gnuplot failed (" + DescribeStatus(status) + "); report.png was not drawn";
        return false;
    }
    // gnuplot says nothing when its picture did not fit on the disk: the PNG must read whole.
    RgbImage drawn;
    // The reader's own message is dropped in favour of one that names the likely cause.
    std::string readError;
    if (!ReadPng(picture.TemporaryPath(), drawn, readError)) {
        error = png + ": gnuplot's picture is incomplete (the disk may be full); report.png was not drawn";
        return false;
    }
    return picture.Commit(error);
}

std::string ReportSummaryText(const ReportInput& in) {
    std::string text;
    double total = 0.0;
    for (const ReportPhase& p : in.phases) {
        char line[160];
        std::snprintf(line, sizeof line, "  start-up: %-36s %9.1f ms\n", p.name.c_str(), p.ms);
        text += line;
        total += p.ms;
    }
    char line[160];
    std::snprintf(line, sizeof line, "  start-up: %-36s %9.1f ms\n", "total", total);
    text += line;
    // The start-up lines are kept even when no frame was timed.
    if (in.frames.empty()) return text + "  no frames timed: the range is empty\n";
    text += Line("whole range", Select(in, 0));
    std::size_t slow = 0;
    // Each frame is judged against its own second, so a long heavy passage does not count as slow
    // throughout.
    for (const auto& second : BySecond(in)) slow += OverTwiceMedian(second);
    text += "  frames finished later than twice the median of their second: " + std::to_string(slow) + "\n";
    for (std::size_t i = 0; i < in.parts.size(); ++i) {
        const auto frames = Select(in, 1u << i);
        // An effect outside the captured range has no frames and gets no line here, whereas the
        // JSON lists it with zeros.
        if (!frames.empty()) text += Line(in.parts[i].name.c_str(), frames);
    }
    return text;
}

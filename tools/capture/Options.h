#pragma once
// What lumare-capture is asked to do, read from its command line, and the frame arithmetic
// that follows from it (frame n of the show is at exactly n x 1000 / fps milliseconds).
#include <cstdint>
#include <string>
#include <vector>

inline constexpr double kShowSeconds = 112.0;
// The sound is rendered at the rate the show's start-up asks of its sound layer, so that the
// tools measure what the audience hears; at 60 frames a second a frame holds 735 samples.
inline constexpr int kSampleRate = 44100;
// The largest picture the capture has the device draw (the asked size times the supersampling).
inline constexpr int kMaxRenderSize = 8192;

struct CaptureOptions {
    std::string showFolder = ".";
    int width = 640;
    int height = 480;
    int fps = 60;
    // The range written out and timed, in seconds of the show: from <= t < to.
    double from = 0.0;
    double to = kShowSeconds;
    std::vector<double> stills;  // seconds
    std::string outFolder;       // stills, contact sheet, report; empty: none
    std::string video;           // an .mp4 file; empty: none
    std::string wav;             // empty: none
    // Mesa's software rasteriser by default, so that pictures are the same on every machine.
    bool gpu = false;
    // The show is drawn this many times wider and higher, and each pixel of the stills and the
    // video is the mean of a supersample x supersample block: antialiased edges and texture
    // detail, the same on every run. 1 gives the plain frames, as the show draws them.
    int supersample = 2;
    bool help = false;
    bool version = false;
};

// Reads the arguments (without the program name). False with `error` saying which argument is
// wrong and why; nothing is checked against the file system here.
bool ParseOptions(const std::vector<std::string>& args, CaptureOptions& options, std::string& error);

std::string UsageText();

// Frame numbers for the options: the show's frames are 0 .. totalFrames - 1; the range is
// firstFrame .. endFrame - 1; each still is the frame nearest its time.
struct FramePlan {
    int fps = 60;
    int totalFrames = 0;
    int firstFrame = 0;
    int endFrame = 0;
    std::vector<int> stillFrames;  // in the order of the options, clamped to the show

    // Whole milliseconds of show time at frame n, as the show's clocks read them.
    std::uint32_t Milliseconds(int frame) const;
    double Seconds(int frame) const { return static_cast<double>(frame) / fps; }
    bool InRange(int frame) const { return frame >= firstFrame && frame < endFrame; }
    bool IsStill(int frame) const;
    // The first sample of frame n at kSampleRate.
    std::int64_t FirstSample(int frame) const;
    // The last frame the run has to reach (exclusive).
    int StopFrame() const;
};

FramePlan PlanFrames(const CaptureOptions& options);

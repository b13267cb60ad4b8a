#pragma once
// The show run the way its entry runs it (window, callbacks, StartShow, the real-time message
// loop with OnFrame as the idle callback), but on a virtual clock that the capture sets to
// exactly frame n x 1000 / fps milliseconds before each frame, and on an offscreen OpenGL
// device of the asked size times the supersampling. Runs in the working directory, which must hold k3dinit.conf and
// data/ as the show folder does.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/capture/FrameReport.h"
#include "tools/capture/Options.h"

struct ShowRunSettings {
    // The size of the pictures handed on; the show is drawn `supersample` times wider and
    // higher, and each picture box-filtered down to this size.
    int width = 640;
    int height = 480;
    int supersample = 1;
    FramePlan plan;
    // Read back every frame of the range (for a video), not only the stills.
    bool readRange = false;
};

struct ShowRunResult {
    std::vector<ReportPhase> phases;
    std::vector<FrameTiming> timings;  // the frames of the range
    std::vector<PartWindow> parts;     // the effects on the timeline
};

// Called with the pixels of each frame read back (B, G, R, X bytes, row 0 at the top, tightly
// packed, at the settings' width and height). Returning false ends the run with an error.
using FramePixels = std::function<bool(int frame, const std::uint8_t* bgrx, int width, int height)>;
// Called after every frame the run passes, drawn or not.
using FrameProgress = std::function<void(int frame)>;

// One run per process: the show's state is process-wide. False with `error` when the display
// layer, the engine or a frame handler failed; broken data files end the process through the
// show's own fatal-error path.
bool RunShow(const ShowRunSettings& settings, const FramePixels& pixels, const FrameProgress& progress,
             ShowRunResult& result, std::string& error);

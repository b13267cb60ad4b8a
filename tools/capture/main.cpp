// lumare-capture: the show rendered frame-exact to stills, a contact sheet, a WAV, an MP4 and a
// frame-time report. See UsageText (--help) for the options.
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "3deng_dx8/FatalError.h"
#include "LumareVersion.h"
#include "tools/capture/Cleanup.h"
#include "tools/capture/ContactSheet.h"
#include "tools/capture/FrameReport.h"
#include "tools/capture/Image.h"
#include "tools/capture/Options.h"
#include "tools/capture/Process.h"
#include "tools/capture/ShowRun.h"
#include "tools/capture/Sound.h"
#include "tools/capture/VideoEncoder.h"
#include "tools/capture/Workspace.h"

namespace fs = std::filesystem;

namespace {

// Exit statuses: 2 for a command line that does not parse, 1 for every failure reported through
// Fail.
constexpr int kUsage = 2;
constexpr int kFailed = 1;
// Relative, so it resolves only after EnterWorkspace has moved the process beside the data link.
const char* const kModule = "data/ZEP-MOON.XM";

// Kept outside main because the fatal-error handler receives nothing but a message. Holds the
// absolute path, set before the working directory changes.
std::string showFolderForMessages;

// Returns the exit status, so that main can report and leave in one statement.
int Fail(const std::string& problem) {
    // A failure the interruption caused is not reported: the interruption is.
    capture::SettleIfInterrupted();
    std::fprintf(stderr, "lumare-capture: %s\n", problem.c_str());
    return kFailed;
}

void ReportShowStop(const std::string& message) {
    std::fprintf(stderr, "lumare-capture: the show stopped: %s\n(data/ there is %s/data)\n", message.c_str(),
                 showFolderForMessages.c_str());
}

// The first three fields, the averages over 1, 5 and 15 minutes; "unknown" if the file is missing
// or any of them cannot be read.
std::string LoadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string a, b, c;
    in >> a >> b >> c;
    return in ? a + " " + b + " " + c : "unknown";
}

// Zero-padded to seven characters, so names sort by time below 1000 seconds: 12.5 gives
// still-012.500.png.
std::string StillName(double seconds) {
    char name[48];
    std::snprintf(name, sizeof name, "still-%07.3f.png", seconds);
    return name;
}

// One line, rewritten in place on a terminal; elsewhere a line every ten seconds of the show.
class Progress {
public:
    // The plan is held by reference and must outlive this object.
    Progress(const FramePlan& plan) : plan_(plan), tty_(isatty(STDERR_FILENO) != 0), began_(Clock::now()) {}

    // Expects the frame's index from 0. The last frame is always shown; before it, a terminal gets
    // at most four updates a second, and other output one line per 10 x fps frames, so every 250th
    // at 25 fps.
    void Frame(int frame) {
        const auto now = Clock::now();
        const int done = frame + 1;
        const bool last = done >= plan_.StopFrame();
        if (tty_) {
            if (!last && now - shown_ < std::chrono::milliseconds(250)) return;
        } else if (!last && done % (plan_.fps * 10) != 0) {
            return;
        }
        shown_ = now;
        const double elapsed = std::chrono::duration<double>(now - began_).count();
        const double rate = elapsed > 0 ? done / elapsed : 0.0;
        // Judged by the mean speed since construction: 500 of 2000 frames in 10 s is 50 frames/s,
        // so 1500 / 50 = 30 s are left, printed as 0:30.
        const double left = rate > 0 ? (plan_.StopFrame() - done) / rate : 0.0;
        // On a terminal the carriage return goes back to the line's start, and the two trailing
        // blanks cover the end of a slightly longer line before it. The last update ends the line
        // so that later messages start on a new one.
        std::fprintf(stderr, "%scapture: %6.1f s of %.1f s (frame %d of %d), %5.1f frames/s, %d:%02d left%s",
                     tty_ ? "\r" : "", plan_.Seconds(done), plan_.Seconds(plan_.StopFrame()), done, plan_.StopFrame(),
                     rate, static_cast<int>(left) / 60, static_cast<int>(left) % 60, tty_ && !last ? "  " : "\n");
        std::fflush(stderr);
    }

private:
    using Clock = std::chrono::steady_clock;
    const FramePlan& plan_;
    bool tty_;
    Clock::time_point began_;
    Clock::time_point shown_{};
};

}  // namespace

// Checks what can fail cheaply first, then enters the workspace, renders the sound, starts the
// encoder, runs the show, and finishes video, sheet and report in that order. Any early return
// after the encoder exists abandons an unfinished video through its destructor.
int main(int argc, char** argv) {
    // Before any thread starts, so that every thread leaves the signals to the watcher.
    capture::WatchInterruptions();
    CaptureOptions options;
    std::string error;
    if (!ParseOptions(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
        std::fprintf(stderr, "lumare-capture: %s (lumare-capture --help lists the options)\n", error.c_str());
        return kUsage;
    }
    if (options.help) {
        std::fputs(UsageText().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("lumare-capture %s\n", LUMARE_VERSION);
        return 0;
    }
    const auto wallBegan = std::chrono::steady_clock::now();
    // Read before the capture's own work raises it, so it tells how busy the machine already was.
    const std::string loadAverage = LoadAverage();

    // Every path is taken before the capture moves into its working folder.
    std::error_code ec;
    const std::string out = options.outFolder.empty() ? "" : fs::absolute(options.outFolder, ec).string();
    const std::string video = options.video.empty() ? "" : fs::absolute(options.video, ec).string();
    std::string wav = options.wav.empty() ? "" : fs::absolute(options.wav, ec).string();
    showFolderForMessages = fs::absolute(options.showFolder, ec).string();
    if (!out.empty()) {
        // The error code is not looked at: the test below decides, and a folder that already
        // exists passes it.
        fs::create_directories(out, ec);
        if (!fs::is_directory(out)) return Fail(out + ": cannot make this folder");
    }
    // Unlike the output folder, these parents are not created. An absolute path has a parent even
    // if the user gave a bare file name.
    for (const std::string& file : {video, wav}) {
        if (!file.empty() && !fs::is_directory(fs::path(file).parent_path())) {
            return Fail(file + ": its folder does not exist");
        }
    }
    if (!video.empty() && !FindProgram("ffmpeg")) {
        return Fail("ffmpeg is not installed (Debian's package ffmpeg; scripts/install-deps.sh installs it)");
    }
    // The output folder also receives the report, whose chart needs gnuplot; asked now rather than
    // after the whole run.
    if (!out.empty() && !FindProgram("gnuplot")) {
        return Fail("gnuplot is not installed (Debian's package gnuplot-nox; scripts/install-deps.sh installs it)");
    }
    // Mesa reads this when its OpenGL library starts up, so it must be set before the show opens
    // its display.
    if (!options.gpu) setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);

    const FramePlan plan = PlanFrames(options);
    // An empty range is an error only for a video; stills and the WAV can do without one.
    if (plan.firstFrame == plan.endFrame && !video.empty()) {
        return Fail("the range holds no frame at " + std::to_string(options.fps) +
                    " frames a second: no video to make");
    }
    // The show draws at the multiplied size: 640x480 with a supersampling of 2 configures
    // 1280x960. The encoder and the report get the plain size.
    if (!EnterWorkspace(options.showFolder, options.width * options.supersample, options.height * options.supersample,
                        options.gpu, error)) {
        return Fail(error);
    }
    SetFatalErrorHandler(ReportShowStop);

    // The sound first: it is quick, and the video reads it as it encodes.
    std::string sound = wav;
    // The process is in the workspace by now, so a WAV made only for the video lies there and goes
    // with it at cleanup.
    if (sound.empty() && !video.empty()) sound = (fs::current_path() / "sound.wav").string();
    if (!sound.empty()) {
        // The sound is cut at the same two frames that bound the video, which keeps both tracks
        // starting together.
        if (!RenderModuleToWav(kModule, plan.FirstSample(plan.firstFrame), plan.FirstSample(plan.endFrame), sound,
                               error)) {
            // Fatal only when the WAV itself was asked for. Otherwise the cleared name makes the
            // encoder start without a sound input, and the video is still made.
            if (!wav.empty()) return Fail(error + "; no WAV written");
            std::fprintf(stderr, "lumare-capture: %s; the video has no sound\n", error.c_str());
            sound.clear();
        } else if (!wav.empty()) {
            std::printf("lumare-capture: sound: %s\n", wav.c_str());
        }
    }

    // The sound alone needs no frames.
    if (out.empty() && video.empty()) return 0;

    VideoEncoder encoder;
    if (!video.empty() && !encoder.Start(video, options.width, options.height, options.fps, sound, error)) {
        return Fail(error);
    }

    std::map<int, RgbImage> stills;
    bool writeFailed = false;
    bool encoderStopped = false;
    // Runs for each picture read back; one frame can be both a still and part of the video. The
    // two flags record which step refused, because RunShow's own error cannot tell.
    const FramePixels pixels = [&](int frame, const std::uint8_t* bgrx, int width, int height) {
        if (plan.IsStill(frame)) {
            RgbImage image = FromBgrx(bgrx, width, height);
            if (!WritePng(out + "/" + StillName(plan.Seconds(frame)), image, error)) {
                writeFailed = true;
                return false;
            }
            stills[frame] = std::move(image);
        }
        if (!video.empty() && plan.InRange(frame)) {
            // The encoder gets a copy of its own, since its thread writes it after this callback
            // has returned; at 640x480 that is 1,228,800 bytes.
            if (!encoder.Push(std::vector<std::uint8_t>(bgrx, bgrx + static_cast<std::size_t>(width) * height * 4))) {
                encoderStopped = true;
                return false;
            }
        }
        return true;
    };
    Progress progress(plan);
    // Without a video, a run of ten seconds of frames or fewer stays quiet: at 25 fps, up to 250.
    const bool showProgress = !video.empty() || plan.StopFrame() - plan.firstFrame > options.fps * 10;
    const FrameProgress onProgress = [&](int frame) {
        if (showProgress) progress.Frame(frame);
    };

    ShowRunSettings settings;
    settings.width = options.width;
    settings.height = options.height;
    settings.supersample = options.supersample;
    settings.plan = plan;
    // Without a video only the stills need reading back.
    settings.readRange = !video.empty();
    ShowRunResult result;
    std::string runError;
    const bool ran = RunShow(settings, pixels, onProgress, result, runError);
    // An encoder that stopped taking frames says why when it is waited for.
    if (!video.empty() && (ran || encoderStopped) && !encoder.Finish(error)) return Fail(error);
    // A failed still left its reason in error, while other failures of the run are in runError.
    if (!ran) return Fail(writeFailed ? error : runError);
    if (!video.empty()) std::printf("lumare-capture: video: %s\n", video.c_str());

    if (!out.empty()) {
        std::vector<SheetEntry> sheet;
        // Follows the plan's order and passes over stills the run did not deliver.
        for (int frame : plan.stillFrames) {
            auto it = stills.find(frame);
            if (it != stills.end()) sheet.push_back({plan.Seconds(frame), it->second});
        }
        if (!sheet.empty()) {
            if (!WritePng(out + "/sheet.png", MakeContactSheet(sheet), error)) return Fail(error);
            std::printf("lumare-capture: %zu stills and their contact sheet: %s/sheet.png\n", sheet.size(),
                        out.c_str());
        }
        ReportInput report;
        report.width = options.width;
        report.height = options.height;
        report.fps = options.fps;
        report.gpu = options.gpu;
        // The times of the planned frames, not the ones typed, which may fall between two frames.
        report.from = plan.Seconds(plan.firstFrame);
        report.to = plan.Seconds(plan.endFrame);
        report.loadAverage = loadAverage;
        // Taken before the report is written, so it is a little less than the wall time printed at
        // the end.
        report.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBegan).count();
        report.phases = result.phases;
        report.parts = result.parts;
        report.frames = result.timings;
        if (!WriteReport(out, report, error)) return Fail(error);
        std::printf("lumare-capture: report: %s/report.json, frames.csv, report.png\n%s", out.c_str(),
                    ReportSummaryText(report).c_str());
    }
    // An interruption that arrived during the last steps is dealt with before success is
    // announced.
    capture::SettleIfInterrupted();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBegan).count();
    std::printf("lumare-capture: %.1f s of the show in %.1f s of wall time (load average at start %s)\n",
                plan.Seconds(plan.endFrame) - plan.Seconds(plan.firstFrame), wall, loadAverage.c_str());
    return 0;
}

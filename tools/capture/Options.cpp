/*
 * Turns the command line into CaptureOptions and those into a FramePlan of whole frame numbers.
 * ParseOptions checks each value as it reads it, then checks the combinations once all arguments
 * are known, because options may come in any order. PlanFrames relies on those checks: it divides
 * and clamps without testing the frame rate or the times again. The FramePlan methods derive times
 * and sample positions from the frame number itself, so rounding does not build up over the show.
 */
#include "tools/capture/Options.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// The whole text must be the number: "60x", " 60", "+60" and an empty text all fail. On false
// `value` may already have changed, as "60x" stores 60 before the end check fails.
bool ParseInt(const std::string& text, int& value) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end;
}

// from_chars also reads "inf" and "nan", which the isfinite test turns away. Exponents are
// accepted, so "1e1" is 10 seconds.
bool ParseSeconds(const std::string& text, double& value) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end && std::isfinite(value);
}

// Splits at the first lower-case x; in "640x480x2" the second part is "480x2", which ParseInt
// refuses.
bool ParseSize(const std::string& text, int& width, int& height) {
    const std::size_t x = text.find('x');
    return x != std::string::npos && ParseInt(text.substr(0, x), width) && ParseInt(text.substr(x + 1), height);
}

// A time within the show, for --from, --to and --stills.
bool ShowTime(const std::string& text, double& value, bool endInclusive) {
    if (!ParseSeconds(text, value)) return false;
    // 112 itself is valid as the exclusive end of a range, but no frame starts there, so --from
    // and --stills must stay below it.
    return value >= 0.0 && (endInclusive ? value <= kShowSeconds : value < kShowSeconds);
}

}  // namespace

// The defaults and limits in this text are written out by hand; they have to be changed together
// with CaptureOptions and the checks in ParseOptions.
std::string UsageText() {
    return "usage: lumare-capture [options]\n"
           "Runs the show's start-up and frames on a virtual clock and an offscreen device, frame n\n"
           "at exactly n x 1000 / fps ms, and writes what is asked for. The show always runs from\n"
           "0 s; frames before --from are run without being drawn.\n"
           "  --show DIR       the show folder, holding data/ (default: the current folder)\n"
           "  --size WxH       picture size (default 640x480)\n"
           "  --fps N          frames a second (default 60)\n"
           "  --from S         first second written out and timed (default 0)\n"
           "  --to S           end of the range, exclusive (default 112); --to equal to --from\n"
           "                   leaves the range empty: only the stills are drawn\n"
           "  --stills T,T,..  seconds to save as PNG stills and on a contact sheet (needs --out)\n"
           "  --out DIR        stills, contact sheet (sheet.png) and frame-time report\n"
           "                   (report.json, frames.csv, report.png)\n"
           "  --video FILE     an MP4 (H.264 and AAC) of the range, made by ffmpeg\n"
           "  --wav FILE       the music of the range, rendered offline at the show's mixing rate\n"
           "                   (44.1 kHz, 16-bit stereo)\n"
           "  --aa N           antialiasing: the show is drawn N times wider and higher and each\n"
           "                   pixel is the mean of N x N (1 to 4, default 2)\n"
           "  --no-aa          the plain frames, as the show draws them (--aa 1)\n"
           "  --gpu            draw on the GPU's driver instead of Mesa's software rasteriser\n"
           "  --help           this text\n"
           "  --version        the version\n"
           "Every file is written under a temporary name beside its own and renamed once complete.\n"
           "Exit status: 0 done, 1 failed (the message says why), 2 bad arguments, 128 + N\n"
           "interrupted by signal N (SIGTERM, SIGINT, SIGHUP).\n";
}

// Writes into `options` as it goes, so after a false return some fields may already hold new
// values. A repeated option overrides the earlier one, and --aa and --no-aa set the same field, so
// the later of the two counts.
bool ParseOptions(const std::vector<std::string>& args, CaptureOptions& options, std::string& error) {
    auto fail = [&error](const std::string& text) {
        error = text;
        return false;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            options.help = true;
            continue;
        }
        if (arg == "--version") {
            options.version = true;
            continue;
        }
        if (arg == "--gpu") {
            options.gpu = true;
            continue;
        }
        if (arg == "--no-aa") {
            options.supersample = 1;
            continue;
        }
        // Names the options that take a value, so that an unknown option is reported as such
        // before a value is looked for. A new valued option needs an entry here and a branch
        // below; with the entry alone its value would be read and dropped.
        static const char* const valued[] = {"--show",   "--size", "--fps",   "--from", "--to",
                                             "--stills", "--out",  "--video", "--wav",  "--aa"};
        if (std::find_if(std::begin(valued), std::end(valued), [&](const char* v) { return arg == v; }) ==
            std::end(valued)) {
            return fail((arg.rfind('-', 0) == 0 ? "unknown option " : "unexpected argument ") + arg);
        }
        // The next argument is taken as the value whatever it begins with, so "--from -1" reaches
        // the range check and gets its message. An empty value is refused here, which leaves an
        // empty string in the options to mean "not given".
        if (i + 1 >= args.size() || args[i + 1].empty()) return fail(arg + " needs a value");
        const std::string& value = args[++i];
        if (arg == "--show") {
            options.showFolder = value;
        } else if (arg == "--size") {
            if (!ParseSize(value, options.width, options.height) || options.width < 16 || options.height < 16 ||
                options.width > 4096 || options.height > 4096) {
                return fail("--size " + value + ": expected WIDTHxHEIGHT, each from 16 to 4096");
            }
        } else if (arg == "--fps") {
            if (!ParseInt(value, options.fps) || options.fps < 1 || options.fps > 240) {
                return fail("--fps " + value + ": expected a whole number from 1 to 240");
            }
        } else if (arg == "--from") {
            if (!ShowTime(value, options.from, false))
                return fail("--from " + value + ": expected seconds from 0 to below 112");
        } else if (arg == "--to") {
            if (!ShowTime(value, options.to, true)) return fail("--to " + value + ": expected seconds from 0 to 112");
        } else if (arg == "--stills") {
            options.stills.clear();
            std::size_t at = 0;
            // The <= lets an empty item after a trailing comma be seen: "1,2," has size 4, and at
            // position 4 the item is empty and fails. For "5,10" the last item ends at 4, `at`
            // becomes 5 and the loop stops.
            while (at <= value.size()) {
                const std::size_t comma = std::min(value.find(',', at), value.size());
                double t = 0.0;
                if (!ShowTime(value.substr(at, comma - at), t, false)) {
                    return fail("--stills " + value + ": expected seconds from 0 to below 112, separated by commas");
                }
                options.stills.push_back(t);
                at = comma + 1;
            }
        } else if (arg == "--out") {
            options.outFolder = value;
        } else if (arg == "--video") {
            options.video = value;
        } else if (arg == "--wav") {
            options.wav = value;
        } else if (arg == "--aa") {
            if (!ParseInt(value, options.supersample) || options.supersample < 1 || options.supersample > 4) {
                return fail("--aa " + value + ": expected a whole number from 1 (none) to 4");
            }
        }
    }
    // Asking for help or the version needs no output option, so the combination checks are
    // skipped; a bad argument has still failed above.
    if (options.help || options.version) return true;
    // An empty range (from = to) draws the stills alone.
    if (options.from > options.to || (options.from == options.to && options.stills.empty())) {
        return fail("--from must be before --to");
    }
    if (!options.stills.empty() && options.outFolder.empty()) return fail("--stills needs --out for the pictures");
    if (options.outFolder.empty() && options.video.empty() && options.wav.empty()) {
        return fail("nothing to write: give --out, --video or --wav");
    }
    // The limit applies to the size drawn, not the size asked for: 4096 with --aa 2 is drawn at
    // 8192 and passes, with --aa 3 it would be 12288 and is refused.
    if (options.width * options.supersample > kMaxRenderSize || options.height * options.supersample > kMaxRenderSize) {
        return fail("--size " + std::to_string(options.width) + "x" + std::to_string(options.height) + " with --aa " +
                    std::to_string(options.supersample) + " would be drawn at " +
                    std::to_string(options.width * options.supersample) + "x" +
                    std::to_string(options.height * options.supersample) + ", more than " +
                    std::to_string(kMaxRenderSize) + " a side: give a smaller --aa");
    }
    // H.264 in the common 4:2:0 form halves the colour planes.
    if (!options.video.empty() && (options.width % 2 != 0 || options.height % 2 != 0)) {
        return fail("--video needs an even width and height");
    }
    return true;
}

// Rounds down, so at 60 frames a second frames 1, 2 and 3 are at 16, 33 and 50 ms.
std::uint32_t FramePlan::Milliseconds(int frame) const {
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(frame) * 1000 / fps);
}

bool FramePlan::IsStill(int frame) const {
    return std::find(stillFrames.begin(), stillFrames.end(), frame) != stillFrames.end();
}

// Rounds down where a frame is not a whole number of samples: at 24 frames a second, frame 1
// starts at 1837 and frame 2 at 3675, so neighbouring frames can differ by one sample in length.
std::int64_t FramePlan::FirstSample(int frame) const { return static_cast<std::int64_t>(frame) * kSampleRate / fps; }

// A still may lie beyond the range: with the range ending at frame 600 and a still at frame 900,
// the run has to go on to 901.
int FramePlan::StopFrame() const {
    int stop = endFrame;
    for (int still : stillFrames) stop = std::max(stop, still + 1);
    return stop;
}

// Expects options that ParseOptions accepted, in particular a frame rate of at least 1.
FramePlan PlanFrames(const CaptureOptions& options) {
    FramePlan plan;
    plan.fps = options.fps;
    // Frames whose whole-millisecond time is below 112 s; the next one ends the show.
    plan.totalFrames = static_cast<int>((static_cast<std::int64_t>(kShowSeconds * 1000) * options.fps + 999) / 1000);
    // Gives the first frame at or after a time, so 0.01 s at 60 frames a second is frame 1. The
    // small subtraction absorbs floating-point noise: 0.07 * 100 comes out just above 7, and ceil
    // alone would give frame 8.
    auto frameAt = [&](double seconds) { return static_cast<int>(std::ceil(seconds * options.fps - 1e-9)); };
    plan.firstFrame = std::clamp(frameAt(options.from), 0, plan.totalFrames);
    // The lower bound keeps the end from falling before the start. A range shorter than one frame
    // can be empty: 0.005 s to 0.01 s at 60 frames a second gives 1 for both ends.
    plan.endFrame = std::clamp(frameAt(options.to), plan.firstFrame, plan.totalFrames);
    for (double t : options.stills) {
        // Stills round to the nearest frame, unlike the range: 10.01 s at 60 frames a second is
        // 600.6, so frame 601. A time just below 112 s can round to totalFrames, which the clamp
        // brings back to the last frame. Two close times may give the same frame twice.
        plan.stillFrames.push_back(
            std::clamp(static_cast<int>(std::llround(t * options.fps)), 0, plan.totalFrames - 1));
    }
    return plan;
}

// lumare-director: the show in its window under a player's keys, for whoever is changing it.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "LumareVersion.h"
#include "tools/common/CommandLine.h"
#include "tools/director/Director.h"
#include "tools/director/Reload.h"
#include "tools/director/Transport.h"

namespace {

const char* const kUsage =
    "usage: lumare-director [--show DIR] [--at SECONDS] [--loop FROM:TO] [--paused] [--strip]\n"
    "  Plays the show in its window, from the show's own code and data, with a player's keys.\n"
    "  --show DIR       the show folder (k3dinit.conf and data/); default the working directory\n"
    "  --at SECONDS     start there (0 to 112; default 0)\n"
    "  --loop FROM:TO   play FROM to TO seconds over and over\n"
    "  --paused         start paused\n"
    "  --strip          start with the strip (key F) on\n"
    "  --check-data     load the show offscreen and end: status 0 when it loads (R's check)\n"
    "  --help, --version\n"
    "Keys: Space pause/resume; Left/Right 1 s (with Shift one frame, 1/60 s); Up/Down 10 s;\n"
    "  Home back to 0; M mark the current frame; L loop the current second, or the last two\n"
    "  marks, or clear the loop; R reload the data (scenes, pictures, music) and come back to\n"
    "  the same time, or keep the show and say what failed; F the strip along the bottom (the\n"
    "  effects' windows, the loop, the time, the frame's time against the 60 Hz budget);\n"
    "  Escape quits. The title shows the time, the effects drawing and the last frame's time.\n";

}  // namespace

// Options are checked before anything starts; then the process either loads the data once and ends
// (--check-data) or opens the show and stays in Run until it closes.
int main(int argc, char** argv) {
    const lumare::cli::Arguments args({"lumare-director",
                                       kUsage,
                                       {{"--show", true},
                                        {"--at", true},
                                        {"--loop", true},
                                        {"--paused", false},
                                        {"--strip", false},
                                        {"--check-data", false}},
                                       {}},
                                      argc, argv);
    // When the parser has already settled on an exit status, the program ends with it before
    // looking at an option.
    if (args.Exit()) return *args.Exit();

    director::Settings settings;
    if (auto at = args.Value("--at")) {
        double seconds = 0;
        if (!director::ParseSeconds(*at, seconds))
            return args.Refuse("--at " + *at + ": expected a time in seconds from 0 to 112");
        settings.start.frame = director::FrameAt(seconds);
    }
    if (auto loop = args.Value("--loop")) {
        director::Loop value;
        std::string problem;
        if (!director::ParseLoop(*loop, value, problem)) return args.Refuse(problem);
        settings.start.loop = value;
        // A loop given alone starts at its own first frame: --loop 10:12 starts at frame 600. With
        // --at, that frame is kept even outside the loop, which matters to a reload, since it
        // passes both.
        if (!args.Has("--at")) settings.start.frame = value.from;
    }
    settings.start.paused = args.Has("--paused");
    settings.start.strip = args.Has("--strip");
    if (auto show = args.Value("--show")) {
        // Has to come before Open, which reads k3dinit.conf and data/ from the working directory.
        // The directory also outlasts the exec of a reload and is inherited by its check, so
        // neither needs --show again.
        if (chdir(show->c_str()) != 0) {
            std::fprintf(stderr, "lumare-director: %s: %s\n", show->c_str(), std::strerror(errno));
            return 1;
        }
    }

    if (args.Has("--check-data")) {
        // A reload's check: the show's start-up, offscreen and silent, and nothing more.
        settings = director::Settings{};
        // The fresh settings start at frame 0 without loop or strip, whatever other options were
        // given; the working directory set above still counts.
        settings.offscreen = true;
        settings.width = 64;
        settings.height = 48;
        std::string error;
        // A reload reads this text through its pipe and takes the title's reason from it; status 1
        // keeps it from replacing the running show.
        if (!director::Open(settings, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        return 0;
    }
    // The program's own file, by its real name: the link /proc/self/exe names whichever
    // program reads it, and the check runs beside this one.
    std::error_code unknown;
    std::string self = std::filesystem::read_symlink("/proc/self/exe", unknown).string();
    // If the link cannot be read, the path comes back empty and the link itself is used.
    if (unknown) self = "/proc/self/exe";
    // Only argv[0] is kept, because ReloadArguments adds --at, --paused, --strip and --loop from
    // the transport of that moment; passing the first ones on as well would give them twice.
    director::SetUpReload(self, {argv[0]});
    std::string error;
    if (!director::Open(settings, error)) {
        std::fprintf(stderr, "lumare-director: %s\n", error.c_str());
        return 1;
    }
    director::Run();
    return 0;
}

// mkdata: makes the show's data folder: both scene files, the loading picture, the scroller and
// its mask, the firework sprite and every map the scenes name. Same bytes on every run.
//
//   mkdata FOLDER
//   mkdata --icon FILE.png     (the package's icon)
//
// Every file is written under a temporary name and renamed once complete: a run that fails or
// is interrupted leaves the files of the previous run, never half a file.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "tools/common/CommandLine.h"
#include "tools/mkdata/Icon.h"
#include "tools/mkdata/Pictures.h"
#include "tools/mkdata/Scenes.h"
#include "tools/mkdata/Typesetter.h"

int main(int argc, char** argv) {
    // --icon draws the package's icon alone, so it takes no data folder.
    bool iconOnly = false;
    for (int i = 1; i < argc && std::string(argv[i]) != "--"; ++i)
        iconOnly = iconOnly || std::string(argv[i]).rfind("--icon", 0) == 0;
    const lumare::cli::Arguments args({"mkdata",
                                       "usage: mkdata FOLDER | mkdata --icon FILE.png\n"
                                       "  Makes the show's data set into FOLDER (made if need be): the two scene\n"
                                       "  files, the loading picture, the scroller and its mask, the firework sprite\n"
                                       "  and every map the scenes name. The same bytes on every run.\n"
                                       "  --icon FILE.png  draws the package's icon instead: the day's heart, 256\n"
                                       "                   pixels square on a transparent ground\n"
                                       "  --help, --version\n",
                                       {{"--icon", true}},
                                       iconOnly ? std::vector<std::string>{} : std::vector<std::string>{"FOLDER"}},
                                      argc, argv);
    if (args.Exit()) return *args.Exit();
    if (const auto icon = args.Value("--icon")) {
        MakeIcon(*icon);
        return 0;
    }
    const std::string folder = args.Operands()[0];
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        std::fprintf(stderr, "mkdata: cannot create %s: %s\n", folder.c_str(), error.message().c_str());
        return 1;
    }
    Typesetter type;
    SaveScene(DayScene(), folder, "tourta.3ds");
    SaveScene(NightScene(), folder, "orvennia.3ds");
    MakeLoadingPicture(folder, type);
    MakeNames(folder, type);
    MakeScroller(folder, type);
    MakeScrollerFalloff(folder);
    MakeSpriteStar(folder);
    MakeFrosting(folder);
    MakeMarble(folder);
    MakeMeadow(folder);
    MakeHills(folder);
    MakeDayEnvironment(folder);
    MakeNightEnvironment(folder);
    MakeGold(folder);
    MakeStarfield(folder);
    return 0;
}

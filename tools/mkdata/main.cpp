// mkdata: makes the show's data folder: both scene files, the loading picture, the scroller and
// its mask, the firework sprite and every map the scenes name. Same bytes on every run.
//
//   mkdata FOLDER
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "tools/mkdata/Icon.h"
#include "tools/mkdata/Pictures.h"
#include "tools/mkdata/Scenes.h"
#include "tools/mkdata/Typesetter.h"

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--icon") { MakeIcon(argv[2]); return 0; }  // the package's icon
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkdata FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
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

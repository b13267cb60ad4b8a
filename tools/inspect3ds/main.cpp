// inspect3ds: shows what the scene loader makes of a 3DS file, and whether the file provides
// what an effect of the show needs. Loads on the recording device: no display is needed.
//
//   inspect3ds [--json] [--check heart|scroller] [--data FOLDER] FILE
//
// Texture maps are looked up under FOLDER (default: the folder of FILE), as the show looks them
// up under its data folder. Exit status: 0 fine, 1 items missing for --check, 2 bad usage or a
// file that cannot be loaded.
#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "3deng_dx8/3dengine/EngineException.h"
#include "3deng_dx8/FatalError.h"
#include "3deng_dx8/SceneLoader/SceneLoader.h"
#include "3deng_dx8/objects/Scene.h"
#include "tools/common/CommandLine.h"
#include "tools/common/FolderCheck.h"
#include "tools/inspect3ds/EffectNeeds.h"
#include "tools/inspect3ds/RecordContext.h"
#include "tools/inspect3ds/ReportOutput.h"
#include "tools/inspect3ds/SceneFileCheck.h"

namespace {

constexpr int kMissing = 1;
constexpr int kFailed = 2;

const char* const kHelp =
    "usage: inspect3ds [--json] [--check heart|scroller] [--data FOLDER] FILE\n"
    "  Shows what the scene loader makes of a 3DS file: objects, materials and maps, lights,\n"
    "  cameras, paths and the ambient colour. No display is needed.\n"
    "  --json            the report as JSON\n"
    "  --check EFFECT    whether the file holds what the heart or the scroller effect needs\n"
    "                    (status 1 and the missing items named when it does not)\n"
    "  --data FOLDER     where the texture maps are (default: the folder of FILE)\n"
    "  --help, --version\n"
    "  Exit status: 0 fine, 1 items missing for --check, 2 bad usage or a file that cannot be loaded.\n";

int Fail(const std::string& file, const std::string& problem) {
    std::fprintf(stderr, "inspect3ds: %s: %s\n", file.c_str(), problem.c_str());
    return kFailed;
}

std::string FolderOf(const std::string& file) {
    std::size_t slash = file.find_last_of('/');
    return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

}  // namespace

int main(int argc, char** argv) {
    const lumare::cli::Arguments args(
        {"inspect3ds", kHelp, {{"--json", false}, {"--check", true}, {"--data", true}}, {"FILE"}}, argc, argv);
    if (args.Exit()) return *args.Exit();
    const bool json = args.Has("--json");
    std::optional<Effect> check;
    if (const std::optional<std::string> name = args.Value("--check")) {
        check = ParseEffect(*name);
        if (!check) return args.Refuse("unknown effect \"" + *name + "\" (heart or scroller)");
    }
    std::optional<std::string> dataFolder = args.Value("--data");
    if (dataFolder) {
        // Without this, a folder that is not there reads as a scene whose maps are all missing,
        // or, for a scene that names none, as one that provides everything.
        if (std::string problem = FolderProblem(*dataFolder); !problem.empty())
            return Fail("data folder " + *dataFolder, problem);
        if (!dataFolder->empty() && dataFolder->back() != '/') *dataFolder += '/';
    }
    const std::string file = args.Operands()[0];

    // The loader treats a file it cannot open as fatal; say it plainly first.
    if (std::string problem = SceneFileProblem(file); !problem.empty()) return Fail(file, problem);

    // A broken file is reported and ends the program here, not in the loader.
    SetFatalErrorHandler(ThrowingFatalErrorHandler);
    try {
        RecordContext context(false);
        SetLoaderContext(context.Get());
        SetDataFolder(dataFolder.value_or(FolderOf(file)));
        std::unique_ptr<Scene> scene;
        if (!LoadScene(file, scene)) {
            return Fail(file, "not a 3DS scene: it holds no editor chunk (0x3D3D)");
        }
        SceneReport report = MakeSceneReport(file, *scene);
        std::string out = json ? ReportJson(report) : ReportText(report);
        std::fwrite(out.data(), 1, out.size(), stdout);
        std::fflush(stdout);
        SetLoaderContext(nullptr);
        scene.reset();

        if (check) {
            std::vector<std::string> missing = MissingItems(report, *check);
            if (!missing.empty()) {
                std::string list;
                for (const std::string& item : missing) list += (list.empty() ? "" : ", ") + item;
                std::fprintf(stderr, "inspect3ds: %s: missing for the %s effect: %s\n", file.c_str(),
                             EffectName(*check), list.c_str());
                return kMissing;
            }
            std::fprintf(stderr, "inspect3ds: %s: provides everything the %s effect needs\n", file.c_str(),
                         EffectName(*check));
        }
        return 0;
    } catch (const FatalErrorException& e) {
        return Fail(file, std::string("broken scene file: ") + e.what());
    } catch (const EngineInitException& e) {
        return Fail(file, "cannot make the recording device: " + e.Reason());
    } catch (const std::bad_alloc&) {
        return Fail(file, "out of memory while loading");
    }
}

// view3ds: draws a 3DS file through the engine (LoadScene, then the scene's own Render) on the
// offscreen OpenGL device, and writes the picture as a PNG. No display is needed.
//
//   view3ds [--orbit DEGREES] [--size WxH] [--shadows] [--headlight] [--object NAME] [--data FOLDER]
//           [--out FILE.png] FILE
//
// Exit status: 0 written, 2 bad usage, a file that cannot be loaded, or no picture made.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "3deng_dx8/3dengine/EngineException.h"
#include "3deng_dx8/FatalError.h"
#include "3deng_dx8/SceneLoader/SceneLoader.h"
#include "3deng_dx8/objects/Scene.h"
#include "tools/common/CommandLine.h"
#include "tools/common/FolderCheck.h"
#include "tools/inspect3ds/SceneFileCheck.h"
#include "tools/view3ds/OffscreenContext.h"
#include "tools/view3ds/PngFile.h"
#include "tools/view3ds/SceneView.h"

namespace {

// Runs one pass from command line to picture. Options, data folder and scene file are checked
// first, so bad input ends the run before a device is created. The scene is then loaded through
// the offscreen context, optionally cut to one object, given a camera and lights, drawn once and
// read back into memory. The order matters: the loader needs its context before LoadScene, and the
// scene must be gone before the device it was loaded on.
constexpr int kFailed = 2;
// Also bounds the pixel buffer: 8192 x 8192 pixels of 4 bytes are 256 MiB, a size that still fits
// in 32 bits.
constexpr std::uint32_t kMaxSide = 8192;
// Laid out as alpha, red, green, blue: opaque, with red 0x40, green 0x48 and blue 0x50.
constexpr D3DCOLOR kBackground = 0xFF404850;

const char* const kHelp =
    "usage: view3ds [--orbit DEGREES] [--size WxH] [--shadows] [--headlight] [--object NAME]\n"
    "               [--data FOLDER] [--out FILE.png] FILE\n"
    "  Draws FILE through the engine and writes the picture as a PNG.\n"
    "  --orbit DEGREES  look from a circle around the scene (0 looks along +z, 90 along +x),\n"
    "                   25 degrees above its middle; without it, from the file's first camera\n"
    "  --size WxH       picture size (default 640x480); the scene's view is always 4:3\n"
    "  --shadows        stencil shadows: every object casts, for the lights the file marks\n"
    "  --headlight      add a white light at the camera (for files without lights of their own)\n"
    "  --object NAME    draw only the mesh object of that name (best seen with --orbit)\n"
    "  --data FOLDER    where the texture maps are (default: the folder of FILE)\n"
    "  --out FILE.png   the picture (default: FILE's name with .png, in this folder)\n"
    "  --help, --version\n"
    "  Exit status: 0 written, 2 bad usage, a file that cannot be loaded, or no picture made.\n";

// Returns the exit status so that main can report and leave in one statement. The first argument
// names whatever failed, which may be a folder or the output picture instead of the scene.
int Fail(const std::string& file, const std::string& problem) {
    std::fprintf(stderr, "view3ds: %s: %s\n", file.c_str(), problem.c_str());
    return kFailed;
}

// The slash stays on the result, so a map name can be appended directly: "models/ship.3ds" gives
// "models/", and a bare "ship.3ds" gives an empty string.
std::string FolderOf(const std::string& file) {
    const std::size_t slash = file.find_last_of('/');
    return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

std::string DefaultOutput(const std::string& file) {
    // Without a slash find_last_of returns npos, and npos + 1 wraps to 0, so the whole name is
    // kept.
    std::string name = file.substr(file.find_last_of('/') + 1);
    const std::size_t dot = name.find_last_of('.');
    // Only the last extension goes: "ship.v2.3ds" becomes "ship.v2.png". A dot in first place is
    // part of the name, so ".3ds" becomes ".3ds.png" and not just ".png".
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    return name + ".png";
}

// Writes width and height only on success, so the caller's defaults survive a refusal. For
// "640x480" the first number stops at the x and the second must reach the end of the text, so
// "640x480x" is refused.
bool ParseSize(const std::string& text, std::uint32_t& width, std::uint32_t& height) {
    char* end = nullptr;
    // strtoul reports overflow through errno and never clears it, so one reset here and one test
    // after both numbers cover the pair.
    errno = 0;
    const unsigned long w = std::strtoul(text.c_str(), &end, 10);
    if (end == text.c_str() || (*end != 'x' && *end != 'X')) return false;
    const char* rest = end + 1;
    const unsigned long h = std::strtoul(rest, &end, 10);
    // strtoul accepts a leading minus and wraps the value into the unsigned range, so the sign has
    // to be looked for in the text.
    if (end == rest || *end != '\0' || errno != 0 || text[0] == '-' || *rest == '-') return false;
    if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide) return false;
    width = static_cast<std::uint32_t>(w);
    height = static_cast<std::uint32_t>(h);
    return true;
}

// strtof also reads "inf" and "nan", and turns "1e99" into infinity, hence the isfinite test.
// Negative angles and those past 360 pass. The output is written even on failure, so callers
// should hand in a temporary.
bool ParseDegrees(const std::string& text, float& degrees) {
    char* end = nullptr;
    degrees = std::strtof(text.c_str(), &end);
    return end != text.c_str() && *end == '\0' && std::isfinite(degrees);
}

}  // namespace

int main(int argc, char** argv) {
    const lumare::cli::Arguments args({"view3ds",
                                       kHelp,
                                       {{"--orbit", true},
                                        {"--size", true},
                                        {"--shadows", false},
                                        {"--headlight", false},
                                        {"--object", true},
                                        {"--data", true},
                                        {"--out", true}},
                                       {"FILE"}},
                                      argc, argv);
    if (args.Exit()) return *args.Exit();
    // Empty means the option was not given, which differs from --orbit 0: only the latter
    // overrides a camera in the file.
    std::optional<float> orbit;
    if (const std::optional<std::string> value = args.Value("--orbit")) {
        float degrees = 0;
        if (!ParseDegrees(*value, degrees))
            return args.Refuse("--orbit takes a number of degrees, not \"" + *value + "\"");
        orbit = degrees;
    }
    std::uint32_t width = 640, height = 480;
    if (const std::optional<std::string> value = args.Value("--size"); value && !ParseSize(*value, width, height))
        return args.Refuse("--size takes WIDTHxHEIGHT, each 1 to " + std::to_string(kMaxSide) + ", not \"" + *value +
                           "\"");
    const bool shadows = args.Has("--shadows");
    const bool headlight = args.Has("--headlight");
    const std::optional<std::string> object = args.Value("--object");
    std::optional<std::string> dataFolder = args.Value("--data");
    if (dataFolder) {
        // Without this, a folder that is not there only shows as every map drawn untextured.
        if (std::string problem = FolderProblem(*dataFolder); !problem.empty())
            return Fail("data folder " + *dataFolder, problem);
        // An empty folder is left alone, since adding a slash would turn it into the root folder.
        if (!dataFolder->empty() && dataFolder->back() != '/') *dataFolder += '/';
    }
    const std::optional<std::string> output = args.Value("--out");
    // The default name replaces only an absent option, so an empty one would otherwise be used as
    // the output path.
    if (output && output->empty()) return args.Refuse("--out needs a file name");
    const std::string file = args.Operands()[0];
    if (std::string problem = SceneFileProblem(file); !problem.empty()) return Fail(file, problem);
    const std::string out = output.value_or(DefaultOutput(file));

    // A broken file is reported and ends the program here, not in the loader.
    SetFatalErrorHandler(ThrowingFatalErrorHandler);
    try {
        // Declared before the scene, so on every early return or exception the scene is destroyed
        // first, while its device still exists.
        OffscreenContext target(width, height);
        SetLoaderContext(target.Get());
        const std::string folder = dataFolder.value_or(FolderOf(file));
        SetDataFolder(folder);
        std::unique_ptr<Scene> scene;
        if (!LoadScene(file, scene)) return Fail(file, "not a 3DS scene: it holds no editor chunk (0x3D3D)");

        // The image layer names each map it could not read; a map refused for its name never
        // reaches it, so that one is named here.
        for (const std::string& name : MissingMaps(file, *scene)) {
            if (!IsSafeMapName(name))
                std::fprintf(stderr, "view3ds: %s: map \"%s\" is not below the data folder, drawn untextured\n",
                             file.c_str(), name.c_str());
        }
        // Comes before the camera is chosen, so that SceneBounds measures what is left and the
        // orbit fits the single object.
        if (object && !KeepOnlyObject(*scene, *object)) return Fail(file, "no mesh object named \"" + *object + "\"");
        // With --orbit 90 the circle wins even over a camera in the file; with neither an orbit
        // nor a camera, the angle falls back to 0.
        if (orbit || !scene->ActiveCamera()) {
            if (!orbit)
                std::fprintf(stderr, "view3ds: %s: the file has no camera; looking from --orbit 0\n", file.c_str());
            UseCamera(*scene, OrbitCamera(SceneBounds(*scene), orbit.value_or(0.0f)));
        }
        // The light slots are a fixed array of pointers in which null marks a free slot. Looked at
        // before the headlight is added, so the message speaks of the file's own lights.
        const bool lit = std::any_of(std::begin(scene->lights), std::end(scene->lights), [](Light* l) { return l; });
        if (!lit && !headlight)
            std::fprintf(stderr,
                         "view3ds: %s: the file has no lights, so only its ambient colour shows "
                         "(--headlight adds one)\n",
                         file.c_str());
        // Needs the camera settled above, because the light is placed there. A full set of slots
        // only costs the headlight; the picture is still drawn.
        if (headlight && !AddHeadlight(*scene))
            std::fprintf(stderr, "view3ds: %s: all eight light slots are taken; no headlight\n", file.c_str());
        if (shadows) SwitchShadowsOn(*scene);

        RenderFrame(target, *scene, kBackground);
        const std::vector<std::uint32_t> pixels = target.Pixels();
        // The pixels are already in memory, so the scene can be released here, and the loader lets
        // go of the context before the target is destroyed at the end of this block.
        scene.reset();
        SetLoaderContext(nullptr);
        if (pixels.empty()) return Fail(file, "the picture could not be read back from the device");
        // An empty result means success. A failure is reported under the picture's name, not the
        // scene's.
        if (std::string problem = WritePng(out, pixels, width, height); !problem.empty()) return Fail(out, problem);
        return 0;
    } catch (const FatalErrorException& e) {
        return Fail(file, std::string("broken scene file: ") + e.what());
    } catch (const EngineInitException& e) {
        return Fail(file, "cannot draw: " + e.Reason());
    } catch (const std::bad_alloc&) {
        return Fail(file, "out of memory");
    }
}

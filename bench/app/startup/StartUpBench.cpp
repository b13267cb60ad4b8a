// Start-up as a user waits for it: from reading the configuration to the show clock starting,
// each sample in a fresh process (bench/support/ColdProcess.h), phase by phase.
//
// Two subjects, run round-robin:
//  - phases: the operations start-up runs, in its order, each timed on its own: the engine
//    object and the configuration (start-up makes them together), the device, the loading
//    picture, the day scene (LoadScene), the night objects (LoadObject), the cloud frames, the
//    music, the show clock. Then the data phases once more in the same process: the steady
//    state beside the cold figures.
//  - StartShow: the shell's own start-up as one operation, warm-up included, with its own list
//    of phases (wall time only; printed indented under it), once with a shader cache that
//    earlier runs filled and once with an empty one (a first launch: the software rasteriser
//    then compiles all of its draw code). Both caches are folders of the bench's own.
// The show folder is build/show when its scenes are there (the generated data), else a fixture
// folder written here with the 3DS writer (two scenes; no picture and no music: those phases
// then measure their failed lookups only).
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "3deng_dx8/3dengine/Engine.h"
#include "3deng_dx8/3dengine/EngineSettings.h"
#include "3deng_dx8/3dengine/GraphicsContext.h"
#include "3deng_dx8/SceneLoader/SceneLoader.h"
#include "3deng_dx8/math/Matrix.h"
#include "3deng_dx8/objects/Material.h"
#include "3deng_dx8/objects/Object.h"
#include "3deng_dx8/objects/Scene.h"
#include "3deng_dx8/textureman/TextureManager.h"
#include "app/Rehearsal.h"
#include "app/ShellWindow.h"
#include "app/ShowState.h"
#include "app/StartShow.h"
#include "bench/support/BenchCommandLine.h"
#include "bench/support/ColdProcess.h"
#include "parts/StartUpPhases.h"
#include "parts/clouds/NoiseFrames.h"
#include "platform/d3d8/d3d8extras.h"
#include "platform/fmod/fmod.h"
#include "platform/win32/SdlWindow.h"
#include "tests/support/ScratchFolder.h"
#include "timeline/Timer.h"
#include "tools/3ds/SceneWriter.h"
#include "tools/common/FolderCheck.h"

namespace {

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
    std::exit(2);
}

// Times consecutive phases of one process and prints a line per phase:
// "<tag> <phase> <wall ms> <CPU ms> <minor faults> <resident MB after>".
class PhaseMeter {
public:
    explicit PhaseMeter(const char* tag) : tag_(tag) { Mark(); }
    void End(const char* phase) {
        rusage now{};
        getrusage(RUSAGE_SELF, &now);
        const double wall = cold::WallMs(), cpu = cold::CpuMs();
        std::printf("%s %s|%.3f %.3f %ld %.1f\n", tag_, phase, wall - wall_, cpu - cpu_, now.ru_minflt - faults_,
                    cold::ResidentMb());
        std::fflush(stdout);
        Mark();
    }

private:
    void Mark() {
        rusage now{};
        getrusage(RUSAGE_SELF, &now);
        faults_ = now.ru_minflt;
        wall_ = cold::WallMs();
        cpu_ = cold::CpuMs();
    }
    const char* tag_;
    long faults_ = 0;
    double wall_ = 0, cpu_ = 0;
};

HWND OpenWindow() {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    std::string reason;
    if (!StartVideo(reason)) Fail("no video: " + reason);
    RegisterShellClass();
    HWND window = OpenShellWindow("Lumare for Tarvosk & Imrel", CenterOnScreenX, CenterOnScreenY, 100, 50, 1);
    if (!window) Fail("no window");
    return window;
}

// The picture start-up draws once, the way it draws it.
void LoadingPicture(GraphicsContext& context) {
    Object picture(&context, 1);
    picture.MakePlane(4.0f, 0);
    picture.Scale(1.3333f, 1.0f, 1.0f);
    picture.material = Material(1.0f, 1.0f, 1.0f, 1.0f);
    if (TextureManager* textures = context.GetTextureManager())
        picture.material.SetTexture(textures->LoadTexture("data/loading.jpg"), 0);
    Matrix4x4 view;
    view.SetIdentity();
    view.Translate(0.0f, 0.0f, 3.6f);
    context.SetViewMatrix(view);
    context.SetDepthTest(false);
    context.SetAmbient(Color(1.0f, 1.0f, 1.0f, 1.0f));
    context.ClearTarget(0);
    picture.Render();
    context.Present();
    context.SetAmbient(Color::FromARGB(0));
    context.SetCulling(true);
    context.SetDepthTest(true);
}

// What the show loads; kept until the process ends, as the show keeps it.
void LoadData(PhaseMeter& meter, GraphicsContext* context) {
    SetLoaderContext(context);
    SetDataFolder("data/");
    static std::vector<std::unique_ptr<Scene>> scenes;
    static std::vector<std::unique_ptr<Object>> objects;
    scenes.emplace_back();
    if (!LoadScene("data/tourta.3ds", scenes.back())) Fail("data/tourta.3ds did not load");
    meter.End("day scene");
    for (const char* name : {"Plane01", "Plane01", "Plane01", "Orvennia", "Starfield"}) {
        objects.emplace_back();
        LoadObject("data/orvennia.3ds", name, objects.back());
    }
    meter.End("night objects");
    std::string error;
    if (BuildNoiseFrames(context, error) == 0) Fail("cloud frames: " + error);
    meter.End("clouds");
}

int PhasesChild() {
    HWND window = OpenWindow();
    PhaseMeter meter("COLD");
    auto* engine = new Engine;
    EngineSettings settings = ReadConfiguration("k3dinit.conf");
    meter.End("engine, config");
    GraphicsContext* context = engine->CreateContext(window, 0, settings);
    if (!context) Fail("no context: " + engine->LastFailureReason());
    CenterWindow(window, settings.width, settings.height);
    FitClientArea(window, WS_OVERLAPPEDWINDOW);
    meter.End("device");
    LoadingPicture(*context);
    meter.End("loading picture");
    LoadData(meter, context);
    FSOUND_SetHWND(window);
    FSOUND_SetOutput(FSOUND_OUTPUT_DSOUND);
    FSOUND_SetBufferSize(200);
    FSOUND_Init(44100, 32, FSOUND_INIT_GLOBALFOCUS);
    if (FMUSIC_MODULE* song = FMUSIC_LoadSong("data/ZEP-MOON.XM")) {
        FMUSIC_SetMasterVolume(song, 250);
        FMUSIC_PlaySong(song);
    }
    meter.End("music");
    Timer clock;
    clock.Start();
    meter.End("show clock");

    // The same work again in this process: the steady state beside the first time.
    PhaseMeter again("WARM");
    ReadConfiguration("k3dinit.conf");
    again.End("engine, config");
    LoadingPicture(*context);
    again.End("loading picture");
    LoadData(again, context);
    FSOUND_Close();
    return 0;
}

// `label` follows each phase's name (which shader cache the parent gave this process).
int StartShowChild(const std::string& label) {
    // The show's own warm-up, as the program sets it.
    SetRehearsalSwitch(D3D8GlSetWarmUp);
    Show.window = OpenWindow();
    PhaseMeter meter("COLD");
    if (!StartShow()) Fail("StartShow failed");
    meter.End(("StartShow" + label).c_str());
    // Start-up's own split, wall time only.
    for (const StartUpPhase& phase : StartUpPhases())
        std::printf("COLD  %s%s|%.3f -1 -1 -1\n", phase.name.c_str(), label.c_str(), phase.ms);
    FSOUND_Close();
    return 0;
}

// Two scenes of the show's kind for when the generated data is not there.
void WriteFixture(const std::string& folder) {
    std::filesystem::create_directories(folder + "/data");
    std::ofstream(folder + "/k3dinit.conf") << "resolution = 800x600\nbpp = 32\nrefresh = 60\nzbufferdepth = 24\n"
                                               "device = hal\ntnl = true\nfullscreen = false\nantialiasing = none\n"
                                               "flipchain = double\nvsync = false\n";
    auto grid = [](const std::string& name, int columns, int rows, float offset) {
        MeshDesc m;
        m.name = name;
        std::vector<std::array<std::uint16_t, 3>> faces;
        for (int r = 0; r <= rows; ++r)
            for (int c = 0; c <= columns; ++c) {
                m.vertices.push_back({float(c) + offset, float(r), 0.3f * float((c * 7 + r * 3) % 5)});
                m.mapCoords.push_back({float(c) / float(columns), float(r) / float(rows)});
            }
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) {
                const auto a = std::uint16_t(r * (columns + 1) + c), b = std::uint16_t(a + 1),
                           d = std::uint16_t(a + columns + 1), e = std::uint16_t(d + 1);
                faces.push_back({a, b, e});
                faces.push_back({a, e, d});
            }
        m.faces = faces;
        m.faceMaterials.push_back({"Stone", {}});
        return m;
    };
    MaterialDesc stone;
    stone.name = "Stone";
    stone.diffuse = Rgb{0.6f, 0.6f, 0.55f};
    SceneDesc day;
    day.ambient = Rgb{0.2f, 0.2f, 0.2f};
    day.materials.push_back(stone);
    for (int i = 0; i < 8; ++i) day.meshes.push_back(grid("Part" + std::to_string(i), 100, 100, float(i) * 120.0f));
    day.cameras.push_back(CameraDesc{"Camera01", {0, -50, 20}, {0, 0, 0}, 0.0f, 50.0f});
    day.lights.push_back(LightDesc{"Light01", {10, 10, 40}, Rgb{}, false, {}, 45.0f, 60.0f, false, {}});
    SceneDesc night;
    night.materials.push_back(stone);
    night.meshes.push_back(grid("Plane01", 1, 1, 0.0f));
    night.meshes.push_back(grid("Orvennia", 120, 120, 0.0f));
    night.meshes.push_back(grid("Starfield", 60, 30, 0.0f));
    if (!WriteScene(day).Save(folder + "/data/tourta.3ds") || !WriteScene(night).Save(folder + "/data/orvennia.3ds"))
        Fail("cannot write the fixture scenes in " + folder);
}

struct PhaseSamples {
    std::vector<double> wall, cpu, faults, rss, warmCpu, warmFaults;
};

std::string Spread(const std::vector<double>& v, const char* format = "%.1f") {
    if (v.empty()) return "-";
    auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    char a[32], b[32], c[32], out[112];
    std::snprintf(a, sizeof a, format, cold::Median(v));
    std::snprintf(b, sizeof b, format, *lo);
    std::snprintf(c, sizeof c, format, *hi);
    std::snprintf(out, sizeof out, "%s [%s-%s]", a, b, c);
    return out;
}

// Runs one child and adds its phase lines to `phases` (in first-seen order in `order`).
// `cache` is the shader cache folder the child uses.
bool Sample(const std::string& self, const std::string& folder, const char* subject, const std::string& cache,
            std::map<std::string, PhaseSamples>& phases, std::vector<std::string>& order) {
    const std::string command = "cd '" + folder + "' && MESA_SHADER_CACHE_DIR='" + cache + "' '" + self +
                                "' --subject " + subject + " 2>/dev/null";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return false;
    char line[256];
    while (std::fgets(line, sizeof line, pipe)) {
        const bool isCold = std::strncmp(line, "COLD ", 5) == 0, isWarm = std::strncmp(line, "WARM ", 5) == 0;
        if (!isCold && !isWarm) continue;
        const char* bar = std::strchr(line, '|');
        if (!bar) continue;
        const std::string name(line + 5, static_cast<std::size_t>(bar - (line + 5)));
        double wall = 0, cpu = 0, faults = 0, rss = 0;
        if (std::sscanf(bar + 1, "%lf %lf %lf %lf", &wall, &cpu, &faults, &rss) != 4) continue;
        if (!phases.count(name)) order.push_back(name);
        PhaseSamples& p = phases[name];
        if (isCold) {
            p.wall.push_back(wall);
            // Start-up's own list of phases has wall times only.
            if (cpu >= 0) {
                p.cpu.push_back(cpu);
                p.faults.push_back(faults);
                p.rss.push_back(rss);
            }
        } else {
            p.warmCpu.push_back(cpu);
            p.warmFaults.push_back(faults);
        }
    }
    return pclose(pipe) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--subject") == 0) {
        if (std::strcmp(argv[2], "phases") == 0) return PhasesChild();
        if (std::strcmp(argv[2], "StartShow") == 0) return StartShowChild(" (warm cache)");
        if (std::strcmp(argv[2], "StartShowEmptyCache") == 0) return StartShowChild(" (empty cache)");
        Fail("unknown subject");
    }
    const bench::CommandLine line(
        {"bench_startup",
         "  Start-up of the show, from the configuration to the show clock, phase by phase, each sample\n"
         "  in a fresh process.\n",
         "  --processes N     fresh processes per subject (default 5)\n"
         "  --show FOLDER     the show folder to start (default: the build's show folder when its data\n"
         "                    is there, else a small fixture)\n",
         {{"--processes", true}, {"--show", true}},
         false},
        argc, argv);
    const lumare::cli::Arguments& args = line.Args();
    if (args.Exit()) return *args.Exit();
    const int processes = bench::ParseCount(args.Value("--processes").value_or("5"));
    if (processes == 0) return args.Refuse("--processes takes a count of 1 or more");
    std::string folder = args.Value("--show").value_or("");
    if (args.Has("--show")) {
        if (std::string problem = FolderProblem(folder); !problem.empty()) {
            std::fprintf(stderr, "bench_startup: show folder %s: %s\n", folder.c_str(), problem.c_str());
            return 2;
        }
    }
    const std::string self = cold::SelfPath();
    // bench/app/startup/bench_startup sits three folders below the build folder.
    const std::filesystem::path built =
        std::filesystem::path(self).parent_path().parent_path().parent_path().parent_path() / "show";
    std::unique_ptr<ScratchFolder> fixture;  // goes with the program, also when it is interrupted
    if (folder.empty()) {
        if (std::filesystem::exists(built / "data" / "tourta.3ds") && std::filesystem::exists(built / "k3dinit.conf")) {
            folder = built.string();
        } else {
            fixture = std::make_unique<ScratchFolder>("startup");
            folder = fixture->Path().string();
            WriteFixture(folder);
        }
    }
    std::printf("show folder: %s%s\n", folder.c_str(), fixture ? " (fixture: no picture, no music)" : "");
    std::printf("load average before: %s\n", cold::LoadAverage().c_str());

    // The shader caches: one filled by a run that is not counted, and a new empty one for each
    // first launch.
    ScratchFolder caches("startup-cache");
    const std::string warmCache = (caches.Path() / "warm").string();
    std::map<std::string, PhaseSamples> phases;
    std::vector<std::string> order;
    bool ok = true;
    {
        std::map<std::string, PhaseSamples> unused;
        std::vector<std::string> unusedOrder;
        ok = Sample(self, folder, "StartShow", warmCache, unused, unusedOrder);
    }
    for (int round = 0; round < processes && ok; ++round)
        for (const char* subject : {"phases", "StartShow", "StartShowEmptyCache"}) {
            const bool empty = std::strcmp(subject, "StartShowEmptyCache") == 0;
            const std::string cache = empty ? (caches.Path() / ("empty-" + std::to_string(round))).string() : warmCache;
            if (!Sample(self, folder, subject, cache, phases, order)) {
                std::fprintf(stderr, "%s: the child process failed (run it alone: cd %s && %s --subject %s)\n", subject,
                             folder.c_str(), self.c_str(), subject);
                ok = false;
                break;
            }
        }
    fixture.reset();
    if (!ok) return 1;

    std::printf("each phase: %d fresh processes, median [min-max]; warm = the same phase again in the same process\n",
                processes);
    std::printf("%-16s %-22s %-22s %-22s %-12s %-12s %s\n", "phase", "cold wall ms", "cold CPU ms", "cold faults",
                "RSS after MB", "warm CPU ms", "warm faults");
    std::vector<double> totalWall(processes, 0.0), totalCpu(processes, 0.0), totalFaults(processes, 0.0);
    for (const std::string& name : order) {
        const PhaseSamples& p = phases[name];
        std::printf("%-16s %-22s %-22s %-22s %-12s %-12s %s\n", name.c_str(), Spread(p.wall).c_str(),
                    Spread(p.cpu).c_str(), Spread(p.faults, "%.0f").c_str(),
                    p.rss.empty() ? "-" : std::to_string(std::lround(cold::Median(p.rss))).c_str(),
                    p.warmCpu.empty() ? "-" : Spread(p.warmCpu).c_str(),
                    p.warmFaults.empty() ? "-" : Spread(p.warmFaults, "%.0f").c_str());
        if (p.cpu.empty() || name.rfind("StartShow", 0) == 0) continue;
        for (std::size_t i = 0; i < p.wall.size() && i < totalWall.size(); ++i) {
            totalWall[i] += p.wall[i];
            totalCpu[i] += p.cpu[i];
            totalFaults[i] += p.faults[i];
        }
    }
    std::printf("%-16s %-22s %-22s %s\n", "all phases", Spread(totalWall).c_str(), Spread(totalCpu).c_str(),
                Spread(totalFaults, "%.0f").c_str());
    std::printf("load average after: %s\n", cold::LoadAverage().c_str());
    return 0;
}

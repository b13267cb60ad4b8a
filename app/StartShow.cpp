#include "app/StartShow.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "3deng_dx8/3dengine/Engine.h"
#include "3deng_dx8/3dengine/EngineException.h"
#include "3deng_dx8/3dengine/EngineSettings.h"
#include "3deng_dx8/3dengine/GraphicsContext.h"
#include "3deng_dx8/math/Matrix.h"
#include "3deng_dx8/objects/Material.h"
#include "3deng_dx8/objects/Object.h"
#include "3deng_dx8/textureman/TextureManager.h"
#include "app/FrameLog.h"
#include "app/SideTask.h"
#include "app/Rehearsal.h"
#include "app/ShellWindow.h"
#include "app/ShowState.h"
#include "parts/Programme.h"
#include "parts/StartUpPhases.h"
#include "parts/clouds/NoiseFrames.h"
#include "parts/heart/HeartPart.h"
#include "parts/scroller/ScrollerPart.h"
#include "platform/fmod/fmod.h"

namespace {

void ShowFatalError(const EngineInitException& error) {
    // The box carries the fixed text; the details (which file, why) go to standard error with
    // it, before the box opens.
    MessageBoxDetailed(Show.window, error.Message().c_str(), error.Detail().c_str(), "Fatal Error", MB_ICONERROR);
}

// For a refusal of the settings themselves: what the configuration file asked for, so that the
// person who edited it sees which file and which values, numbers as written, and the lines that
// did not set what they seem to.
std::string SettingsDetail(const char* fileName, const EngineSettings& settings, const ConfigurationNotes& notes) {
    auto written = [](const std::string& text, std::int32_t value) {
        return text.empty() ? std::to_string(value) : text;
    };
    std::string text = std::string(fileName) + " asks for resolution " + written(notes.widthText, settings.width) +
                       "x" + written(notes.heightText, settings.height);
    if (!notes.widthText.empty() || !notes.heightText.empty())
        text += " (too large: read as " + std::to_string(settings.width) + "x" + std::to_string(settings.height) + ")";
    auto number = [&](const std::string& text, std::int32_t value) {
        return text.empty() ? std::to_string(value) : text + " (too large: read as " + std::to_string(value) + ")";
    };
    text += ", bpp " + number(notes.bppText, settings.bpp) + ", refresh " +
            number(notes.refreshText, settings.refresh) + " Hz, " + (settings.fullscreen ? "full screen" : "a window");
    if (settings.width <= 0 || settings.height <= 0) text += " (it sets no usable resolution)";
    return text + DescribeConfigurationNotes(fileName, notes);
}

// Drawn once; it stays on screen while the effects load. Leaves the device as the effects
// expect it: black ambient light, culling and the depth test on.
void ShowLoadingPicture(GraphicsContext& context) {
    auto picture = std::make_unique<Object>(&context, 1);
    picture->MakePlane(4.0f, 0);
    picture->Scale(1.3333f, 1.0f, 1.0f);  // a 4:3 quad
    picture->material = Material(1.0f, 1.0f, 1.0f, 1.0f);
    // A missing picture leaves the quad untextured; start-up goes on. The texture stays cached.
    if (TextureManager* textures = context.GetTextureManager()) {
        picture->material.SetTexture(textures->LoadTexture("data/loading.jpg"), 0);
    }

    Matrix4x4 view;
    view.SetIdentity();
    view.Translate(0.0f, 0.0f, 3.6f);
    context.SetViewMatrix(view);
    context.SetDepthTest(false);
    context.SetAmbient(Color(1.0f, 1.0f, 1.0f, 1.0f));

    context.ClearTarget(0);
    picture->Render();
    context.Present();

    context.SetAmbient(Color::FromARGB(0));
    context.SetCulling(true);
    context.SetDepthTest(true);
}

// The results are ignored: without a sound device or module the show runs silently (the sound
// layer says why on standard error).
void OpenMusic() {
    FSOUND_SetOutput(FSOUND_OUTPUT_DSOUND);
    FSOUND_SetBufferSize(200);
    FSOUND_Init(44100, 32, FSOUND_INIT_GLOBALFOCUS);
    Show.song = FMUSIC_LoadSong("data/ZEP-MOON.XM");
    FMUSIC_SetMasterVolume(Show.song, 250);
}

// Opening the sound device is mostly waiting (probing for a server or a card takes a tenth of
// a second where there is none): where the platform can, it happens beside this thread while
// this one builds the night and warms the device up.
bool musicOpened = false;

// A start-up that ends in a fatal error exits while the device may still be opening: the
// exit handlers and static destructors wait for it.
void AwaitMusicOpening() { AwaitSideTask(); }

void BeginOpeningMusic() {
    musicOpened = false;
    // Also makes the sound layer before the handler below is registered, so that it outlives
    // the wait at exit.
    FSOUND_SetHWND(Show.window);
    static const bool awaited = std::atexit(AwaitMusicOpening) == 0;
    (void)awaited;
    StartSideTask([] {
        OpenMusic();
        musicOpened = true;
    });
}

void StartMusic() {
    AwaitMusicOpening();
    if (!musicOpened) OpenMusic();
    musicOpened = false;
    FMUSIC_PlaySong(Show.song);
}

// A quiet show prints nothing; LUMARE_TIMINGS=1 lists start-up's phases on standard error.
void ReportStartUpPhases() {
    if (!TimingsWanted()) return;
    for (const StartUpPhase& phase : StartUpPhases()) {
        std::fprintf(stderr, "lumare: start-up %-16s %8.1f ms (processor %7.1f ms)\n", phase.name.c_str(), phase.ms,
                     phase.cpuMs);
    }
    std::fprintf(stderr, "lumare: start-up %-16s %8.1f ms (processor %7.1f ms)\n", "total", StartUpTotalMs(),
                 StartUpTotalCpuMs());
}

}  // namespace

namespace {

// Engine, window, timeline and the loading picture; false after the "Fatal Error" box.
bool StartEngineAndPicture() {
    BeginStartUpPhases();
    // The cloud frames take the longest and need no device: they are made on other threads
    // while this one opens the device, shows the loading picture and loads the day scene.
    PrepareNoiseFrames();
    static const char* const configurationFile = "k3dinit.conf";
    EngineSettings settings;
    ConfigurationNotes notes;
    bool settingsRead = false;
    try {
        Show.engine = new Engine;
        settings = ReadConfiguration(configurationFile, &notes);
        settingsRead = true;
        Show.context = Show.engine->CreateContext(Show.window, 0, settings);
        // Some refusals come back as no context rather than an exception; the show cannot
        // go on without one, so they end the same way.
        if (Show.context == nullptr) {
            throw EngineInitException(Show.engine->LastFailureReason());
        }
    } catch (const EngineInitException& error) {
        if (settingsRead && error.Detail().empty()) {
            ShowFatalError(EngineInitException(error.Reason(), SettingsDetail(configurationFile, settings, notes)));
        } else {
            ShowFatalError(error);
        }
        return false;
    }

    Show.displayWidth = settings.width;
    Show.displayHeight = settings.height;
    CenterWindow(Show.window, settings.width, settings.height);
    FitClientArea(Show.window, WS_OVERLAPPEDWINDOW);

    ShowCursor(FALSE);

    Show.demo = std::make_unique<DemoSystem>(Show.context);
    EndStartUpPhase("engine");

    ShowLoadingPicture(*Show.context);
    EndStartUpPhase("loading picture");
    return true;
}

void BuildAndRehearse() {
    BeginOpeningMusic();
    // The big pictures decode beside the warm-up, which leaves a core idle while the driver
    // compiles: they are needed by the first frames, not by the warm-up's draws.
    TextureManager* textures = Show.context->GetTextureManager();
    if (textures) textures->LoadLater(true);
    const Programme programme = BuildProgramme(Show.context, *Show.demo);
    Show.heartPart = programme.heart;
    Show.scrollerPart = programme.scroller;
    RehearseProgramme(*Show.context, programme);
    if (textures) {
        textures->LoadLater(false);
        textures->CompleteLoads();
    }
    EndStartUpPhase("warm-up");
    // Opened by the end of this step, so that the steps hand over a sound layer at rest; any
    // wait counts as the music's.
    AwaitMusicOpening();
}

void StartTimelineMusicAndClock() {
    Show.demo->Start();

    StartMusic();
    EndStartUpPhase("music");

    ShowClock.Start();
    ReportStartUpPhases();
    Show.started = true;
    // The close is the window's next message, handled before the loop's first frame.
    if (StartUpOnly()) RequestClose(Show.window);
}

int nextStep = 0;

}  // namespace

StartUpStep StartShowStep() {
    switch (nextStep) {
        case 0:
            if (!StartEngineAndPicture()) return StartUpStep::Failed;
            nextStep = 1;
            return StartUpStep::More;
        case 1:
            BuildAndRehearse();
            nextStep = 2;
            return StartUpStep::More;
        default:
            StartTimelineMusicAndClock();
            nextStep = 0;
            return StartUpStep::Done;
    }
}

bool StartShow() {
    for (;;) {
        switch (StartShowStep()) {
            case StartUpStep::More: break;
            case StartUpStep::Done: return true;
            case StartUpStep::Failed: return false;
        }
    }
}

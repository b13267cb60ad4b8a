#include "tools/capture/ShowRun.h"

#include <time.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

#include "3deng_dx8/3dengine/GraphicsContext.h"
#include "app/EventRegistry.h"
#include "app/FrameCallbacks.h"
#include "app/MessageLoop.h"
#include "app/Rehearsal.h"
#include "app/ShellWindow.h"
#include "app/ShowState.h"
#include "app/StartShow.h"
#include "parts/StartUpPhases.h"
#include "platform/d3d8/d3d8devices.h"
#include "platform/d3d8/d3d8extras.h"
#include "platform/d3d8/d3d8readback.h"
#include "platform/win32/Clock.h"
#include "platform/win32/Hooks.h"
#include "platform/win32/SdlWindow.h"
#include "timeline/Part.h"
#include "tools/capture/Cleanup.h"
#include "tools/capture/Image.h"

namespace {

using Steady = std::chrono::steady_clock;

double ProcessCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

double MsSince(Steady::time_point start) {
    return std::chrono::duration<double, std::milli>(Steady::now() - start).count();
}

struct Run {
    const ShowRunSettings* settings = nullptr;
    const FramePixels* pixels = nullptr;
    const FrameProgress* progress = nullptr;
    ShowRunResult* result = nullptr;
    VirtualClock* clock = nullptr;
    int next = 0;
    bool closing = false;
    std::string error;
    std::vector<std::uint8_t> frame;
    std::vector<std::uint8_t> reduced;
};

Run* run = nullptr;

// The show's frame callback sleeps 10 ms after presenting; on the virtual clock time only
// moves when the capture moves it.
void NoSleep(DWORD) {}

// Nobody is there to close a box; its text has already gone to standard error.
int AnswerBox(HWND, LPCSTR, LPCSTR, UINT) { return IDOK; }

// The frame at the size drawn for the capture, or false with the reason.
bool ReadBackBuffer(IDirect3DDevice8* device, int width, int height, std::vector<std::uint8_t>& out,
                    std::string& error) {
    int w = 0, h = 0;
    if (!D3D8ReadBackBuffer(device, out, w, h, error)) return false;
    if (w == width && h == height) return true;
    error = "the back buffer is " + std::to_string(w) + "x" + std::to_string(h) + ", not the " + std::to_string(width) +
            "x" + std::to_string(height) + " picture asked for";
    return false;
}

std::uint32_t ActiveParts(std::uint32_t ms) {
    std::uint32_t mask = 0;
    for (std::size_t i = 0; i < run->result->parts.size(); ++i) {
        const PartWindow& p = run->result->parts[i];
        if (ms >= p.startMs && ms < p.endMs) mask |= 1u << i;
    }
    return mask;
}

void Stop(const std::string& error) {
    if (run->error.empty()) run->error = error;
    if (!run->closing) {
        run->closing = true;
        RequestClose(Show.window);
    }
}

// One idle turn of the loop: one frame of the show at its exact time.
void CaptureFrame() {
    Run& r = *run;
    if (r.closing) return;
    const FramePlan& plan = r.settings->plan;
    const int n = r.next;
    if (n >= plan.StopFrame() && n < plan.totalFrames) {
        // Like Escape: the show ends through its own shutdown.
        r.closing = true;
        RequestClose(Show.window);
        return;
    }
    r.clock->Set(static_cast<std::int64_t>(n) * 1000);
    capture::NoteShowSecond(plan.Seconds(n));
    IDirect3DDevice8* device = Show.context != nullptr ? Show.context->GetDevice() : nullptr;
    const bool timed = plan.InRange(n);
    const bool still = plan.IsStill(n);
    const bool draw = timed || still;
    // Frames nobody looks at still run every effect, so that later frames are exactly right,
    // but the device rasterises nothing for them.
    if (device != nullptr) D3D8GlSetWarmUp(device, !draw);
    const double processBegan = ProcessCpuMs();
    const Steady::time_point began = Steady::now();
    OnFrame();
    const double cpuMs = MsSince(began);
    double finishMs = cpuMs;
    if (device != nullptr && draw) {
        D3D8GlFinish(device);
        finishMs = MsSince(began);
    }
    if (n == 0) r.result->phases.push_back({draw ? "first frame" : "first frame (not drawn)", finishMs});
    if (n >= plan.totalFrames) {
        r.closing = true;  // OnFrame asked for the close at 112 s
        return;
    }
    if (timed) {
        r.result->timings.push_back(
            {n, plan.Seconds(n), cpuMs, finishMs, ProcessCpuMs() - processBegan, ActiveParts(plan.Milliseconds(n))});
    }
    if (device != nullptr && (still || (timed && r.settings->readRange))) {
        std::string error;
        const int factor = r.settings->supersample;
        const int width = r.settings->width, height = r.settings->height;
        if (!ReadBackBuffer(device, width * factor, height * factor, r.frame, error)) {
            Stop(error);
            return;
        }
        const std::uint8_t* picture = r.frame.data();
        if (factor > 1) {
            ReduceBgrx(r.frame.data(), width, height, factor, r.reduced);
            picture = r.reduced.data();
        }
        if (!(*r.pixels)(n, picture, width, height)) {
            Stop("frame " + std::to_string(n) + " could not be written");
            return;
        }
    }
    ++r.next;
    if (*r.progress) (*r.progress)(n);
}

void NotePart(Part* part, const char* name) {
    if (part == nullptr) return;
    run->result->parts.push_back(
        {name, static_cast<std::uint32_t>(part->GetStartTime()), static_cast<std::uint32_t>(part->GetEndTime())});
}

}  // namespace

bool RunShow(const ShowRunSettings& settings, const FramePixels& pixels, const FrameProgress& progress,
             ShowRunResult& result, std::string& error) {
    // The window layer opens SDL's dummy display: the loop and the window work as in the show,
    // and nothing appears on a screen. The music goes to SDL's dummy output; the capture
    // renders the sound separately.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // The environment may name another drawing device (LUMARE_D3D8_DEVICE=gles); one that
    // draws nothing (the tests' "record") leaves the capture on the OpenGL device.
    const D3D8Backend* named = D3D8FindBackend(D3D8DeviceInUse());
    D3D8UseDevice(named && (named->supports & kD3D8Draws) ? named->name : "gl");
    D3D8GlUseOffscreenAdapter(static_cast<unsigned>(settings.width * settings.supersample),
                              static_cast<unsigned>(settings.height * settings.supersample));

    Run state;
    state.settings = &settings;
    state.pixels = &pixels;
    state.progress = &progress;
    state.result = &result;
    run = &state;

    // Clock ticks of a thousandth of a frame: frame n is at tick n x 1000, and the show's
    // millisecond clocks read exactly n x 1000 / fps there (truncated, as they always are).
    VirtualClock clock(static_cast<std::int64_t>(settings.plan.fps) * 1000, 0);
    state.clock = &clock;
    ScopedClockSource source(clock);
    // Made before the clock was replaced; it must read its frequency from the virtual one.
    ShowClock = Timer();
    SetSleepHook(NoSleep);
    SetMessageBoxHook(AnswerBox);

    const Steady::time_point began = Steady::now();
    std::string reason;
    if (!StartVideo(reason)) {
        error = "the window layer could not start: " + reason;
        run = nullptr;
        return false;
    }
    RegisterShellClass();
    Show.window = OpenShellWindow("Lumare for Tarvosk & Imrel", CenterOnScreenX, CenterOnScreenY, 100, 50, 1);
    if (Show.window == nullptr) {
        error = "the show's window could not be opened";
        run = nullptr;
        return false;
    }
    SetIdleHandler(CaptureFrame);
    SetEventHandler(EventKind::Key, OnKey);
    SetEventHandler(EventKind::Close, OnClose);
    result.phases.push_back({"display and window", MsSince(began)});

    // As the show's entry does: start-up rehearses the effects with the device drawing nothing.
    SetRehearsalSwitch(D3D8GlSetWarmUp);
    if (!StartShow()) {
        error = "the show could not start (the reason is above)";
        run = nullptr;
        return false;
    }
    for (const StartUpPhase& phase : StartUpPhases()) result.phases.push_back({phase.name, phase.ms});
    NotePart(Show.heartPart, "HeartPart");
    NotePart(Show.scrollerPart, "ScrollerPart");

    RunMessageLoop(1);
    SetSleepHook(nullptr);
    SetMessageBoxHook(nullptr);
    run = nullptr;
    if (!state.error.empty()) {
        error = state.error;
        return false;
    }
    return true;
}

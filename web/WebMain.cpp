// The show in a web page: the same start-up, frame callback and shutdown as the native program,
// with the browser's frame loop in place of the message loop that would never give the page
// back. Each browser frame takes the messages waiting, then runs the idle callback once.
//
// Given arguments (the test page passes them from its address) it is the test harness's
// capture instead: the show on a virtual clock, frame n at exactly n x 1000 / fps milliseconds,
// drawing only the frames asked for as stills (every other frame runs its effects with the
// device drawing nothing, as the native capture does), each handed to the page as RGBA bytes.
//   --stills T,T,...  seconds of the show   --size WxH (640x480)   --aa N (2)   --fps N (60)
// The show's files are in /show (packed with the page); the capture works in a folder of its
// own beside them, with a configuration for its size.
#include <emscripten/emscripten.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "3deng_dx8/3dengine/GraphicsContext.h"
#include "3deng_dx8/FatalError.h"
#include "app/EventRegistry.h"
#include "app/FrameCallbacks.h"
#include "app/Rehearsal.h"
#include "app/ShellWindow.h"
#include "app/ShowState.h"
#include "app/StartShow.h"
#include "platform/d3d8/d3d8devices.h"
#include "platform/d3d8/d3d8extras.h"
#include "platform/d3d8/d3d8readback.h"
#include "platform/fmod/fmod.h"
#include "platform/web/Page.h"
#include "platform/win32/Clock.h"
#include "platform/win32/Hooks.h"

namespace {

constexpr const char* kShowFolder = "/show";
constexpr const char* kCaptureFolder = "/capture";
constexpr double kShowSeconds = 112.0;

struct CaptureSettings {
    bool on = false;
    std::vector<double> stills;
    int width = 640, height = 480, aa = 2, fps = 60;
};

struct Capture {
    CaptureSettings settings;
    std::vector<int> stillFrames;  // ascending
    int stopFrame = 0;             // the first frame the run does not need
    int next = 0;
    bool closing = false;
    bool drewStill = false;
    VirtualClock* clock = nullptr;
    std::vector<std::uint8_t> frame, rgba;
};

Capture* capture = nullptr;

// The page learns how the show ended; the runtime then exits with the code, as main would.
void Finish(int code) {
    StopBrowserFrames();
    EM_ASM(
        {
            if (typeof Module["lumareEnded"] == "function") Module["lumareEnded"]($0);
        },
        code);
    std::exit(code);
}

// One step of the real-time loop: a message if one waits, else the idle callback. False once
// the loop has taken its quit message.
bool LoopStep(bool& idled) {
    MSG msg{};
    idled = false;
    if (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            Finish(Show.started ? static_cast<int>(msg.wParam) : 1);
            return false;
        }
        TranslateMessage(&msg);
        DispatchMessage(&msg);
        return true;
    }
    if (IdleHandler idle = GetIdleHandler()) idle();
    idled = true;
    return true;
}

// The page learns that the show runs (its clock has started).
void TellPageStarted() {
    EM_ASM({
        if (typeof Module["lumareStarted"] == "function") Module["lumareStarted"]();
    });
}

// What the page sees of the running show after each of its frames: how many the show has drawn,
// the show clock and the music's position as heard, read together (Module.lumareShow.frame).
unsigned showFrames = 0;

void CountedFrame() {
    OnFrame();
    ++showFrames;
    const unsigned music = FMUSIC_GetTime(Show.song);
    EM_ASM(
        {
            var show = Module["lumareShow"];
            if (show && typeof show.frame == "function") show.frame($0, $1, $2);
        },
        showFrames, ShowClock.ElapsedMs(), music);
}

// The real clock. Start-up first, one step per browser frame, so that the loading picture
// reaches the screen before the programme is built (a canvas is shown only between turns); then
// every message waiting and one frame of the show, per browser frame.
bool startingUp = true;
bool pictured = false;

void ShowTurn(void*) {
    if (startingUp) {
        switch (StartShowStep()) {
            case StartUpStep::More:
                // The first step ends with the loading picture presented.
                if (!pictured) {
                    pictured = true;
                    EM_ASM({
                        var show = Module["lumareShow"];
                        if (show && typeof show.picture == "function") show.picture();
                    });
                }
                return;
            case StartUpStep::Failed:
                // The box is in the page; the show cannot run.
                Finish(1);
                return;
            case StartUpStep::Done:
                startingUp = false;
                TellPageStarted();
                return;
        }
    }
    bool idled = false;
    while (LoopStep(idled) && !idled) {}
}

// The virtual clock: as many loop steps as fit in a share of a browser frame, until a still has
// been drawn (so the page can take it) or the run has asked to close.
void CaptureTurn(void*) {
    const double began = emscripten_get_now();
    capture->drewStill = false;
    bool idled = false;
    while (LoopStep(idled) && !capture->drewStill && emscripten_get_now() - began < 50.0) {}
}

bool ReadBackBuffer(IDirect3DDevice8* device, int width, int height, std::vector<std::uint8_t>& out) {
    int w = 0, h = 0;
    std::string error;
    return D3D8ReadBackBuffer(device, out, w, h, error) && w == width && h == height;
}

// The mean of each factor x factor block, rounded, as the native capture reduces its frames;
// the bytes become R, G, B, 255.
void ReduceToRgba(const std::vector<std::uint8_t>& bgrx, int width, int height, int factor,
                  std::vector<std::uint8_t>& out) {
    const std::size_t sourceRow = static_cast<std::size_t>(width) * factor * 4;
    const unsigned n = static_cast<unsigned>(factor * factor);
    out.resize(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            unsigned sum[3] = {0, 0, 0};
            for (int dy = 0; dy < factor; ++dy) {
                const std::uint8_t* p = bgrx.data() + sourceRow * (static_cast<std::size_t>(y) * factor + dy) +
                                        static_cast<std::size_t>(x) * factor * 4;
                for (int dx = 0; dx < factor; ++dx, p += 4) {
                    sum[0] += p[0];
                    sum[1] += p[1];
                    sum[2] += p[2];
                }
            }
            std::uint8_t* target = out.data() + (static_cast<std::size_t>(y) * width + x) * 4;
            target[0] = static_cast<std::uint8_t>((sum[2] + n / 2) / n);
            target[1] = static_cast<std::uint8_t>((sum[1] + n / 2) / n);
            target[2] = static_cast<std::uint8_t>((sum[0] + n / 2) / n);
            target[3] = 255;
        }
    }
}

void CaptureFrame() {
    Capture& c = *capture;
    if (c.closing) return;
    const int n = c.next;
    if (n >= c.stopFrame) {
        // Like Escape: the show ends through its own shutdown.
        c.closing = true;
        RequestClose(Show.window);
        return;
    }
    c.clock->Set(static_cast<std::int64_t>(n) * 1000);
    const bool still = std::binary_search(c.stillFrames.begin(), c.stillFrames.end(), n);
    IDirect3DDevice8* device = Show.context != nullptr ? Show.context->GetDevice() : nullptr;
    if (device != nullptr) D3D8GlSetWarmUp(device, !still);
    OnFrame();
    ++c.next;
    if (!still || device == nullptr) return;
    const int w = c.settings.width, h = c.settings.height, f = c.settings.aa;
    if (!ReadBackBuffer(device, w * f, h * f, c.frame)) {
        std::fprintf(stderr, "lumare: frame %d: the back buffer could not be read\n", n);
        c.closing = true;
        RequestClose(Show.window);
        return;
    }
    ReduceToRgba(c.frame, w, h, f, c.rgba);
    const unsigned ms = static_cast<unsigned>(static_cast<std::int64_t>(n) * 1000 / c.settings.fps);
    EM_ASM(
        {
            if (typeof Module["lumareStill"] == "function")
                Module["lumareStill"]($0, $1, HEAPU8.slice($2, $2 + $3), $4, $5);
        },
        n, ms, c.rgba.data(), c.rgba.size(), w, h);
    c.drewStill = true;
}

[[noreturn]] void Refuse(const std::string& what) {
    std::fprintf(stderr, "lumare: %s\n", what.c_str());
    std::fprintf(stderr, "lumare: usage: [--stills T,T,... [--size WxH] [--aa N] [--fps N]]\n");
    Finish(2);
    std::abort();
}

bool ReadInt(const char* text, int low, int high, int& out) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || v < low || v > high) return false;
    out = static_cast<int>(v);
    return true;
}

CaptureSettings ParseArguments(int argc, char** argv) {
    CaptureSettings s;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (i + 1 >= argc) Refuse(option + " needs a value");
        const char* value = argv[++i];
        if (option == "--stills") {
            std::string list = value;
            std::size_t at = 0;
            while (at <= list.size()) {
                const std::size_t end = std::min(list.find(',', at), list.size());
                const std::string item = list.substr(at, end - at);
                char* stop = nullptr;
                const double t = std::strtod(item.c_str(), &stop);
                if (item.empty() || *stop != '\0' || !(t >= 0.0 && t <= kShowSeconds))
                    Refuse("--stills: \"" + item + "\" is not a time from 0 to 112 seconds");
                s.stills.push_back(t);
                at = end + 1;
            }
            s.on = true;
        } else if (option == "--size") {
            int w = 0, h = 0;
            char extra = 0;
            if (std::sscanf(value, "%dx%d%c", &w, &h, &extra) != 2 || w < 16 || h < 16 || w > 4096 || h > 4096)
                Refuse(std::string("--size: \"") + value + "\" is not WIDTHxHEIGHT (16 to 4096 each)");
            s.width = w;
            s.height = h;
        } else if (option == "--aa") {
            if (!ReadInt(value, 1, 4, s.aa)) Refuse(std::string("--aa: \"") + value + "\" is not 1 to 4");
        } else if (option == "--fps") {
            if (!ReadInt(value, 1, 240, s.fps)) Refuse(std::string("--fps: \"") + value + "\" is not 1 to 240");
        } else {
            Refuse("unknown option " + option);
        }
    }
    if (!s.on && argc > 1) Refuse("--size, --aa and --fps go with --stills");
    return s;
}

// A folder of the capture's own: its configuration asks for the drawn size; data/ is the show's.
void EnterCaptureFolder(const CaptureSettings& s) {
    mkdir(kCaptureFolder, 0755);
    std::ofstream config(std::string(kCaptureFolder) + "/k3dinit.conf", std::ios::binary);
    config << "; written for one capture in the page\n"
           << "resolution = " << s.width * s.aa << "x" << s.height * s.aa << "\n"
           << "bpp = 32\nrefresh = 60\nzbufferdepth = 24\ndevice = hal\n"
           << "tnl = true\nfullscreen = false\nantialiasing = none\nflipchain = double\nvsync = false\n"
           << "dontcareabout = bpp, refresh, zbufferdepth, aamode, flipchain\n";
    config.close();
    symlink((std::string(kShowFolder) + "/data").c_str(), (std::string(kCaptureFolder) + "/data").c_str());
    chdir(kCaptureFolder);
}

// Broken or incomplete show data ends the program (FatalError exits after this): the page shows
// why, as the native show's box does, and learns that the show ended.
void ShowDataError(const std::string& message) {
    MessageBox(Show.window, message.c_str(), "Fatal Error", MB_ICONERROR);
    EM_ASM({
        if (typeof Module["lumareEnded"] == "function") Module["lumareEnded"](1);
    });
}

// The show's frame callback sleeps 10 ms after presenting; on the virtual clock time only moves
// when the capture moves it.
void NoSleep(DWORD) {}

}  // namespace

int main(int argc, char** argv) {
    const CaptureSettings settings = ParseArguments(argc, argv);
    chdir(kShowFolder);
    // The OpenGL device on its OpenGL ES 3.0 profile, which is what the page's WebGL2 context is:
    // its caps say what ES lacks.
    D3D8UseDevice("gles");
    // As natively: the show is rehearsed with the device drawing nothing, so that no frame of
    // the show waits for a program to be built.
    SetRehearsalSwitch(D3D8GlSetWarmUp);

    static Capture state;
    static VirtualClock clock(static_cast<std::int64_t>(settings.fps) * 1000, 0);
    if (settings.on) {
        state.settings = settings;
        const int totalFrames =
            static_cast<int>((static_cast<std::int64_t>(kShowSeconds * 1000) * settings.fps + 999) / 1000);
        for (double t : settings.stills)
            state.stillFrames.push_back(
                std::clamp(static_cast<int>(std::llround(t * settings.fps)), 0, totalFrames - 1));
        std::sort(state.stillFrames.begin(), state.stillFrames.end());
        state.stopFrame = state.stillFrames.back() + 1;
        state.clock = &clock;
        capture = &state;
        EnterCaptureFolder(settings);
        D3D8GlUseOffscreenAdapter(static_cast<unsigned>(settings.width * settings.aa),
                                  static_cast<unsigned>(settings.height * settings.aa));
        SetClockSource(&clock);
        // Made before the clock was replaced; it must read its frequency from the virtual one.
        ShowClock = Timer();
        SetSleepHook(NoSleep);
    }

    SetFatalErrorHandler(ShowDataError);
    RegisterShellClass();
    Show.window = OpenShellWindow("Lumare for Tarvosk & Imrel", CenterOnScreenX, CenterOnScreenY, 100, 50, 1);
    SetIdleHandler(settings.on ? CaptureFrame : CountedFrame);
    SetEventHandler(EventKind::Key, OnKey);
    SetEventHandler(EventKind::Close, OnClose);
    if (!settings.on) {
        RunBrowserFrames(ShowTurn, nullptr);
        return 0;
    }
    if (!StartShow()) {
        // The box is in the page; the show cannot run.
        Finish(1);
        return 1;
    }
    TellPageStarted();
    RunBrowserFrames(CaptureTurn, nullptr);
    return 0;
}

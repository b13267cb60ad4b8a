// The show around the message loop: start-up with the fixture show data, the frame callback on
// a virtual clock, the Escape key and the shutdown. The device is the recording one, the
// window a dummy-driver window (1024 x 768 screen, classic frame metrics).
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "3deng_dx8/3dengine/Engine.h"
#include "3deng_dx8/3dengine/GraphicsContext.h"
#include "3deng_dx8/FatalError.h"
#include "3deng_dx8/math/Matrix.h"
#include "3deng_dx8/textureman/TextureManager.h"
#include "app/Entry.h"
#include "app/EventRegistry.h"
#include "app/FrameCallbacks.h"
#include "app/MessageLoop.h"
#include "app/ShellWindow.h"
#include "app/ShowState.h"
#include "app/StartShow.h"
#include "parts/clouds/NoiseFrames.h"
#include "parts/scroller/ScrollerPart.h"
#include "platform/d3d8/record/RecordConfig.h"
#include "platform/d3d8/record/RecordLog.h"
#include "platform/fmod/SoundLayer.h"
#include "platform/fmod/fmod.h"
#include "platform/win32/Clock.h"
#include "platform/win32/Hooks.h"
#include "platform/win32/SdlWindow.h"
#include "platform/win32/WinUser.h"
#include "tests/platform/d3dx/ImageEncode.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/support/ShowData.h"
#include "timeline/Part.h"

namespace {

const bool dummyVideo = (setenv("SDL_VIDEODRIVER", "dummy", 1), true);
// A device that consumes the music in real time and plays nothing.
const bool dummyAudio = (setenv("SDL_AUDIODRIVER", "dummy", 1), true);

const char* const WindowedConfig =
    "fullscreen = false\n"
    "resolution = 160x120\n"
    "bpp = 32\n"
    "refresh = 60\n"
    "zbufferdepth = 24\n"
    "device = hal\n"
    "tnl = true\n"
    "antialiasing = none\n"
    "flipchain = double\n"
    "vsync = false\n";

struct Box {
    HWND owner;
    std::string text, caption;
    UINT type;
};
std::vector<Box> boxes;
int AnswerBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    boxes.push_back({owner, text, caption, type});
    return IDOK;
}

VirtualClock* clock = nullptr;
// Sleep advances the virtual clock, so a frame takes exactly its 10 milliseconds.
void SleepOnVirtualClock(DWORD ms) { clock->AdvanceMs(ms); }

int closes = 0;
int CountedClose(int a, int b) {
    ++closes;
    return OnClose(a, b);
}

// Current value of the cursor's display counter, leaving it as it was.
int CursorCount() {
    ShowCursor(TRUE);
    return ShowCursor(FALSE);
}

// The recording device clears real memory: a small mode keeps 11200 frames quick.
void UseSmallAdapter() {
    ResetRecordConfig();
    RecordConfig().adapters[0].modes.push_back(D3DDISPLAYMODE{160, 120, 60, D3DFMT_X8R8G8B8});
}

class Show_ : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dummyVideo && dummyAudio);
        scratch.Enter("show");
        WriteShowData();
        previousHandler = SetFatalErrorHandler(ThrowingFatalErrorHandler);
        ResetScrollerTimes();
        UseSmallAdapter();
        RecordCalls().Clear();
        boxes.clear();
        closes = 0;
        SetMessageBoxHook(AnswerBox);
        SetSleepHook(SleepOnVirtualClock);
        clock = &virtualClock;
        // The show clock reads its frequency when made: make it on the virtual clock.
        ShowClock = Timer();
        ClearColor = Color(1.0f, 1.0f, 1.0f, 1.0f);
        Show = ShowState{};
        RegisterShellClass();
        Show.window = OpenShellWindow("Lumare for Tarvosk & Imrel", CenterOnScreenX, CenterOnScreenY, 100, 50, 1);
        ASSERT_NE(Show.window, nullptr);
        SetIdleHandler(OnFrame);
        SetEventHandler(EventKind::Key, OnKey);
        SetEventHandler(EventKind::Close, CountedClose);
        cursorBefore = CursorCount();
    }
    void TearDown() override {
        FreeEffects();
        SetFatalErrorHandler(previousHandler);
        SetMessageBoxHook(nullptr);
        SetSleepHook(nullptr);
        DestroyWindow(Show.window);
        MSG msg{};
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {}
        while (CursorCount() < 0) {
            ShowCursor(TRUE);
        }
        scratch.Leave();
    }
    // The show keeps its effects, clouds, engine and context to the end; a test that starts it
    // again gives back the last ones first, as start-up makes new ones each time.
    static void FreeEffects() {
        Show.demo.reset();
        FSOUND_Close();
        Show.song = nullptr;
        delete Show.heartPart;
        delete Show.scrollerPart;
        Show.heartPart = Show.scrollerPart = nullptr;
        for (std::uint32_t i = 0; i < NoiseFrames.count; ++i) NoiseFrames.textures[i]->Release();
        delete[] NoiseFrames.textures;
        NoiseFrames = NoiseFrameSet{};
        delete Show.context;
        delete Show.engine;
        Show.context = nullptr;
        Show.engine = nullptr;
    }
    void WriteConfig(const std::string& text) { std::ofstream("k3dinit.conf", std::ios::binary) << text; }
    RECT WindowRect() const {
        RECT rect{};
        GetWindowRect(Show.window, &rect);
        return rect;
    }

    VirtualClock virtualClock{1000000};
    ScopedClockSource clockSource{virtualClock};
    ScratchDirectory scratch;
    int cursorBefore = 0;
    FatalErrorHandler previousHandler = nullptr;
};

TEST_F(Show_, StartUpFailureShowsTheFatalErrorBoxAndChangesNothing) {
    struct Case {
        const char* label;
        const char* config;  // null: no file
        void (*adapter)();
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"no configuration file", nullptr, [] {}, "Could not open configuration file"},
        {"no Direct3D", WindowedConfig, [] { RecordConfig().createFails = true; },
         "DirectX 8.1 is required to run this program"},
        // Refused without an exception: the show must not go on without a context.
        {"no context", WindowedConfig, [] { RecordConfig().adapters.clear(); }, "Graphics adapter 0 not present"},
    };
    const RECT before = WindowRect();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        UseSmallAdapter();
        std::filesystem::remove("k3dinit.conf");
        if (c.config != nullptr) {
            WriteConfig(c.config);
        }
        c.adapter();
        boxes.clear();
        FreeEffects();
        testing::internal::CaptureStderr();
        EXPECT_FALSE(StartShow());
        const std::string stderrText = testing::internal::GetCapturedStderr();
        // Standard error has the box's text, and the details where there are any.
        EXPECT_NE(
            stderrText.find("Fatal Error: An error occured while initializing the 3D Engine\nReason: " + c.reason),
            std::string::npos)
            << stderrText;
        if (c.config == nullptr) {
            EXPECT_NE(stderrText.find("k3dinit.conf"), std::string::npos) << stderrText;
        }
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].owner, Show.window);
        EXPECT_EQ(boxes[0].caption, "Fatal Error");
        EXPECT_EQ(boxes[0].type, MB_ICONERROR);
        EXPECT_EQ(boxes[0].text, "An error occured while initializing the 3D Engine\nReason: " + c.reason);
        EXPECT_EQ(CursorCount(), cursorBefore);
        const RECT after = WindowRect();
        EXPECT_EQ(after.left, before.left);
        EXPECT_EQ(after.right, before.right);
        EXPECT_EQ(Show.demo, nullptr);
        EXPECT_EQ(RecordCalls().Count(RecordOp::Present), 0u);
    }
}

TEST_F(Show_, EntryEndsWithZeroWithoutTheLoopWhenStartUpFails) {
    DestroyWindow(Show.window);  // the entry opens its own
    SetIdleHandler(nullptr);
    char commandLine[] = "ignored";
    testing::internal::CaptureStderr();
    EXPECT_EQ(WinMain(GetModuleHandle(nullptr), nullptr, commandLine, 1), 0);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(closes, 0);
    // The loop never ran: the entry's window is still there, its first repaint still waiting.
    EXPECT_TRUE(IsWindow(Show.window));
    MSG msg{};
    EXPECT_TRUE(PeekMessage(&msg, Show.window, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_PAINT);
    DestroyWindow(Show.window);
}

// Incomplete show data ends the program before the show: a "Fatal Error" box (and standard error)
// names the scene file and every missing item, and the exit status is not 0.
TEST_F(Show_, IncompleteDataEndsTheProgramNamingTheFileAndEveryMissingItem) {
    WriteConfig(WindowedConfig);
    WriteShowData({"Heart", "CTarg2", "camera"});
    DestroyWindow(Show.window);  // the entry opens its own
    char commandLine[] = "";
    EXPECT_EXIT(
        {
            SetMessageBoxHook([](HWND, LPCSTR, LPCSTR caption, UINT type) {
                if (std::string(caption) == "Fatal Error" && type == MB_ICONERROR) std::fprintf(stderr, "[box]\n");
                return IDOK;
            });
            WinMain(GetModuleHandle(nullptr), nullptr, commandLine, 1);
        },
        testing::ExitedWithCode(1),
        "Fatal Error: .*HeartPart.*a camera, object \"Heart\", path \"CTarg2\".*data/tourta.3ds.*\n\\[box\\]");
}

TEST_F(Show_, StartUpFitsTheWindowHidesTheCursorAndStartsTheClocks) {
    WriteConfig(WindowedConfig);
    ASSERT_TRUE(StartShow()) << (boxes.empty() ? "" : boxes[0].text);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(Show.displayWidth, 160);
    EXPECT_EQ(Show.displayHeight, 120);
    ASSERT_NE(Show.context, nullptr);
    ASSERT_NE(Show.demo, nullptr);
    // Centred at 160 x 120 outer, then grown by the frame: the client area is 160 x 120.
    const RECT rect = WindowRect();
    EXPECT_EQ(rect.left, (1024 - 160) / 2 - 4);
    EXPECT_EQ(rect.top, (768 - 120) / 2 - 23);
    int width = 0, height = 0;
    SDL_GetWindowSize(static_cast<SDL_Window*>(GetSdlWindow(Show.window)), &width, &height);
    EXPECT_EQ(width, 160);
    EXPECT_EQ(height, 120);
    EXPECT_EQ(CursorCount(), cursorBefore - 1);
    EXPECT_EQ(ShowClock.ElapsedMs(), 0u);
    virtualClock.AdvanceMs(1234);
    EXPECT_EQ(ShowClock.ElapsedMs(), 1234u);
}

// The music starts with start-up (200 ms of buffer at 44100 Hz) and the shutdown frees it and
// closes the sound.
TEST_F(Show_, TheMusicPlaysFromStartUpToTheShutdown) {
    WriteConfig(WindowedConfig);
    ASSERT_TRUE(StartShow());
    ASSERT_NE(Show.song, nullptr);
    EXPECT_TRUE(FMUSIC_IsPlaying(Show.song));
    const lumare::sound::SoundLayerReport playing = lumare::sound::QuerySoundLayer();
    EXPECT_TRUE(playing.deviceOpen);
    EXPECT_EQ(playing.requestedFrames, 8820);
    EXPECT_EQ(playing.songs, 1);
    OnClose(0, 0);
    EXPECT_EQ(Show.song, nullptr);
    const lumare::sound::SoundLayerReport closed = lumare::sound::QuerySoundLayer();
    EXPECT_FALSE(closed.initialised);
    EXPECT_EQ(closed.songs, 0);
}

const RecordedCall* LastState(D3DRENDERSTATETYPE state) {
    const RecordedCall* last = nullptr;
    for (const RecordedCall& call : RecordCalls().Calls()) {
        if (call.op == RecordOp::SetRenderState && call.args[0] == static_cast<DWORD>(state)) {
            last = &call;
        }
    }
    return last;
}

// The texture set on stage 0 right before the loading quad was drawn.
const void* TextureOfTheQuad() {
    const void* texture = reinterpret_cast<const void*>(1);
    for (const RecordedCall& call : RecordCalls().Calls()) {
        if (call.op == RecordOp::SetTexture && call.args[0] == 0) {
            texture = call.objects[0];
        }
        if (call.op == RecordOp::DrawIndexedPrimitive) {
            break;
        }
    }
    return texture;
}

TEST_F(Show_, TheLoadingPictureIsTexturedWhenItsFileExistsAndStaysCached) {
    WriteConfig(WindowedConfig);
    ASSERT_TRUE(StartShow());
    const void* texture = TextureOfTheQuad();
    ASSERT_NE(texture, nullptr);
    std::filesystem::remove("data/loading.jpg");
    EXPECT_EQ(Show.context->GetTextureManager()->LoadTexture("data/loading.jpg"), texture);
}

// The loading picture: one quad 3.6 units in front of the camera, drawn once on black and
// presented; the effects then start from black ambient light with culling and depth on. A
// missing picture file leaves the quad untextured and start-up goes on.
TEST_F(Show_, StartUpShowsTheLoadingPictureOnceAndLeavesTheEffectsState) {
    WriteConfig(WindowedConfig);
    std::filesystem::remove("data/loading.jpg");
    testing::internal::CaptureStderr();
    ASSERT_TRUE(StartShow());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("data/loading.jpg"), std::string::npos);
    EXPECT_EQ(TextureOfTheQuad(), nullptr);
    const auto frame = RecordCalls().Only(
        {RecordOp::Clear, RecordOp::DrawPrimitive, RecordOp::DrawIndexedPrimitive, RecordOp::Present});
    ASSERT_EQ(frame.size(), 3u) << RecordCalls().Describe();
    EXPECT_EQ(frame[0], rec::Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0));
    EXPECT_EQ(frame[1], rec::DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2));
    EXPECT_EQ(frame[2].op, RecordOp::Present);

    Matrix4x4 translate;
    translate.Translate(0.0f, 0.0f, 3.6f);
    D3DMATRIX view;
    std::memcpy(&view, translate.m, sizeof view);
    const RecordedCall* viewCall = nullptr;
    for (const RecordedCall& call : RecordCalls().Calls()) {
        if (call.op == RecordOp::SetTransform && call.args[0] == D3DTS_VIEW) {
            viewCall = &call;
        }
    }
    ASSERT_NE(viewCall, nullptr);
    EXPECT_EQ(*viewCall, rec::Transform(D3DTS_VIEW, view));

    ASSERT_NE(LastState(D3DRS_AMBIENT), nullptr);
    EXPECT_EQ(LastState(D3DRS_AMBIENT)->args[1], 0u);
    ASSERT_NE(LastState(D3DRS_ZENABLE), nullptr);
    EXPECT_EQ(LastState(D3DRS_ZENABLE)->args[1], static_cast<DWORD>(TRUE));
    ASSERT_NE(LastState(D3DRS_CULLMODE), nullptr);
    EXPECT_NE(LastState(D3DRS_CULLMODE)->args[1], static_cast<DWORD>(D3DCULL_NONE));
}

// In steps (a page shows its canvas only between them), the loading picture is presented before
// anything of the programme is built, and the music and the show clock start only in the last.
TEST_F(Show_, StartUpInStepsPresentsTheLoadingPictureFirstAndStartsTheMusicLast) {
    WriteConfig(WindowedConfig);
    ASSERT_EQ(StartShowStep(), StartUpStep::More);
    EXPECT_EQ(RecordCalls().Count(RecordOp::Present), 1u);
    EXPECT_EQ(Show.heartPart, nullptr);
    EXPECT_EQ(Show.scrollerPart, nullptr);

    ASSERT_EQ(StartShowStep(), StartUpStep::More);
    EXPECT_NE(Show.heartPart, nullptr);
    EXPECT_NE(Show.scrollerPart, nullptr);
    EXPECT_FALSE(FMUSIC_IsPlaying(Show.song)) << "opened beside the warm-up, the music starts with the clock";
    EXPECT_FALSE(Show.started);

    ASSERT_EQ(StartShowStep(), StartUpStep::Done);
    EXPECT_TRUE(Show.started);
    EXPECT_EQ(lumare::sound::QuerySoundLayer().songs, 1);
    EXPECT_TRUE(FMUSIC_IsPlaying(Show.song));
}

TEST_F(Show_, FramesClearToClearColorAndPresentWithoutSceneBrackets) {
    WriteConfig(WindowedConfig);
    ASSERT_TRUE(StartShow());
    ClearColor = Color(150, 177, 255, 255);
    const std::size_t mark = RecordCalls().Size();
    OnFrame();
    OnFrame();
    const auto calls =
        RecordCalls().Only({RecordOp::Clear, RecordOp::Present, RecordOp::BeginScene, RecordOp::EndScene}, mark);
    ASSERT_EQ(calls.size(), 6u) << RecordCalls().Describe(mark);
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        EXPECT_EQ(calls[3 * frame], rec::Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF96B1FF, 1.0f, 0));
        EXPECT_EQ(calls[3 * frame + 1], rec::Clear(0, nullptr, D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1.0f, 0));
        EXPECT_EQ(calls[3 * frame + 2].op, RecordOp::Present);
    }
    EXPECT_EQ(ShowClock.ElapsedMs(), 20u) << "each frame sleeps 10 ms";
}

// Every ending runs the same shutdown once: the cursor comes back, the timeline is freed,
// the window is gone and the loop returns 0.
TEST_F(Show_, EveryEndingShutsDownOnce) {
    struct Case {
        const char* label;
        SDL_WindowEventID windowEvent;  // SDL_WINDOWEVENT_NONE: the Escape key
        int atFrame;                    // frame after which it arrives; 0: none, the time limit ends it
    };
    const std::vector<Case> cases = {
        {"time limit", SDL_WINDOWEVENT_NONE, 0},
        {"Escape in the first second", SDL_WINDOWEVENT_NONE, 50},
        {"close box", SDL_WINDOWEVENT_CLOSE, 70},
    };
    WriteConfig(WindowedConfig);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        if (!IsWindow(Show.window)) {
            Show.window = OpenShellWindow("again", CenterOnScreenX, CenterOnScreenY, 100, 50, 1);
        }
        closes = 0;
        cursorBefore = CursorCount();
        ShowClock = Timer();
        FreeEffects();
        ASSERT_TRUE(StartShow());
        static int atFrame = 0;
        // Counted frame by frame, and the log emptied, so 112 seconds of effects stay small.
        static std::size_t presents = 0;
        presents = 0;
        static SDL_WindowEventID windowEvent = SDL_WINDOWEVENT_NONE;
        atFrame = c.atFrame;
        windowEvent = c.windowEvent;
        SetSleepHook([](DWORD ms) {
            clock->AdvanceMs(ms);
            presents += RecordCalls().Count(RecordOp::Present);
            RecordCalls().Clear();
            static int frame = 0;
            if (atFrame == 0) {
                frame = 0;
                return;
            }
            if (++frame == atFrame) {
                frame = 0;
                SDL_Event event{};
                const Uint32 id = SDL_GetWindowID(static_cast<SDL_Window*>(GetSdlWindow(Show.window)));
                if (windowEvent == SDL_WINDOWEVENT_NONE) {
                    event.type = SDL_KEYDOWN;
                    event.key.windowID = id;
                    event.key.keysym.sym = SDLK_ESCAPE;
                    event.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
                } else {
                    event.type = SDL_WINDOWEVENT;
                    event.window.windowID = id;
                    event.window.event = windowEvent;
                }
                SDL_PushEvent(&event);
            }
        });
        RecordCalls().Clear();
        EXPECT_EQ(RunMessageLoop(1), 0);
        EXPECT_EQ(closes, 1);
        EXPECT_FALSE(IsWindow(Show.window));
        EXPECT_EQ(Show.demo, nullptr);
        EXPECT_EQ(CursorCount(), cursorBefore);
        if (c.atFrame == 0) {
            EXPECT_EQ(presents, 11200u);
        } else {
            EXPECT_EQ(presents, static_cast<std::size_t>(c.atFrame));
        }
        SetSleepHook(SleepOnVirtualClock);
    }
}

// Live particles the day effect draws in the frame at show time t (ms), 10 ms a frame, from the
// fireworks' own numbers: particle systems step every 40 ms (the first frame at least 1/30 s after
// the last step); a trail emits 20 a step, a burst 130, 120, ... 10; a trail stops emitting after
// its flight of 4 s (20, 12, 4, then none, the change coming after that frame's step); a particle
// lives 60 (trail) or 80 (burst) steps. Slot i is made anew in every frame of the seconds
// 3i + 12k, and the one made at 990 ms into such a second flies.
std::size_t ExpectedParticles(std::uint32_t t) {
    if (t >= 45000) return 0;
    const auto live = [](std::int64_t lastStep, std::int64_t lifetime, auto emitted) {
        std::size_t n = 0;
        for (std::int64_t j = std::max<std::int64_t>(0, lastStep - lifetime + 1); j <= lastStep; ++j) n += emitted(j);
        return n;
    };
    std::size_t total = 0;
    const std::int64_t second = t / 1000;
    for (std::int64_t i = 0; i < 4; ++i) {
        if (second < 3 * i) continue;
        const std::int64_t launch = 3 * i + (second - 3 * i) / 12 * 12;
        if (second == launch) {
            total += 20;
            continue;
        }
        const std::int64_t made = launch * 1000 + 990;
        total += live((t - made) / 40, 60, [](std::int64_t j) -> std::size_t {
            return j <= 101 ? 20 : j == 102 ? 12 : j == 103 ? 4 : 0;
        });
        if (t >= made + 4000) {
            total += live((t - made - 4000) / 40, 80, [](std::int64_t j) -> std::size_t {
                return j <= 12 ? static_cast<std::size_t>(130 - 10 * j) : 0;
            });
        }
    }
    return total;
}

// The whole show on the virtual clock with the fixture data: every frame plays without a fatal
// error and draws the particles the fireworks' arithmetic gives. At 112 seconds the frame asks
// for the close instead of drawing, and the close is handled before the loop calls the frame
// again: exactly one frame passes without drawing.
struct WholeShow {
    int frames = 0;
    int framesWithoutDrawing = 0;
    std::size_t callsInLastFrame = 0;
    std::size_t presents = 0;
    std::vector<std::string> wrongParticles;
};

// Runs the message loop to its end, frame by frame counting what was drawn; the log is emptied
// every frame, so 112 seconds of effects stay small.
WholeShow RunWholeShow() {
    static WholeShow run;
    run = WholeShow{};
    SetIdleHandler([] {
        ++run.frames;
        RecordCalls().Clear();
        const DWORD t = ShowClock.ElapsedMs();
        OnFrame();
        std::size_t particles = 0;
        for (const RecordedCall& call : RecordCalls().Only({RecordOp::DrawPrimitive})) {
            if (call.args[0] == D3DPT_POINTLIST) particles += call.args[2];
        }
        if (t < 112000 && particles != ExpectedParticles(t) && run.wrongParticles.size() < 10) {
            run.wrongParticles.push_back(std::to_string(t) + " ms: " + std::to_string(particles) +
                                         " particles, expected " + std::to_string(ExpectedParticles(t)));
        }
        run.callsInLastFrame = RecordCalls().Size();
        const std::size_t presented = RecordCalls().Count(RecordOp::Present);
        run.presents += presented;
        if (presented == 0) {
            ++run.framesWithoutDrawing;
        }
    });
    EXPECT_EQ(RunMessageLoop(1), 0);
    return run;
}

TEST_F(Show_, TheWholeShowPlaysAndTheTimeLimitCostsExactlyOneFrameWithoutDrawing) {
    WriteConfig(WindowedConfig);
    ASSERT_TRUE(StartShow());
    const WholeShow run = RunWholeShow();
    EXPECT_EQ(run.frames, 11201);
    EXPECT_EQ(run.framesWithoutDrawing, 1);
    EXPECT_EQ(run.callsInLastFrame, 0u) << "the last frame touched the device";
    EXPECT_EQ(run.presents, 11200u);
    EXPECT_TRUE(run.wrongParticles.empty()) << testing::PrintToString(run.wrongParticles);
    EXPECT_EQ(ClearColor, ScrollerPart::Black) << "the night ends black";
    EXPECT_EQ(ShowClock.ElapsedMs(), 112000u);
    EXPECT_EQ(closes, 1);
}

// The same with the show's own data, as the build generates it (skipped when it has not).
TEST_F(Show_, TheWholeShowPlaysWithTheGeneratedData) {
    const std::filesystem::path generated = std::filesystem::path(LUMARE_BUILD_DIR) / "show" / "data";
    for (const char* file : {"tourta.3ds", "orvennia.3ds"}) {
        if (!std::filesystem::exists(generated / file))
            GTEST_SKIP() << "the show's data is not generated in " << generated;
    }
    std::filesystem::remove_all("data");
    std::filesystem::copy(generated, "data", std::filesystem::copy_options::recursive);
    WriteConfig(WindowedConfig);
    ASSERT_TRUE(StartShow());
    const WholeShow run = RunWholeShow();
    EXPECT_EQ(run.presents, 11200u);
    EXPECT_TRUE(run.wrongParticles.empty()) << testing::PrintToString(run.wrongParticles);
    EXPECT_EQ(closes, 1);
}

TEST_F(Show_, OnlyEscapeAsksForTheCloseAndEveryKeyIsConsumed) {
    struct Case {
        WPARAM key;
        bool closes;
    };
    for (const Case& c : {Case{VK_ESCAPE, true}, Case{'A', false}, Case{VK_F4, false}, Case{VK_RETURN, false},
                          Case{VK_SPACE, false}, Case{0, false}}) {
        SCOPED_TRACE(c.key);
        MSG msg{};
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {}
        EXPECT_EQ(ShellWindowProc(Show.window, WM_KEYDOWN, c.key, 1), 0);
        const bool posted = PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE) && msg.message == WM_CLOSE;
        EXPECT_EQ(posted, c.closes);
        if (posted) {
            EXPECT_EQ(msg.hwnd, Show.window);
        }
        EXPECT_EQ(closes, 0) << "the close is asynchronous";
    }
}

}  // namespace

#include "tools/director/Director.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <thread>

#include "3deng_dx8/3dengine/GraphicsContext.h"
#include "3deng_dx8/math/Random.h"
#include "3deng_dx8/objects/Camera.h"
#include "3deng_dx8/objects/Scene.h"
#include "3deng_dx8/particles/ParticleSystem.h"
#include "app/EventRegistry.h"
#include "app/FrameCallbacks.h"
#include "app/MessageLoop.h"
#include "app/Rehearsal.h"
#include "app/ShellWindow.h"
#include "app/ShowState.h"
#include "app/StartShow.h"
#include "parts/ClearColor.h"
#include "parts/ObjectState.h"
#include "parts/heart/Firework.h"
#include "parts/heart/HeartPart.h"
#include "parts/scroller/ScrollerPart.h"
#include "platform/d3d8/d3d8devices.h"
#include "platform/d3d8/d3d8extras.h"
#include "platform/d3d8/d3d8readback.h"
#include "platform/fmod/fmod.h"
#include "platform/win32/Clock.h"
#include "platform/win32/Hooks.h"
#include "platform/win32/SdlWindow.h"
#include "timeline/DemoSystem.h"
#include "timeline/Part.h"
#include "timeline/Rehearsable.h"
#include "tools/director/Strip.h"

namespace director {
namespace {

using Steady = std::chrono::steady_clock;

// Everything the show's frames change that outlives a frame, as start-up left it.
struct Snapshot {
    std::vector<Rehearsable*> parts;
    GraphicsContext::SavedState context;
    std::uint32_t rand = 0;
    Color clearColor;
    DWORD deviceStates = 0;
};

// A particle system's settings and particles (everything but its device and its vertex buffer,
// which each frame fills anew).
struct Particles {
    bool stepLimited = true;
    float stepRate = 0.0f, lastStepTime = 0.0f;
    std::int32_t srcBlend = 0, destBlend = 0;
    Vector3 position, velocity;
    std::vector<Particle> particles;
    float pointSize = 0.0f, drag = 0.0f;
    std::int32_t emitCount = 0;
    float spawnSpread = 0.0f, gravity = 0.0f, spreadAngle = 0.0f;
    std::int32_t lifetime = 0;
    float randomSpeed = 0.0f;
    std::int32_t emitCountDelta = 0;
    std::array<float, 3> startColor{}, endColor{};
    IDirect3DBaseTexture8* texture = nullptr;

    explicit Particles(const ParticleSystem& p)
        : stepLimited(p.stepLimited),
          stepRate(p.StepRate),
          lastStepTime(p.lastStepTime),
          srcBlend(p.srcBlend),
          destBlend(p.destBlend),
          position(p.position),
          velocity(p.velocity),
          particles(p.particles),
          pointSize(p.pointSize),
          drag(p.drag),
          emitCount(p.emitCount),
          spawnSpread(p.spawnSpread),
          gravity(p.gravity),
          spreadAngle(p.spreadAngle),
          lifetime(p.lifetime),
          randomSpeed(p.randomSpeed),
          emitCountDelta(p.emitCountDelta),
          startColor{p.startColor[0], p.startColor[1], p.startColor[2]},
          endColor{p.endColor[0], p.endColor[1], p.endColor[2]},
          texture(p.texture) {}

    void Restore(ParticleSystem& p) const {
        p.stepLimited = stepLimited;
        p.StepRate = stepRate;
        p.lastStepTime = lastStepTime;
        p.srcBlend = srcBlend;
        p.destBlend = destBlend;
        p.position = position;
        p.velocity = velocity;
        p.particles = particles;
        p.pointSize = pointSize;
        p.drag = drag;
        p.emitCount = emitCount;
        p.spawnSpread = spawnSpread;
        p.gravity = gravity;
        p.spreadAngle = spreadAngle;
        p.lifetime = lifetime;
        p.randomSpeed = randomSpeed;
        p.emitCountDelta = emitCountDelta;
        std::copy(startColor.begin(), startColor.end(), p.startColor);
        std::copy(endColor.begin(), endColor.end(), p.endColor);
        p.texture = texture;
    }
};

struct FireworkState {
    std::int32_t startTime = 0, flightTime = 0;
    Path* path = nullptr;
    Particles trail, burst;
};

// The show as it stands after a frame: what the two effects' frames change (what their own
// SaveState keeps, copied here because a part keeps only one saved state, start-up's; the day's
// fireworks, which SaveState can only set aside, are copied particle by particle) and the
// program state beside them. The timeline itself is rebuilt, not copied.
struct Checkpoint {
    std::vector<ObjectState> objects;  // both scenes'
    Camera dayCamera;
    std::array<std::optional<FireworkState>, 4> fireworks;
    std::array<float, 3> distances{};
    std::array<std::int32_t, 3> frameOffsets{};
    Camera nightCamera;
    ScrollerTimes times;
    GraphicsContext::SavedState context;
    std::uint32_t rand = 0;
    Color clearColor;
    DWORD deviceStates = 0;
};

struct State {
    Settings settings;
    Transport transport;
    // Ticks of a thousandth of a frame: frame n is at tick n x 1000.
    std::unique_ptr<VirtualClock> clock;
    std::unique_ptr<ScopedClockSource> source;
    Snapshot snapshot;
    // Taken once a second as the show plays, by frame; going to a time starts from the nearest
    // one before it instead of from 0.
    std::map<int, Checkpoint> checkpoints;
    bool restoring = false;
    int ran = -1;  // the last frame played since the snapshot was put back
    double lastMs = 0.0;
    bool closing = false;
    Steady::time_point anchor;
    int anchorFrame = 0;
};

State* state = nullptr;
ReloadHandler reloadHandler = nullptr;
std::string titleNote;

void NoSleep(DWORD) {}
int AnswerBox(HWND, LPCSTR, LPCSTR, UINT) { return IDOK; }

IDirect3DDevice8* Device() { return Show.context != nullptr ? Show.context->GetDevice() : nullptr; }

void TakeSnapshot() {
    Snapshot& s = state->snapshot;
    for (Part* part : {Show.scrollerPart, static_cast<Part*>(Show.heartPart)}) {
        if (auto* r = dynamic_cast<Rehearsable*>(part)) {
            r->SaveState();
            s.parts.push_back(r);
        }
    }
    s.context = Show.context->SaveState();
    s.rand = RandState();
    s.clearColor = ClearColor;
    Device()->CreateStateBlock(D3DSBT_ALL, &s.deviceStates);
}

// Back to the moment the show's clock started, on a fresh timeline holding the same effects in
// the order the programme gave them.
void Rewind() {
    Snapshot& s = state->snapshot;
    // A part gives its saved state up when it puts it back; it is saved again at once, for the
    // next time back.
    for (Rehearsable* r : s.parts) {
        r->RestoreState();
        r->SaveState();
    }
    Show.context->RestoreState(s.context);
    SetRandState(s.rand);
    ClearColor = s.clearColor;
    if (s.deviceStates != 0) Device()->ApplyStateBlock(s.deviceStates);
    state->clock->Set(0);
    Show.demo = std::make_unique<DemoSystem>(Show.context);
    Show.demo->AddPart(Show.scrollerPart);
    Show.demo->AddPart(Show.heartPart);
    Show.demo->Start();
    ShowClock = Timer();
    ShowClock.Start();
    state->ran = -1;
}

HeartPart* Day() { return dynamic_cast<HeartPart*>(Show.heartPart); }
ScrollerPart* Night() { return dynamic_cast<ScrollerPart*>(Show.scrollerPart); }

// The first frame at or after `ms` on the director's grid.
int FirstFrameAt(std::int64_t ms) {
    int frame = static_cast<int>(ms * kFps / 1000);
    while (static_cast<std::int64_t>(FrameMs(frame)) < ms) ++frame;
    return frame;
}

bool CheckpointFrame(int frame) { return Day() != nullptr && Night() != nullptr && frame > 0 && frame % kFps == 0; }

void TakeCheckpoint(int frame) {
    HeartPart& day = *Day();
    ScrollerPart& night = *Night();
    Checkpoint c{{},          *day.camera, {}, {}, {}, *night.camera, ScrollerClock, Show.context->SaveState(),
                 RandState(), ClearColor,  0};
    for (Object* object : day.GetScene()->Objects()) c.objects.emplace_back(object);
    for (std::size_t i = 0; i < day.fireworks.size(); ++i) {
        if (const Firework* f = day.fireworks[i].get())
            c.fireworks[i] =
                FireworkState{f->startTime, f->flightTime, f->path, Particles(*f->trail), Particles(*f->burst)};
    }
    for (Object* object : {night.orvennia.get(), night.starfield.get(), night.scrollerPlane.get()})
        c.objects.emplace_back(object);
    for (std::size_t i = 0; i < night.layers.size(); ++i) {
        c.objects.emplace_back(night.layers[i].object.get());
        c.distances[i] = night.layers[i].distance;
        c.frameOffsets[i] = night.layers[i].frameOffset;
    }
    if (Device()->CreateStateBlock(D3DSBT_ALL, &c.deviceStates) != D3D_OK) return;
    state->checkpoints.emplace(frame, std::move(c));
}

// Forward declaration: the timeline's own frames are run to put a checkpoint back.
void RunFrame(int frame, bool draw);

// The show as it stood after `frame`: the timeline rebuilt by running, undrawn, only the frames
// in which an effect started or ended (its clock starts in the frame it does), then everything
// the frames changed put back over what those frames did.
void RestoreCheckpoint(int frame, const Checkpoint& c) {
    Rewind();
    std::vector<int> changes;
    for (Part* part : {Show.heartPart, Show.scrollerPart}) {
        for (std::int32_t ms : {part->GetStartTime(), part->GetEndTime()}) {
            const int at = FirstFrameAt(ms);
            if (at <= frame) changes.push_back(at);
        }
    }
    std::sort(changes.begin(), changes.end());
    changes.erase(std::unique(changes.begin(), changes.end()), changes.end());
    state->restoring = true;
    for (int at : changes) RunFrame(at, false);
    state->restoring = false;

    HeartPart& day = *Day();
    ScrollerPart& night = *Night();
    for (const ObjectState& object : c.objects) object.Restore();
    *day.camera = c.dayCamera;
    for (std::size_t i = 0; i < day.fireworks.size(); ++i) {
        if (!c.fireworks[i]) {
            day.fireworks[i].reset();
            continue;
        }
        // A firework of the same slot flies the same path with the same sprite; its own state is
        // put back over a new one.
        if (!day.fireworks[i]) day.RestartFirework(static_cast<int>(i));
        Firework& f = *day.fireworks[i];
        f.startTime = c.fireworks[i]->startTime;
        f.flightTime = c.fireworks[i]->flightTime;
        f.path = c.fireworks[i]->path;
        c.fireworks[i]->trail.Restore(*f.trail);
        c.fireworks[i]->burst.Restore(*f.burst);
    }
    for (std::size_t i = 0; i < night.layers.size(); ++i) {
        night.layers[i].distance = c.distances[i];
        night.layers[i].frameOffset = c.frameOffsets[i];
    }
    *night.camera = c.nightCamera;
    ScrollerClock = c.times;
    Show.context->RestoreState(c.context);
    SetRandState(c.rand);
    ClearColor = c.clearColor;
    Device()->ApplyStateBlock(c.deviceStates);
    state->clock->Set(static_cast<std::int64_t>(frame) * 1000);
    state->ran = frame;
}

StripView CurrentStrip() {
    StripView view;
    view.width = Show.displayWidth;
    view.height = Show.displayHeight;
    D3DSURFACE_DESC desc{};
    IDirect3DSurface8* surface = nullptr;
    if (Device()->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &surface) == D3D_OK && surface != nullptr) {
        if (surface->GetDesc(&desc) == D3D_OK) {
            view.width = static_cast<int>(desc.Width);
            view.height = static_cast<int>(desc.Height);
        }
        surface->Release();
    }
    const std::uint32_t colors[] = {0xFFE0A040, 0xFF4070E0};
    int i = 0;
    for (Part* part : {static_cast<Part*>(Show.heartPart), Show.scrollerPart}) {
        if (part != nullptr)
            view.windows.push_back({static_cast<std::uint32_t>(part->GetStartTime()),
                                    static_cast<std::uint32_t>(part->GetEndTime()), colors[i]});
        ++i;
    }
    view.transport = &state->transport;
    view.frameMs = state->lastMs;
    return view;
}

// The show's frame callback with the strip drawn over the frame before it is presented.
void FrameWithStrip() {
    Show.context->ClearTarget(ClearColor.ToARGB());
    Show.context->ClearDepth(1.0f, 0);
    if (Show.demo) Show.demo->Update();
    DrawStrip(Device(), CurrentStrip());
    Show.context->Present();
}

void RunFrame(int frame, bool draw) {
    state->clock->Set(static_cast<std::int64_t>(frame) * 1000);
    IDirect3DDevice8* device = Device();
    D3D8GlSetWarmUp(device, !draw);
    const Steady::time_point began = Steady::now();
    if (!draw) {
        // Only the timeline's update changes what later frames draw: the clears and the
        // present of an undrawn frame would cost the rasteriser a full-screen pass each.
        if (Show.demo) Show.demo->Update();
    } else if (state->transport.strip) {
        FrameWithStrip();
    } else {
        OnFrame();
    }
    if (draw) {
        D3D8GlFinish(device);
        state->lastMs = std::chrono::duration<double, std::milli>(Steady::now() - began).count();
    }
    state->ran = frame;
    if (!state->restoring && CheckpointFrame(frame) && state->checkpoints.count(frame) == 0) TakeCheckpoint(frame);
}

// Plays on from where the show is to `frame`, drawing only that one; starts from the nearest
// checkpoint before it when the frame is not ahead or that checkpoint is more than a second
// ahead (playing on through a second already played is no slower than putting one back), else
// from 0 when the frame is not ahead.
void Reach(int frame) {
    auto nearest = state->checkpoints.lower_bound(frame);
    const bool haveCheckpoint = nearest != state->checkpoints.begin();
    if (haveCheckpoint) --nearest;
    if (haveCheckpoint && (frame <= state->ran || nearest->first > state->ran + kFps)) {
        RestoreCheckpoint(nearest->first, nearest->second);
    } else if (frame <= state->ran) {
        Rewind();
    }
    // The strip shows the time of the frame drawn before its own: for the very first frame the
    // one before it is drawn too, so the strip never starts without a frame time.
    const bool timeFirst = state->transport.strip && state->lastMs == 0.0;
    for (int f = state->ran + 1; f < frame; ++f) RunFrame(f, timeFirst && f == frame - 1);
    RunFrame(frame, true);
    state->transport.frame = frame;
}

void UpdateTitle() {
    if (state->settings.offscreen || Show.window == nullptr) return;
    if (auto* window = static_cast<SDL_Window*>(GetSdlWindow(Show.window))) {
        SDL_SetWindowTitle(window, Title().c_str());
    }
}

void Anchor() {
    state->anchor = Steady::now();
    state->anchorFrame = state->transport.frame;
}

LRESULT OnDirectorKey(HWND, WPARAM key) {
    HandleKey(key, (SDL_GetModState() & KMOD_SHIFT) != 0);
    return 0;
}

void Idle() {
    if (state->closing) return;
    if (state->transport.paused) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return;
    }
    const double elapsed = std::chrono::duration<double>(Steady::now() - state->anchor).count();
    PlayFor(static_cast<int>(elapsed * kFps));
}

}  // namespace

bool Open(const Settings& settings, std::string& error) {
    static State held;
    state = &held;
    held.settings = settings;
    held.transport = settings.start;
    if (settings.offscreen) {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        D3D8GlUseOffscreenAdapter(static_cast<unsigned>(settings.width), static_cast<unsigned>(settings.height));
    }
    D3D8UseDevice("gl");
    held.clock = std::make_unique<VirtualClock>(static_cast<std::int64_t>(kFps) * 1000, 0);
    held.source = std::make_unique<ScopedClockSource>(*held.clock);
    ShowClock = Timer();
    // The frame callback's pause after presenting is the director's to make.
    SetSleepHook(NoSleep);
    if (settings.offscreen) SetMessageBoxHook(AnswerBox);

    std::string reason;
    if (!StartVideo(reason)) {
        error = "the window layer could not start: " + reason;
        return false;
    }
    RegisterShellClass();
    Show.window = OpenShellWindow("lumare-director", CenterOnScreenX, CenterOnScreenY, 100, 50, 1);
    if (Show.window == nullptr) {
        error = "the show's window could not be opened";
        return false;
    }
    SetIdleHandler(Idle);
    SetEventHandler(EventKind::Key, OnDirectorKey);
    SetEventHandler(EventKind::Close, OnClose);
    SetRehearsalSwitch(D3D8GlSetWarmUp);
    if (!StartShow()) {
        error = "the show could not start (the reason is above)";
        return false;
    }
    ShowCursor(TRUE);
    TakeSnapshot();
    held.ran = -1;
    FMUSIC_SetPaused(Show.song, held.transport.paused ? 1 : 0);
    GoTo(held.transport.frame);
    return true;
}

void GoTo(int frame) {
    Reach(ClampFrame(frame));
    FMUSIC_SetTime(Show.song, FrameMs(state->transport.frame));
    Anchor();
    UpdateTitle();
}

bool HandleKey(WPARAM key, bool shift) {
    Transport& t = state->transport;
    const bool strip = t.strip;
    switch (ApplyKey(t, key, shift)) {
        case KeyAction::Moved: GoTo(t.frame); break;
        case KeyAction::Paused:
            FMUSIC_SetPaused(Show.song, t.paused ? 1 : 0);
            if (!t.paused) {
                FMUSIC_SetTime(Show.song, FrameMs(t.frame));
                Anchor();
            }
            UpdateTitle();
            break;
        case KeyAction::Changed:
            // The frame is drawn again when the strip, which shows the loop, comes or goes or
            // changes.
            if (strip != t.strip || t.strip) {
                GoTo(t.frame);
            } else {
                UpdateTitle();
            }
            break;
        case KeyAction::Reload:
            if (reloadHandler != nullptr) {
                reloadHandler();
            } else {
                std::fprintf(stderr, "lumare-director: reloading is not set up here\n");
            }
            break;
        case KeyAction::Quit:
            if (!state->closing) {
                state->closing = true;
                RequestClose(Show.window);
            }
            return false;
        case KeyAction::None: break;
    }
    return true;
}

void PlayFor(int elapsedFrames) {
    Transport& t = state->transport;
    if (t.paused) return;
    const int wanted = state->anchorFrame + elapsedFrames;
    if (wanted <= t.frame) return;
    if (t.loop && t.frame >= t.loop->to) {
        GoTo(t.loop->from);
        return;
    }
    const int end = t.loop ? t.loop->to : kLastFrame;
    Reach(std::min(wanted, end));
    if (!t.loop && t.frame == kLastFrame) {
        // Held on the show's last frame rather than closed, as a player would.
        t.paused = true;
        FMUSIC_SetPaused(Show.song, 1);
    }
    UpdateTitle();
}

const Transport& Current() { return state->transport; }
double LastFrameMs() { return state->lastMs; }
unsigned MusicMs() { return Show.song != nullptr ? FMUSIC_GetTime(Show.song) : 0u; }

std::string Title() {
    const Transport& t = state->transport;
    const std::uint32_t ms = FrameMs(t.frame);
    std::string parts;
    for (Part* part : {static_cast<Part*>(Show.heartPart), Show.scrollerPart}) {
        if (part == nullptr) continue;
        if (ms < static_cast<std::uint32_t>(part->GetStartTime()) ||
            ms >= static_cast<std::uint32_t>(part->GetEndTime()))
            continue;
        if (!parts.empty()) parts += "+";
        parts += part == Show.scrollerPart ? "ScrollerPart" : "HeartPart";
    }
    char frameTime[32];
    std::snprintf(frameTime, sizeof frameTime, "%.1f ms", state->lastMs);
    std::string title = FormatMs(ms) + " s  " + (parts.empty() ? "-" : parts) + "  " + frameTime;
    if (t.paused) title += "  paused";
    if (t.loop) title += "  loop " + FormatMs(FrameMs(t.loop->from)) + "-" + FormatMs(FrameMs(t.loop->to));
    if (!titleNote.empty()) title += "  " + titleNote;
    return title;
}

bool ReadFrame(std::vector<std::uint8_t>& out, int& width, int& height) {
    std::string error;
    return D3D8ReadBackBuffer(Device(), out, width, height, error);
}

void SetReloadHandler(ReloadHandler handler) { reloadHandler = handler; }

void SetTitleNote(const std::string& note) {
    titleNote = note;
    UpdateTitle();
}

void Run() {
    Anchor();
    RunMessageLoop(1);
    SetSleepHook(nullptr);
}

}  // namespace director

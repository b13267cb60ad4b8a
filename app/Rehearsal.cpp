#include "app/Rehearsal.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <vector>

#include "3deng_dx8/3dengine/GraphicsContext.h"
#include "3deng_dx8/math/Random.h"
#include "parts/ClearColor.h"
#include "parts/Programme.h"
#include "platform/win32/Clock.h"
#include "timeline/Part.h"
#include "timeline/Rehearsable.h"

namespace {

DrawOnlySwitch drawOnlySwitch = nullptr;

// A part of the programme with what it offers to a rehearsal.
struct Player {
    Part* part;
    Rehearsable* rehearsable;
    bool started = false;
};

}  // namespace

void SetRehearsalSwitch(DrawOnlySwitch drawOnly) { drawOnlySwitch = drawOnly; }

bool RehearseProgramme(GraphicsContext& context, const Programme& programme) {
    if (drawOnlySwitch == nullptr) return false;

    // The parts in the order the timeline would make them active: by start time, and parts due
    // together in the order they were added. Each part's chosen times, moved onto the timeline
    // by its start, make the frames; a frame draws every part whose window holds it, as the
    // timeline's frame would.
    std::vector<Player> players;
    std::set<std::uint32_t> frames;
    for (Part* part : programme.parts) {
        auto* rehearsable = dynamic_cast<Rehearsable*>(part);
        if (rehearsable == nullptr) continue;
        players.push_back({part, rehearsable});
        const auto start = static_cast<std::uint32_t>(part->GetStartTime());
        for (std::uint32_t t : rehearsable->RehearsalTimes()) frames.insert(start + t);
    }
    if (players.empty()) return false;
    std::stable_sort(players.begin(), players.end(), [](const Player& a, const Player& b) {
        return static_cast<std::uint32_t>(a.part->GetStartTime()) < static_cast<std::uint32_t>(b.part->GetStartTime());
    });

    IDirect3DDevice8* device = context.GetDevice();
    DWORD deviceStates = 0;
    if (device->CreateStateBlock(D3DSBT_ALL, &deviceStates) != D3D_OK) return false;
    if (!drawOnlySwitch(device, true)) {
        device->DeleteStateBlock(deviceStates);
        return false;
    }

    // Everything a frame changes that outlives it: the parts' own, the context's, and the
    // program-wide state the parts share (the random generator, the clear colour).
    for (const Player& player : players) player.rehearsable->SaveState();
    const GraphicsContext::SavedState contextState = context.SaveState();
    const std::uint32_t randState = RandState();
    const Color clearColor = ClearColor;
    {
        // The parts' clocks run on a clock of the rehearsal's own, of the same frequency as the
        // one they were made on, stepped to each frame's time.
        VirtualClock clock(CurrentClockSource().Frequency());
        ScopedClockSource source(clock);
        const std::int64_t ticksPerMs = clock.Frequency() / 1000;
        for (std::uint32_t t : frames) {
            clock.Set(static_cast<std::int64_t>(t) * ticksPerMs);
            context.ClearTarget(ClearColor.ToARGB());
            context.ClearDepth(1.0f, 0);
            for (Player& player : players) {
                const auto start = static_cast<std::uint32_t>(player.part->GetStartTime());
                const auto end = static_cast<std::uint32_t>(player.part->GetEndTime());
                if (t < start || t >= end) continue;
                if (!player.started) {
                    player.part->Start();
                    player.started = true;
                }
                player.part->Render();
            }
        }
    }
    drawOnlySwitch(device, false);

    for (const Player& player : players) player.rehearsable->RestoreState();
    context.RestoreState(contextState);
    ClearColor = clearColor;
    SetRandState(randState);
    device->ApplyStateBlock(deviceStates);
    device->DeleteStateBlock(deviceStates);
    return true;
}

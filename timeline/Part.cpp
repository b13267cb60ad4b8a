/*
 * Holds the state DemoSystem reads to schedule a part: its window, its texture switch and its own
 * clock. Either window setter derives the third value from the two it is given, so the end equals
 * start plus duration, modulo 2^32, after both. Start restarts the clock that GetTime and
 * GetProgress read.
 */
#include "timeline/Part.h"

namespace {

// Window arithmetic wraps like the 32-bit machine arithmetic it stands for, instead of
// overflowing a signed int.
std::int32_t WrapSub(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

std::int32_t WrapAdd(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

}  // namespace

void Part::SetContext(GraphicsContext* c) { context = c; }

GraphicsContext* Part::GetContext() { return context; }

void Part::SetTimeWindow(std::int32_t start, std::int32_t end) {
    startTime = start;
    endTime = end;
    duration = WrapSub(end, start);
}

void Part::SetStartAndDuration(std::int32_t start, std::int32_t length) {
    startTime = start;
    duration = length;
    endTime = WrapAdd(start, length);
}

void Part::Pause() {
    if (!paused) {
        // The guard matters because Timer::Pause overwrites its pause point, so a second call
        // would lose the time paused so far.
        clock.Pause();
        paused = true;
    }
}

void Part::Resume() {
    if (paused) {
        clock.Resume();
        paused = false;
    }
}

std::int32_t Part::GetStartTime() { return startTime; }

std::int32_t Part::GetEndTime() { return endTime; }

std::int32_t Part::GetDuration() { return duration; }

DWORD Part::GetTime() { return clock.ElapsedMs(); }

float Part::GetProgress() {
    // With a duration of 2000, a clock at 500 gives 0.25. Nothing clamps the result, so it exceeds
    // 1 once the clock passes the duration.
    return static_cast<float>(GetTime()) / static_cast<float>(static_cast<std::uint32_t>(duration));
}

void Part::SetRenderToTexture(std::int32_t flag) { renderToTexture = flag; }

void Part::SetTargetTexture(IDirect3DTexture8* texture) { targetTexture = texture; }

std::int32_t Part::GetRenderToTexture() { return renderToTexture; }

IDirect3DTexture8* Part::GetTargetTexture() { return targetTexture; }

void Part::Start() { clock.Start(); }

void Part::End() {}

Scene* Part::GetScene() { return scene; }

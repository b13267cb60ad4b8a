#pragma once
// The base of every timed effect of the show.
//
// A part has a window on the show clock (start inclusive, end exclusive, in milliseconds),
// its own Timer that restarts when the DemoSystem activates it (the effect's local clock),
// the GraphicsContext it draws with, and an optional render-to-texture target. The
// DemoSystem drives it only through these virtual operations; an effect overrides Render.
// The order of the virtual operations is part of the design and is kept.
//
// Times are 32-bit integers; the DemoSystem compares them as unsigned against the show
// clock, and nothing validates them (an end before the start gives a huge unsigned duration).
#include <cstdint>

#include "platform/win32/WinTypes.h"
#include "timeline/Timer.h"

class GraphicsContext;
class Scene;
struct IDirect3DTexture8;

class Part {
public:
    Part() = default;
    virtual ~Part() = default;
    Part(const Part&) = delete;
    Part& operator=(const Part&) = delete;

    // Not owned.
    virtual void SetContext(GraphicsContext* context);
    virtual GraphicsContext* GetContext();
    // duration = end - start.
    virtual void SetTimeWindow(std::int32_t start, std::int32_t end);
    // end = start + duration.
    virtual void SetStartAndDuration(std::int32_t start, std::int32_t duration);
    // Stop and restart the local clock; a second Pause or an unmatched Resume does nothing.
    virtual void Pause();
    virtual void Resume();
    virtual std::int32_t GetStartTime();
    virtual std::int32_t GetEndTime();
    virtual std::int32_t GetDuration();
    // Milliseconds since the part became active.
    virtual DWORD GetTime();
    // GetTime / duration, both unsigned, as a float: 0 at activation, 1 at the end of the
    // window. A zero duration gives infinity or NaN.
    virtual float GetProgress();
    // Only the value 1 switches rendering to the target texture on.
    virtual void SetRenderToTexture(std::int32_t flag);
    // Not owned.
    virtual void SetTargetTexture(IDirect3DTexture8* texture);
    virtual std::int32_t GetRenderToTexture();
    virtual IDirect3DTexture8* GetTargetTexture();
    // Restarts the local clock (the paused flag is left as it is).
    virtual void Start();
    virtual void End();
    // Draws the part's frame.
    virtual void Render() = 0;
    virtual Scene* GetScene();

protected:
    GraphicsContext* context = nullptr;
    // Owned by the derived part, which deletes it (or keeps it for the life of the process).
    Scene* scene = nullptr;
    std::int32_t startTime = 0;
    std::int32_t endTime = 0;
    std::int32_t duration = 0;
    Timer clock;
    IDirect3DTexture8* targetTexture = nullptr;
    std::int32_t renderToTexture = 0;
    bool paused = false;
};

#pragma once
// The show's timeline: starts each Part when the show clock reaches its start time, renders
// every running part once per frame, and ends each part when the clock reaches its end time.
//
// Rules (times are unsigned 32-bit milliseconds since Start):
// - a part renders in every update with startTime <= now < endTime;
// - a part activated in an update renders in that same update (activation runs first);
// - running parts render in the order they became active (a later one draws over an earlier
//   one), parts due together in the order they were added;
// - a part whose end has passed when it is activated is started and ended in the same update
//   without rendering;
// - the clock is read once per update, before any part renders.
// Parts are not owned and never deleted here; each one is started once and ended once.
#include <cstdint>
#include <list>

#include "timeline/Timer.h"

class GraphicsContext;
class Part;

class DemoSystem {
public:
    // `context` (not owned) is given to parts that have none, and draws the render-to-texture
    // switch; it must be set when a part renders to a texture.
    explicit DemoSystem(GraphicsContext* context);
    DemoSystem(const DemoSystem&) = delete;
    DemoSystem& operator=(const DemoSystem&) = delete;

    // Before Start only; later calls are ignored. Gives the part this system's context if it
    // has none, and queues it in order of adding (nothing is sorted).
    void AddPart(Part* part);
    // Starts the show clock; a second call does nothing.
    void Start();
    // One frame of the timeline; does nothing before Start.
    void Update();

private:
    void RenderPart(Part& part);

    GraphicsContext* context;
    std::list<Part*> all;
    std::list<Part*> active;
    std::list<Part*> pending;
    Timer clock;
    std::int32_t stopped = 1;
};

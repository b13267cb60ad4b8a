#pragma once
// The show's programme: which effects exist, the order they are built in, and their places on
// the timeline (milliseconds of timeline time):
//   HeartPart     0 to 45000
//   ScrollerPart  44000 to 112000 (the end of the show)
// In the shared second both draw, the night effect over the day effect, because the day effect
// became active first (the order of adding does not decide it).
#include <vector>

class DemoSystem;
class GraphicsContext;
class HeartPart;
class Part;
class ScrollerPart;

struct Programme {
    // Never destroyed by the show.
    HeartPart* heart = nullptr;
    ScrollerPart* scroller = nullptr;
    // Every effect, each with its window, in the order the timeline was given them.
    std::vector<Part*> parts;
};

// Builds the day effect first (it makes the cloud frames the night effect needs), then the night
// effect, and adds the night effect to `demo` before the day effect. Runs once, while the loading
// picture is on screen; stops the program when the show's data is incomplete.
Programme BuildProgramme(GraphicsContext* context, DemoSystem& demo);

#pragma once
// The process-wide state of the show, filled by StartShow and used by the frame callback and
// the shutdown. Everything here lives on the window's thread.
#include <cstdint>
#include <memory>

#include "parts/ClearColor.h"
#include "platform/win32/WinUser.h"
#include "timeline/DemoSystem.h"
#include "timeline/Timer.h"

class Engine;
class GraphicsContext;
class Part;
struct FMUSIC_MODULE;

// The show ends when ShowClock reaches this many seconds.
inline constexpr float ShowLength = 112.0f;

struct ShowState {
    HWND window = nullptr;
    // The configured resolution, set by start-up.
    std::int32_t displayWidth = 0;
    std::int32_t displayHeight = 0;
    // Kept until the process ends, like the context it made.
    Engine* engine = nullptr;
    // Never destroyed by the shell.
    GraphicsContext* context = nullptr;
    // The timeline; destroyed by the shutdown (its lists only, not the effects).
    std::unique_ptr<DemoSystem> demo;
    // The two effects, never destroyed.
    Part* heartPart = nullptr;
    Part* scrollerPart = nullptr;
    // The music; null when it could not be loaded (the show then runs silently). Freed by the
    // shutdown.
    FMUSIC_MODULE* song = nullptr;
    // Set when start-up has run to its end; the entry still returns 0 without it, and the
    // program turns that into a failing exit status.
    bool started = false;
};

extern ShowState Show;

// The show's own clock, started last in start-up; the 112-second limit reads it.
extern Timer ShowClock;

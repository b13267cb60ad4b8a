#pragma once
// The show under the director's hand: the show's own start-up and frame callback on a virtual
// clock stepped along the director's frame grid, in the show's window or offscreen. Going to a
// frame puts every effect, the context, the shared program state and the device's states back
// as start-up left them (or as a checkpoint taken at an earlier second of the show left
// them) and plays the frames between without rasterising them, so the frame drawn is the one
// the show draws there when played from its start. One director per process:
// the show's state is process-wide. Window thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/WinTypes.h"
#include "tools/director/Transport.h"

namespace director {

struct Settings {
    // Offscreen: SDL's dummy display and audio and an offscreen device of this size; the
    // tests' way, and nothing appears on a screen.
    bool offscreen = false;
    int width = 640;
    int height = 480;
    Transport start;
};

// Starts the show in the working directory (k3dinit.conf and data/ as the show reads them) and
// draws the starting frame. False with `error` when the display or the engine could not start;
// incomplete data ends the process through the show's own fatal-error path.
bool Open(const Settings& settings, std::string& error);

// Draws `frame` as the show draws it; moves the music there.
void GoTo(int frame);
// A key as the window would deliver it; false once the director is to end.
bool HandleKey(WPARAM key, bool shift);
// What one turn of the real-time loop does when `elapsedFrames` frames of real time have passed
// since playing last started (or resumed, or jumped): plays on to there, round the loop.
void PlayFor(int elapsedFrames);

const Transport& Current();
// The last frame drawn, its processor time until the device finished, in milliseconds.
double LastFrameMs();
// "12.345 s  HeartPart+ScrollerPart  3.1 ms", with "paused" and the loop when they apply.
std::string Title();
// The music's position in milliseconds, 0 without music.
unsigned MusicMs();

// The back buffer as B, G, R, X bytes, top row first.
bool ReadFrame(std::vector<std::uint8_t>& bgrx, int& width, int& height);

// What R does: set by the program (it starts the show again in a new process once the data
// has been checked); null leaves R doing nothing but saying so.
using ReloadHandler = void (*)();
void SetReloadHandler(ReloadHandler handler);
// A line the title carries until the next reload, such as why a reload failed.
void SetTitleNote(const std::string& note);

// The message loop in real time until Escape or the close box; the shutdown is the show's.
void Run();

}  // namespace director

#pragma once
// Where the director stands in the show and what its keys do to that, apart from any window or
// device so that the keys can be checked alone. The show is stepped on a grid of 60 frames a
// second, frame n at n x 1000 / 60 ms (truncated): the grid the show's effects are reconstructed
// on, so that a frame reached by jumping is the frame reached by playing.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/WinTypes.h"

namespace director {

inline constexpr int kFps = 60;
// The show's last frame: its clock closes the show at 112 s.
inline constexpr int kLastFrame = 112 * kFps - 1;

// Frames from `from` up to and including `to`.
struct Loop {
    int from = 0;
    int to = 0;
};

struct Transport {
    int frame = 0;
    bool paused = false;
    std::optional<Loop> loop;
    std::vector<int> marks;  // the last two frames marked with M, oldest first
    bool strip = false;
};

enum class KeyAction {
    None,     // a key the director does not use
    Moved,    // the frame changed: reconstruct it and move the music
    Paused,   // pause toggled
    Changed,  // only the loop, the marks or the strip changed
    Reload,
    Quit,
};

// Frame times in milliseconds, as the show's clocks read them.
std::uint32_t FrameMs(int frame);
// The frame nearest to `seconds`, kept inside the show.
int FrameAt(double seconds);
int ClampFrame(int frame);

// What a key does; `shift` is whether Shift was held.
KeyAction ApplyKey(Transport& transport, WPARAM key, bool shift);
// The frame that follows `frame` when playing: the loop's start after its end, the last frame
// held at the show's end.
int NextFrame(const Transport& transport, int frame);

// "12.345" for frame times; `--at`/`--loop` values are read with ParseSeconds: false for a
// number that is not one or lies outside 0..112.
std::string FormatMs(std::uint32_t ms);
bool ParseSeconds(const std::string& text, double& seconds);
// "FROM:TO" in seconds; `problem` says what is wrong with it.
bool ParseLoop(const std::string& text, Loop& loop, std::string& problem);

}  // namespace director

#pragma once
// "Lumare", the show's music: 112 seconds in D major at 120 beats a minute, a sixteenth note a
// row, following the show: a quiet opening under the names, the flight from 6.75 s, a rising
// swoop at 42.75 s into the night at 45 s, a calmer middle while the stars come out, the
// closing theme from 75 s, the last chord fading out by 110 s.
#include <cstdint>
#include <vector>

#include "tools/mkmusic/XmWriter.h"

namespace lumare::music {

// Where the show's moments fall, in rows of 0.125 s.
inline constexpr int kRowsPerBar = 16;
inline constexpr int kIntroRow = 0;       // 0 s: the names
inline constexpr int kFlightRow = 54;     // 6.75 s: the flight begins
inline constexpr int kLiftRow = 342;      // 42.75 s: the swoop up into the sky
inline constexpr int kNightRow = 360;     // 45 s: night
inline constexpr int kClosingRow = 600;   // 75 s: the closing theme
inline constexpr int kEndingRow = 856;    // 107 s: the last chord
inline constexpr int kSongRows = 896;     // 112 s
inline constexpr double kSecondsPerRow = 0.125;

xm::Module Compose();
std::vector<std::uint8_t> ComposeBytes();

}  // namespace lumare::music

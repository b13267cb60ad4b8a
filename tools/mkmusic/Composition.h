#pragma once
// "Lumare", the show's music: 112 seconds in D major at 120 beats a minute, a sixteenth note a
// row, following the show: a quiet opening under the names, the flight from 6.8 s, a rising
// swoop at 42.8 s into the night at 45 s, a calmer middle while the stars come out, the closing
// theme from 75 s, the last chord ringing on from 107 s and fading to silence at 112 s.
//
// The clock: a tick lasts 10 ms (tempo 250), which is a whole number of frames at 44.1 kHz
// (441) and at 48 kHz (480). The player counts whole frames per tick, so with any other tick the
// song drifts from the picture (at tempo 120 a tick is 918.75 frames at 44.1 kHz, played as
// 918: 0.08% fast, 90 ms early by the end). A row lasts 12 or 13 ticks, 125 ms on average; a few
// rows are a tick longer or shorter so that the moments the picture shows fall on their row
// exactly, and what falls inside a row (a burst's glitter) is delayed by whole ticks.
#include <string>
#include <vector>

#include "tools/mkmusic/XmWriter.h"

namespace lumare::music {

// Where the show's moments fall, in rows of about 0.125 s.
inline constexpr int kRowsPerBar = 16;
inline constexpr int kIntroRow = 0;      // 0 s: the names
inline constexpr int kFlightRow = 54;    // 6.8 s: the flight begins
inline constexpr int kLiftRow = 342;     // 42.8 s: the swoop up into the sky
inline constexpr int kNightRow = 360;    // 45 s: night
inline constexpr int kClosingRow = 600;  // 75 s: the closing theme
inline constexpr int kEndingRow = 856;   // 107 s: the last chord
inline constexpr int kSongRows = 896;    // 112 s

inline constexpr int kTempo = 250;
inline constexpr int kTickMs = 10;          // 2500 / kTempo
inline constexpr int kGlitterChannel = 19;  // by day it holds nothing but the bursts' glitter

// The rows pinned to the show clock; rows between two of them share the ticks evenly.
struct Anchor {
    int row;
    int ms;
};
const std::vector<Anchor>& Anchors();

// Ticks of every row of the song, and when each row starts (one more entry: the song's end).
const std::vector<int>& RowTicks();
int RowStartMs(int row);

// A moment of the show clock as a row and a note delay in ticks (0 to 15). Throws
// std::invalid_argument for a moment off the tick grid or outside the song.
struct Moment {
    int row;
    int delay;
};
Moment MomentAt(int ms);

// What the picture shows and the music must meet: a row that starts on it (channel -1), or a
// note that sounds on it in one channel.
struct Landmark {
    std::string name;
    int ms;
    int row;      // the row that holds it
    int channel;  // -1: the row's start; otherwise the channel whose onset it is
};
std::vector<Landmark> Landmarks();

xm::Module Compose();
std::vector<std::uint8_t> ComposeBytes();

}  // namespace lumare::music

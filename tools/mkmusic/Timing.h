#pragma once
// Whether the music keeps the show's clock, measured on the player itself: libopenmpt renders
// the module at a mixing rate, and each landmark is found where the listener meets it: a row
// by the frame on which libopenmpt starts playing it, a note by its onset in its own channel
// played alone.
#include <cstddef>
#include <string>
#include <vector>

#include "tools/mkmusic/Composition.h"

namespace lumare::music {

struct LandmarkHeard {
    Landmark mark;
    bool found = false;
    double seconds = 0.0;  // where it was heard
    double OffsetMs() const { return (seconds - mark.ms / 1000.0) * 1000.0; }
};

struct TimingHeard {
    bool ok = false;
    std::string error;  // when !ok: why the module could not be read
    int rate = 0;
    int rowsPlayed = 0;  // rows libopenmpt played before the song ended
    std::vector<LandmarkHeard> marks;
};

TimingHeard HearTiming(const void* data, std::size_t size, int rate, const std::vector<Landmark>& marks);
// One line a landmark: name, expected, heard, offset.
std::string DescribeTiming(const TimingHeard& heard);

}  // namespace lumare::music

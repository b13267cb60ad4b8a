#pragma once
// What a part offers to be played ahead of the show, outside the timeline, without leaving a
// trace: the times on its own clock worth playing, and a way to put back everything its frames
// change that outlives a frame (its objects, cameras, particles and any state it keeps beside
// itself). A part that is not Rehearsable is left out of the rehearsal.
#include <cstdint>
#include <span>

class Rehearsable {
public:
    virtual ~Rehearsable() = default;

    // Times on the part's clock, in milliseconds, ascending, whose frames together draw with
    // every combination of draw states the part uses. In neighbouring pairs where it matters, as
    // a frame starts from the states the one before it left.
    virtual std::span<const std::uint32_t> RehearsalTimes() const = 0;
    // Keeps what the part's frames change, until RestoreState puts it back; a second SaveState
    // replaces the first.
    virtual void SaveState() = 0;
    virtual void RestoreState() = 0;
};

#pragma once
// What the sound layer holds right now, for tests and diagnostics.

namespace lumare::sound {

struct SoundLayerReport {
    bool initialised = false;  // FSOUND_Init succeeded and FSOUND_Close has not run
    bool deviceOpen = false;   // an audio device is open and mixing
    int mixRate = 0;           // Hz, as the device granted it
    int requestedFrames = 0;   // buffer frames the set buffer length makes at the mixing rate
    int bufferFrames = 0;      // frames mixed per callback: the nearest power of two SDL takes
    int songs = 0;             // songs loaded and not yet freed
};

SoundLayerReport QuerySoundLayer();

}  // namespace lumare::sound

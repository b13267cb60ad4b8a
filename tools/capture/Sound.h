#pragma once
// The show's music rendered offline, sample-exact with the frames: sample s of the show is at
// s / kSampleRate seconds (Options.h: 44.1 kHz, the rate the show mixes at), as frame n is at
// n / fps seconds.
#include <cstdint>
#include <string>

// Renders samples [firstSample, endSample) of the module at kSampleRate, 16-bit stereo, into a
// WAV file. The module plays once from its start, at the show's master volume; past its end the
// file holds silence. The file is written under a temporary name and renamed when complete;
// false with `error` naming the file and the reason.
bool RenderModuleToWav(const std::string& module, std::int64_t firstSample, std::int64_t endSample,
                       const std::string& wav, std::string& error);

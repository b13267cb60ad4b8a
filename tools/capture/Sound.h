#pragma once
// The show's music rendered offline, sample-exact with the frames: sample s of the show is at
// s / 48000 seconds, as frame n is at n / fps seconds.
#include <cstdint>
#include <string>

// Renders samples [firstSample, endSample) of the module at 48 kHz, 16-bit stereo, into a WAV
// file. The module plays once from its start, at the show's master volume; past its end the
// file holds silence. False with `error` naming the file and the reason.
bool RenderModuleToWav(const std::string& module, std::int64_t firstSample, std::int64_t endSample,
                       const std::string& wav, std::string& error);

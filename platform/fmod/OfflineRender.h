#pragma once
// A music module rendered whole, off line, as the sound layer would play it (libopenmpt's
// default interpolation and stereo separation, played once, no looping). For tools and tests
// that listen to the show's music by measuring it.
#include <cstddef>
#include <string>
#include <vector>

namespace lumare::sound {

struct RenderedModule {
    bool ok = false;
    std::string error;             // when !ok: why the module could not be read
    std::vector<std::string> log;  // the loader's own messages (warnings)
    double durationSeconds = 0.0;  // as libopenmpt computes it from the pattern data
    int sampleRate = 0;
    std::vector<float> interleaved;  // stereo frames, left then right, full scale +-1
};

// gain: a linear factor on the output, as the player's master volume (volume / 256).
RenderedModule RenderModule(const void* data, std::size_t size, int sampleRate, float gain = 1.0f);
RenderedModule RenderModuleFile(const std::string& path, int sampleRate, float gain = 1.0f);

}  // namespace lumare::sound

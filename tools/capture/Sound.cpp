/*
 * Turns a stretch of a module's music into a 16-bit stereo WAV file. The whole module is rendered
 * to floats in memory first, then the asked range is converted and appended behind its header in
 * one byte vector. The output file is opened only once that vector is complete, so a module that
 * fails to render touches no file.
 */
#include "tools/capture/Sound.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/fmod/OfflineRender.h"
#include "tools/capture/Options.h"
#include "tools/capture/OutputFile.h"

namespace {

// The show sets the module's master volume to 250 of 256.
constexpr double kShowVolume = 250.0 / 256.0;

// Least significant byte first, whatever the machine's own order: 44100 in 4 bytes gives 44 AC 00
// 00.
void PutLe(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A sample frame is two 16-bit values, so 4 bytes. One second, 44100 frames, gives a data size of
// 176400 and a RIFF size of 176436: the 44-byte header counts without its first 8 bytes.
std::vector<std::uint8_t> WavHeader(std::uint32_t sampleFrames) {
    const std::uint32_t dataBytes = sampleFrames * 4;
    std::vector<std::uint8_t> h;
    const char* riff = "RIFF";
    h.insert(h.end(), riff, riff + 4);
    PutLe(h, 36 + dataBytes, 4);
    const char* wave = "WAVEfmt ";
    h.insert(h.end(), wave, wave + 8);
    PutLe(h, 16, 4);
    PutLe(h, 1, 2);  // PCM
    PutLe(h, 2, 2);  // stereo
    PutLe(h, kSampleRate, 4);
    PutLe(h, kSampleRate * 4, 4);
    PutLe(h, 4, 2);
    PutLe(h, 16, 2);
    const char* data = "data";
    h.insert(h.end(), data, data + 4);
    PutLe(h, dataBytes, 4);
    return h;
}

}  // namespace

bool RenderModuleToWav(const std::string& module, std::int64_t firstSample, std::int64_t endSample,
                       const std::string& wav, std::string& error) {
    // Rendered as the show's sound layer plays it, at the master volume the show sets.
    const lumare::sound::RenderedModule music =
        lumare::sound::RenderModuleFile(module, kSampleRate, static_cast<float>(kShowVolume));
    if (!music.ok) {
        error = module + ": " + music.error;
        return false;
    }
    // An end before the start counts as an empty range: the loop below does not run either, and
    // the file is a header alone.
    const std::int64_t frames = std::max<std::int64_t>(0, endSample - firstSample);
    std::vector<std::uint8_t> bytes = WavHeader(static_cast<std::uint32_t>(frames));
    const std::int64_t rendered = static_cast<std::int64_t>(music.interleaved.size() / 2);
    for (std::int64_t s = firstSample; s < endSample; ++s) {
        for (int channel = 0; channel < 2; ++channel) {
            // Past the module's end: silence.
            const float v = s < rendered ? music.interleaved[static_cast<std::size_t>(s * 2 + channel)] : 0.0f;
            // Clamped before scaling, so that a loud mix flattens at 32767 instead of wrapping
            // round in the 16-bit cast.
            const long q = std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f);
            const auto u = static_cast<std::uint16_t>(static_cast<std::int16_t>(q));
            bytes.push_back(static_cast<std::uint8_t>(u & 0xFF));
            bytes.push_back(static_cast<std::uint8_t>(u >> 8));
        }
    }
    capture::OutputFile out(wav);
    return out.Open(error) && out.Write(bytes.data(), bytes.size(), error) && out.Commit(error);
}

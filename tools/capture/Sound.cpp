#include "tools/capture/Sound.h"

#include <libopenmpt/libopenmpt.hpp>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "tools/capture/Options.h"

namespace {

// The show sets the module's master volume to 250 of 256.
constexpr double kShowVolume = 250.0 / 256.0;
constexpr std::size_t kChunkFrames = 4800;

void PutLe(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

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
    std::ifstream in(module, std::ios::binary);
    if (!in) {
        error = module + ": cannot open (" + std::strerror(errno) + ")";
        return false;
    }
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::unique_ptr<openmpt::module> player;
    try {
        player = std::make_unique<openmpt::module>(bytes.data(), bytes.size());
    } catch (const std::exception& e) {
        error = module + ": not a playable module (" + e.what() + ")";
        return false;
    }
    player->set_repeat_count(0);
    player->set_render_param(openmpt::module::RENDER_MASTERGAIN_MILLIBEL,
                             static_cast<std::int32_t>(std::lround(2000.0 * std::log10(kShowVolume))));

    std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::fopen(wav.c_str(), "wb"), &std::fclose);
    if (!out) {
        error = wav + ": cannot write (" + std::strerror(errno) + ")";
        return false;
    }
    const std::int64_t frames = std::max<std::int64_t>(0, endSample - firstSample);
    const std::vector<std::uint8_t> header = WavHeader(static_cast<std::uint32_t>(frames));
    bool ok = std::fwrite(header.data(), 1, header.size(), out.get()) == header.size();

    std::vector<std::int16_t> buffer(kChunkFrames * 2);
    std::int64_t at = 0;
    bool ended = false;
    while (ok && at < endSample) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(kChunkFrames, endSample - at));
        std::size_t got = 0;
        if (!ended) {
            got = player->read_interleaved_stereo(kSampleRate, want, buffer.data());
            ended = got < want;
        }
        std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(got * 2), buffer.begin() + static_cast<std::ptrdiff_t>(want * 2), 0);
        // Samples before the range are rendered and dropped: the module only plays forwards.
        const std::int64_t skip = std::clamp<std::int64_t>(firstSample - at, 0, static_cast<std::int64_t>(want));
        const std::size_t keep = want - static_cast<std::size_t>(skip);
        if (keep > 0) {
            std::vector<std::uint8_t> le(keep * 4);
            for (std::size_t i = 0; i < keep * 2; ++i) {
                const auto v = static_cast<std::uint16_t>(buffer[static_cast<std::size_t>(skip) * 2 + i]);
                le[i * 2] = static_cast<std::uint8_t>(v & 0xFF);
                le[i * 2 + 1] = static_cast<std::uint8_t>(v >> 8);
            }
            ok = std::fwrite(le.data(), 1, le.size(), out.get()) == le.size();
        }
        at += static_cast<std::int64_t>(want);
    }
    if (!ok || std::fflush(out.get()) != 0) {
        error = wav + ": cannot write (" + std::strerror(errno) + ")";
        return false;
    }
    return true;
}

// listenmusic MODULE [--wav OUT.wav] [--curve OUT.csv] [--rate HZ]: renders a module as the show
// plays it (44.1 kHz stereo, the rate the show mixes at, unless --rate says otherwise) and
// reports what a listener would notice: loudness (EBU R 128) and true peak of the whole and of
// each part of the show, the longest silence, and where each of the show's landmarks is heard
// against the clock. Optionally keeps the render as WAV and the short-term loudness over time
// as CSV (seconds, LUFS).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/fmod/ModuleFile.h"
#include "platform/fmod/OfflineRender.h"
#include "tools/mkmusic/Listening.h"
#include "tools/mkmusic/Timing.h"

namespace {

void WriteWav(const std::string& path, const std::vector<float>& interleaved, int rate) {
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    const std::uint32_t bytes = static_cast<std::uint32_t>(interleaved.size() * 2);
    out.write("RIFF", 4), u32(36 + bytes), out.write("WAVEfmt ", 8), u32(16), u16(1), u16(2);
    u32(static_cast<std::uint32_t>(rate)), u32(static_cast<std::uint32_t>(rate) * 4), u16(4), u16(16);
    out.write("data", 4), u32(bytes);
    for (float v : interleaved) {
        const float c = v > 1.0f ? 1.0f : v < -1.0f ? -1.0f : v;
        u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(c * 32767.0f)));
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string module, wav, curve;
    int rate = 44100;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--wav") == 0 && i + 1 < argc) wav = argv[++i];
        else if (std::strcmp(argv[i], "--curve") == 0 && i + 1 < argc) curve = argv[++i];
        else if (std::strcmp(argv[i], "--rate") == 0 && i + 1 < argc) rate = std::atoi(argv[++i]);
        else if (module.empty() && argv[i][0] != '-') module = argv[i];
        else module.clear(), i = argc;
    }
    if (rate < 8000 || rate > 192000) module.clear();
    if (module.empty()) {
        std::fprintf(stderr, "usage: listenmusic MODULE [--wav OUT.wav] [--curve OUT.csv] [--rate HZ]\n");
        return 2;
    }
    const lumare::sound::RenderedModule song = lumare::sound::RenderModuleFile(module, rate);
    if (!song.ok) {
        std::fprintf(stderr, "listenmusic: %s: %s\n", module.c_str(), song.error.c_str());
        return 1;
    }
    for (const std::string& line : song.log) std::printf("loader: %s\n", line.c_str());
    std::printf("duration %.3f s, rendered %.3f s\n", song.durationSeconds,
                static_cast<double>(song.interleaved.size()) / 2 / song.sampleRate);
    const lumare::music::Listening heard = lumare::music::Listen(song.interleaved, song.sampleRate);
    std::printf("%s", lumare::music::Describe(heard).c_str());
    std::vector<unsigned char> bytes;
    std::string error;
    if (lumare::sound::ReadModuleFile(module, bytes, error))
        std::printf("%s", lumare::music::DescribeTiming(
                              lumare::music::HearTiming(bytes.data(), bytes.size(), rate, lumare::music::Landmarks()))
                              .c_str());
    if (!wav.empty()) WriteWav(wav, song.interleaved, song.sampleRate);
    if (!curve.empty()) {
        std::ofstream out(curve);
        out << "seconds,short_term_lufs\n";
        for (const auto& [t, lufs] : heard.curve) out << t << ',' << (std::isfinite(lufs) ? lufs : -70.0) << '\n';
    }
    return 0;
}

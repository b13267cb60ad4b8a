// listenmusic MODULE [--wav OUT.wav] [--curve OUT.csv] [--rate HZ]: renders a module as the show
// plays it (44.1 kHz stereo, the rate the show mixes at, unless --rate says otherwise) and
// reports what a listener would notice: loudness (EBU R 128) and true peak of the whole and of
// each part of the show, the longest silence, and where each of the show's landmarks is heard
// against the clock. Optionally keeps the render as WAV and the short-term loudness over time
// as CSV (seconds, LUFS).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/fmod/ModuleFile.h"
#include "platform/fmod/OfflineRender.h"
#include "tools/common/CommandLine.h"
#include "tools/common/OutputFile.h"
#include "tools/mkmusic/Listening.h"
#include "tools/mkmusic/Timing.h"

namespace {

using lumare::output::OutputFile;

void WriteWav(std::FILE* out, const std::vector<float>& interleaved, int rate) {
    auto u32 = [&](std::uint32_t v) { std::fwrite(&v, 4, 1, out); };
    auto u16 = [&](std::uint16_t v) { std::fwrite(&v, 2, 1, out); };
    const std::uint32_t bytes = static_cast<std::uint32_t>(interleaved.size() * 2);
    std::fwrite("RIFF", 1, 4, out), u32(36 + bytes), std::fwrite("WAVEfmt ", 1, 8, out), u32(16), u16(1), u16(2);
    u32(static_cast<std::uint32_t>(rate)), u32(static_cast<std::uint32_t>(rate) * 4), u16(4), u16(16);
    std::fwrite("data", 1, 4, out), u32(bytes);
    for (float v : interleaved) {
        const float c = v > 1.0f ? 1.0f : v < -1.0f ? -1.0f : v;
        u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(c * 32767.0f)));
    }
}

void WriteCurve(std::FILE* out, const lumare::music::Listening& heard) {
    std::fputs("seconds,short_term_lufs\n", out);
    for (const auto& [t, lufs] : heard.curve) std::fprintf(out, "%g,%g\n", t, std::isfinite(lufs) ? lufs : -70.0);
}

// The outputs are opened before the render, so that one that cannot be written is said at once.
std::unique_ptr<OutputFile> Open(const std::optional<std::string>& path) {
    if (!path) return nullptr;
    auto out = std::make_unique<OutputFile>(*path);
    if (!out->Stream()) {
        std::fprintf(stderr, "listenmusic: cannot write %s: %s\n", path->c_str(), out->Problem().c_str());
        return nullptr;
    }
    return out;
}

bool Finish(OutputFile& out) {
    if (out.Commit()) return true;
    std::fprintf(stderr, "listenmusic: cannot write %s: %s\n", out.Path().c_str(), out.Problem().c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    const lumare::cli::Arguments args(
        {"listenmusic",
         "usage: listenmusic [--wav OUT.wav] [--curve OUT.csv] [--rate HZ] MODULE\n"
         "  Renders MODULE as the show plays it (44.1 kHz stereo) and prints its loudness (EBU R 128)\n"
         "  and true peak, whole and for each part of the show, its longest silence, and where each\n"
         "  of the show's landmarks (the bursts' glitter, the flight, the swoop, night, the closing\n"
         "  theme, the end) is heard against the clock.\n"
         "  --wav OUT.wav    keeps the render (16-bit stereo WAV)\n"
         "  --curve OUT.csv  keeps the short-term loudness over time (seconds, LUFS)\n"
         "  --rate HZ        renders at another mixing rate (8000 to 192000), for comparison\n"
         "  --help, --version\n",
         {{"--wav", true}, {"--curve", true}, {"--rate", true}},
         {"MODULE"}},
        argc, argv);
    if (args.Exit()) return *args.Exit();
    const std::string module = args.Operands()[0];
    int rate = 44100;
    if (const std::optional<std::string> text = args.Value("--rate")) {
        char* end = nullptr;
        const long value = std::strtol(text->c_str(), &end, 10);
        if (end == text->c_str() || *end != '\0' || value < 8000 || value > 192000)
            return args.Refuse("--rate " + *text + ": not a mixing rate from 8000 to 192000 Hz");
        rate = static_cast<int>(value);
    }
    const std::optional<std::string> wavPath = args.Value("--wav"), curvePath = args.Value("--curve");
    const std::unique_ptr<OutputFile> wav = Open(wavPath);
    if (wavPath && !wav) return 1;
    const std::unique_ptr<OutputFile> curve = Open(curvePath);
    if (curvePath && !curve) return 1;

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
    bool written = true;
    if (wav) {
        WriteWav(wav->Stream(), song.interleaved, song.sampleRate);
        written = Finish(*wav) && written;
    }
    if (curve) {
        WriteCurve(curve->Stream(), heard);
        written = Finish(*curve) && written;
    }
    return written ? 0 : 1;
}

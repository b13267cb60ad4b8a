/*
 * Measures a rendered stereo song in three separate passes over the same samples and turns the
 * figures into text. The first pass feeds one meter in half-second blocks, reading the loudness
 * curve on the way and the totals at the end; the second gives each part of the show a meter of
 * its own; the third looks for silence by RMS, without libebur128. Listen gathers the results in
 * one Listening, which Describe only formats.
 */
#include "tools/mkmusic/Listening.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace lumare::music {

namespace {

// Owns one libebur128 state for two channels. The modes asked for at the start decide what can be
// read later: integrated loudness, short-term loudness and true peak. Copying is deleted because
// two owners would destroy the same state twice.
struct Meter {
    explicit Meter(int rate)
        : state(ebur128_init(2, static_cast<unsigned long>(rate),
                             EBUR128_MODE_I | EBUR128_MODE_S | EBUR128_MODE_TRUE_PEAK)) {
        if (state == nullptr) throw std::runtime_error("libebur128 cannot start");
    }
    ~Meter() { ebur128_destroy(&state); }
    Meter(const Meter&) = delete;
    Meter& operator=(const Meter&) = delete;
    void Add(const float* frames, std::size_t count) { ebur128_add_frames_float(state, frames, count); }
    double Loudness() {
        double lufs = -HUGE_VAL;
        ebur128_loudness_global(state, &lufs);
        return lufs;
    }
    // The library gives each channel's peak as a linear factor, so the louder channel is taken and
    // converted: 0.5 becomes about -6.0 dB. Digital silence yields minus infinity without taking
    // the log of zero.
    double TruePeakDb() {
        double most = 0.0;
        for (unsigned ch = 0; ch < 2; ++ch) {
            double peak = 0.0;
            ebur128_true_peak(state, ch, &peak);
            most = std::max(most, peak);
        }
        return most > 0.0 ? 20.0 * std::log10(most) : -HUGE_VAL;
    }
    ebur128_state* state;
};

}  // namespace

Listening Listen(const std::vector<float>& interleaved, int rate) {
    Listening heard;
    const std::size_t frames = interleaved.size() / 2;
    {
        Meter whole(rate);
        const std::size_t half = static_cast<std::size_t>(rate) / 2;
        for (std::size_t at = 0; at < frames; at += half) {
            const std::size_t count = std::min(half, frames - at);
            whole.Add(interleaved.data() + at * 2, count);
            double shortTerm = -HUGE_VAL;
            ebur128_loudness_shortterm(whole.state, &shortTerm);
            // Stamped with the end of the block, since the short-term window looks back from
            // there.
            heard.curve.emplace_back(static_cast<double>(at + count) / rate, shortTerm);
        }
        heard.loudnessLufs = whole.Loudness();
        heard.truePeakDb = whole.TruePeakDb();
    }
    const struct {
        const char* name;
        double from, to;
    } parts[] = {{"names", 0.0, 6.8},   {"flight", 6.8, 42.8},    {"swoop", 42.8, 45.0},
                 {"night", 45.0, 75.0}, {"closing", 75.0, 107.0}, {"last chord", 107.0, 112.0}};
    for (const auto& part : parts) {
        SectionHeard section{part.name, part.from, part.to, -HUGE_VAL, -HUGE_VAL};
        // Neighbouring parts compute their shared border from the same product, so no frame is
        // lost or counted twice. If the song ends before a part begins, begin equals end and the
        // part stays listed at minus infinity.
        const auto begin = std::min(frames, static_cast<std::size_t>(part.from * rate));
        const auto end = std::min(frames, static_cast<std::size_t>(part.to * rate));
        if (end > begin) {
            Meter meter(rate);
            meter.Add(interleaved.data() + begin * 2, end - begin);
            section.loudnessLufs = meter.Loudness();
            section.truePeakDb = meter.TruePeakDb();
        }
        heard.sections.push_back(section);
    }
    // Silence: 50 ms windows quieter than -60 dBFS RMS.
    const std::size_t window = static_cast<std::size_t>(rate) / 20;
    double silentSince = -1.0;
    for (std::size_t start = 0; start < frames; start += window) {
        const std::size_t end = std::min(frames, start + window);
        double sum = 0.0;
        for (std::size_t i = start * 2; i < end * 2; ++i) sum += static_cast<double>(interleaved[i]) * interleaved[i];
        const double rms = std::sqrt(sum / static_cast<double>((end - start) * 2));
        const double at = static_cast<double>(start) / rate;
        // 0.001 of full scale is -60 dB. silentSince holds the start of the running silence across
        // windows; -1 means the last window had sound.
        if (rms > 0.001) {
            heard.lastSound = static_cast<double>(end) / rate;
            silentSince = -1.0;
        } else {
            if (silentSince < 0.0) silentSince = at;
            const double length = static_cast<double>(end) / rate - silentSince;
            if (silentSince < 110.0 && length > heard.longestSilence) {
                heard.longestSilence = std::min(length, 110.0 - silentSince);
                heard.longestSilenceAt = silentSince;
            }
        }
    }
    return heard;
}

std::string Describe(const Listening& heard) {
    std::string text;
    char line[160];
    std::snprintf(line, sizeof line, "whole song: %.1f LUFS integrated, true peak %.1f dBFS\n", heard.loudnessLufs,
                  heard.truePeakDb);
    text += line;
    for (const SectionHeard& s : heard.sections) {
        std::snprintf(line, sizeof line, "  %-10s %6.1f-%6.1f s: %6.1f LUFS, true peak %6.1f dBFS\n", s.name.c_str(),
                      s.from, s.to, s.loudnessLufs, s.truePeakDb);
        text += line;
    }
    std::snprintf(line, sizeof line, "longest silence before 110 s: %.2f s (from %.2f s); last sound ends at %.2f s\n",
                  heard.longestSilence, heard.longestSilenceAt, heard.lastSound);
    text += line;
    return text;
}

}  // namespace lumare::music

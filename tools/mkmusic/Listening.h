#pragma once
// Listening to a rendered song by measuring it: EBU R 128 loudness and true peak of the whole
// and of each part of the show, and where the music falls silent.
#include <string>
#include <utility>
#include <vector>

namespace lumare::music {

struct SectionHeard {
    std::string name;
    double from = 0.0, to = 0.0;  // seconds
    double loudnessLufs = 0.0;    // gated integrated loudness of the section alone
    double truePeakDb = 0.0;      // dBFS
};

struct Listening {
    double loudnessLufs = 0.0;      // integrated, whole song
    double truePeakDb = 0.0;        // dBFS, whole song
    double longestSilence = 0.0;    // seconds below -60 dBFS, among silences starting before 110 s
    double longestSilenceAt = 0.0;  // where it starts
    double lastSound = 0.0;         // seconds: the end of the last 50 ms with sound
    std::vector<SectionHeard> sections;
    // Short-term loudness (3 s window) every half second: {seconds, LUFS}.
    std::vector<std::pair<double, double>> curve;
};

// interleaved stereo at `rate`; the sections are the show's: names, flight, swoop, night,
// closing theme, last chord.
Listening Listen(const std::vector<float>& interleaved, int rate);
std::string Describe(const Listening& heard);

}  // namespace lumare::music

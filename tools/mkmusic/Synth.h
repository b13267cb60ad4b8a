#pragma once
// The show's instruments, synthesised: every sound of the music is computed here, the same
// bytes on every run (integer noise, double arithmetic, no clocks). Each voice comes back as
// 16-bit frames at kRate with the fundamental it was built on, for tuning.
#include <cstdint>
#include <vector>

namespace lumare::music {

inline constexpr int kRate = 44100;

struct Voice {
    std::vector<std::int16_t> frames;
    double fundamentalHz = 0.0;   // 0: unpitched, played at its own speed from C-4
    std::uint32_t loopStart = 0;  // frames; loopLength 0 means a one-shot
    std::uint32_t loopLength = 0;
};

// Detuned band-limited saws through a low-pass, a seamless one-second loop.
// cutoffHz shapes the brightness; saws is the number of detuned copies (odd).
Voice Pad(double cutoffHz, int saws, std::uint32_t seed);
// FM bell with a soft electric-piano body: bright strike, long natural decay (one-shot).
Voice Bell();
// A plucked string (Karplus-Strong), warm and short (one-shot).
Voice Pluck(std::uint32_t seed);
// A round bass: sine body with a soft, quickly darkening edge, then a steady loop.
Voice Bass();
// Soft drums and effects, unpitched.
Voice Kick();
Voice Snare(std::uint32_t seed);
Voice Hat(std::uint32_t seed);
Voice Shaker(std::uint32_t seed);
Voice Cymbal(std::uint32_t seed);
// A scatter of tiny high blips on the notes of D major's pentatonic scale, thick at first and
// thinning out: a firework's glitter, far away.
Voice Sparkle(std::uint32_t seed);
// Noise rising over `seconds` to a peak at its end: the breath before an arrival.
Voice Swell(double seconds, std::uint32_t seed);

}  // namespace lumare::music

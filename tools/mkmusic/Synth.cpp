#include "tools/mkmusic/Synth.h"

#include <algorithm>
#include <cmath>

namespace lumare::music {

namespace {

constexpr double kPi = 3.14159265358979323846;

// A small deterministic noise source (xorshift32), uniform in [-1, 1).
class Noise {
public:
    explicit Noise(std::uint32_t seed) : state_(seed ? seed : 0x9E3779B9u) {}
    double Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return static_cast<double>(state_ >> 8) / 8388608.0 - 1.0;
    }

private:
    std::uint32_t state_;
};

// One-pole low-pass and high-pass, enough for noise colouring.
struct OnePole {
    double a = 0.0, y = 0.0;
    static OnePole At(double hz) { return OnePole{1.0 - std::exp(-2.0 * kPi * hz / kRate), 0.0}; }
    double Low(double x) { return y += a * (x - y); }
    double High(double x) { return x - Low(x); }
};

// Scales to the given peak (of full scale) and converts. A drive above 0 rounds off the loudest
// moments (the strike of a bell, the snap of a string) so the body of the sound can be louder
// under the same peak.
std::vector<std::int16_t> ToFrames(const std::vector<double>& signal, double peak, double drive = 0.0) {
    double most = 1e-12;
    for (double v : signal) most = std::max(most, std::abs(v));
    std::vector<std::int16_t> frames(signal.size());
    for (std::size_t i = 0; i < signal.size(); ++i) {
        double x = signal[i] / most;
        if (drive > 0.0) x = std::tanh(drive * x) / std::tanh(drive);
        frames[i] = static_cast<std::int16_t>(std::lround(x * peak * 32767.0));
    }
    return frames;
}

// Short fade at both ends so a one-shot starts and stops without a click.
void FadeEdges(std::vector<double>& s, int inFrames, int outFrames) {
    const int n = static_cast<int>(s.size());
    for (int i = 0; i < inFrames && i < n; ++i) s[static_cast<std::size_t>(i)] *= static_cast<double>(i) / inFrames;
    for (int i = 0; i < outFrames && i < n; ++i)
        s[static_cast<std::size_t>(n - 1 - i)] *= static_cast<double>(i) / outFrames;
}

}  // namespace

Voice Pad(double cutoffHz, int saws, std::uint32_t seed) {
    // Every partial is a whole number of cycles in one second, so the loop is seamless; the
    // saws sit one cycle per second apart (a slow, gentle chorus) around 262 Hz.
    constexpr int kBase = 262;
    const int n = kRate;
    std::vector<double> s(static_cast<std::size_t>(n), 0.0);
    Noise phases(seed);
    for (int k = 0; k < saws; ++k) {
        const int cycles = kBase + k - saws / 2;
        for (int h = 1; h * cycles < kRate / 2; ++h) {
            const double f = static_cast<double>(h * cycles);
            // A saw's 1/h slope through a gentle two-pole low-pass.
            const double gain = 1.0 / h / std::sqrt(1.0 + std::pow(f / cutoffHz, 4.0));
            if (gain < 2e-4) break;
            const double phase = kPi * phases.Next();
            const double step = 2.0 * kPi * f / kRate;
            for (int i = 0; i < n; ++i) s[static_cast<std::size_t>(i)] += gain * std::sin(step * i + phase);
        }
    }
    Voice v;
    v.frames = ToFrames(s, 0.9);
    v.fundamentalHz = kBase;
    v.loopStart = 0;
    v.loopLength = static_cast<std::uint32_t>(n);
    return v;
}

Voice Bell() {
    // Period of 168 frames (262.5 Hz); the modulator at the same frequency gives a warm,
    // harmonic body, a second one at 3.5 times a glassy strike that fades fast.
    const double f = static_cast<double>(kRate) / 168.0;
    const int n = kRate * 3;
    std::vector<double> s(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double body = std::exp(-t / 1.1) * 0.8 + std::exp(-t / 0.25) * 0.2;
        const double index = 0.35 + 1.6 * std::exp(-t / 0.18);
        const double strike = 0.35 * std::exp(-t / 0.12);
        const double w = 2.0 * kPi * f * t;
        s[static_cast<std::size_t>(i)] = body * std::sin(w + index * std::sin(w)) +
                                         strike * std::sin(3.5 * w + 0.8 * std::sin(7.0 * w)) +
                                         0.12 * body * std::sin(2.0 * w);
    }
    FadeEdges(s, 100, 2000);  // a felt mallet, not a click
    Voice v;
    v.frames = ToFrames(s, 0.95, 1.6);
    v.fundamentalHz = f;
    return v;
}

Voice Pluck(std::uint32_t seed) {
    constexpr int kPeriod = 168;
    const int n = kRate * 8 / 5;
    Noise noise(seed);
    std::vector<double> line(kPeriod);
    // A darkened noise burst: the string is plucked softly, near its middle.
    OnePole soften = OnePole::At(3000.0);
    for (double& x : line) x = soften.Low(noise.Next());
    std::vector<double> s(static_cast<std::size_t>(n));
    double previous = 0.0;
    for (int i = 0; i < n; ++i) {
        const std::size_t at = static_cast<std::size_t>(i % kPeriod);
        const double current = line[at];
        s[static_cast<std::size_t>(i)] = current;
        line[at] = 0.996 * 0.5 * (current + previous);
        previous = current;
    }
    // Karplus-Strong averaging lowers the pitch by half a frame: 44100 / 168.5 Hz.
    FadeEdges(s, 40, 3000);
    Voice v;
    v.frames = ToFrames(s, 0.95, 1.6);
    v.fundamentalHz = static_cast<double>(kRate) / (kPeriod + 0.5);
    return v;
}

Voice Bass() {
    constexpr int kPeriod = 672;  // 65.625 Hz, a little above C2
    const double f = static_cast<double>(kRate) / kPeriod;
    const int n = kPeriod * 40;
    std::vector<double> s(static_cast<std::size_t>(n));
    const double amps[] = {1.0, 0.45, 0.22, 0.12, 0.07, 0.04};
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        // The edge darkens over the first 0.3 s; from then on the tone is steady and loops.
        const double edge = t < 0.3 ? std::exp(-t / 0.06) : std::exp(-0.3 / 0.06);
        double sum = 0.0;
        for (int h = 1; h <= 6; ++h) {
            const double a = amps[h - 1] * (h == 1 ? 1.0 : 0.35 + 0.9 * edge * h / 3.0);
            sum += a * std::sin(2.0 * kPi * f * h * t);
        }
        s[static_cast<std::size_t>(i)] = sum;
    }
    FadeEdges(s, 24, 0);
    Voice v;
    v.frames = ToFrames(s, 0.9);
    v.fundamentalHz = f;
    v.loopStart = static_cast<std::uint32_t>(kPeriod * 28);
    v.loopLength = static_cast<std::uint32_t>(kPeriod * 12);
    return v;
}

Voice Kick() {
    const int n = kRate / 2;
    std::vector<double> s(static_cast<std::size_t>(n));
    double phase = 0.0;
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double hz = 46.0 + 70.0 * std::exp(-t / 0.035);
        phase += 2.0 * kPi * hz / kRate;
        s[static_cast<std::size_t>(i)] =
            std::sin(phase) * std::exp(-t / 0.22) + 0.15 * std::sin(3.0 * phase) * std::exp(-t / 0.01);
    }
    FadeEdges(s, 4, 2000);
    Voice v;
    v.frames = ToFrames(s, 0.95);
    return v;
}

Voice Snare(std::uint32_t seed) {
    // A brushed, soft snare: coloured noise with a little body.
    const int n = kRate * 2 / 5;
    Noise noise(seed);
    OnePole low = OnePole::At(5000.0), high = OnePole::At(900.0);
    std::vector<double> s(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double hiss = high.High(low.Low(noise.Next())) * std::exp(-t / 0.11);
        const double body = 0.5 * std::sin(2.0 * kPi * 185.0 * t) * std::exp(-t / 0.05);
        s[static_cast<std::size_t>(i)] = hiss + body;
    }
    FadeEdges(s, 30, 1500);
    Voice v;
    v.frames = ToFrames(s, 0.9);
    return v;
}

Voice Hat(std::uint32_t seed) {
    const int n = kRate / 8;
    Noise noise(seed);
    OnePole high = OnePole::At(7000.0), low = OnePole::At(14000.0);
    std::vector<double> s(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        s[static_cast<std::size_t>(i)] = low.Low(high.High(noise.Next())) * std::exp(-t / 0.03);
    }
    FadeEdges(s, 10, 500);
    Voice v;
    v.frames = ToFrames(s, 0.9);
    return v;
}

Voice Shaker(std::uint32_t seed) {
    const int n = kRate / 6;
    Noise noise(seed);
    OnePole high = OnePole::At(4500.0), low = OnePole::At(9000.0);
    std::vector<double> s(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double shape = (1.0 - std::exp(-t / 0.012)) * std::exp(-t / 0.05);
        s[static_cast<std::size_t>(i)] = low.Low(high.High(noise.Next())) * shape;
    }
    FadeEdges(s, 10, 800);
    Voice v;
    v.frames = ToFrames(s, 0.9);
    return v;
}

Voice Cymbal(std::uint32_t seed) {
    const int n = kRate * 5 / 2;
    Noise noise(seed);
    OnePole high = OnePole::At(3500.0), low = OnePole::At(12000.0);
    std::vector<double> s(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double ring = 0.15 * std::sin(2.0 * kPi * 5120.0 * t) + 0.1 * std::sin(2.0 * kPi * 7330.0 * t);
        const double shape = std::exp(-t / 0.7) * (1.0 - std::exp(-t / 0.004));
        s[static_cast<std::size_t>(i)] = (low.Low(high.High(noise.Next())) + ring) * shape;
    }
    FadeEdges(s, 4, 8000);
    Voice v;
    v.frames = ToFrames(s, 0.9);
    return v;
}

Voice Sparkle(std::uint32_t seed) {
    const int n = kRate * 6 / 5;
    Noise noise(seed);
    std::vector<double> s(static_cast<std::size_t>(n), 0.0);
    static const double kPentatonic[] = {2349.32, 2637.02, 2959.96, 3520.00, 3951.07, 4698.64, 5274.04, 5919.91};
    constexpr int kBlips = 48;
    for (int b = 0; b < kBlips; ++b) {
        const double u = static_cast<double>(b) / kBlips;
        const double start = 1.0 * u * u + 0.01 * (noise.Next() + 1.0);
        const double hz = kPentatonic[static_cast<int>((noise.Next() + 1.0) * 4.0) % 8];
        const double level = std::exp(-start / 0.35) * (0.6 + 0.4 * noise.Next());
        const int first = static_cast<int>(start * kRate);
        for (int i = 0; i < kRate / 10 && first + i < n; ++i) {
            const double t = static_cast<double>(i) / kRate;
            const double shape = (1.0 - std::exp(-t / 0.0015)) * std::exp(-t / 0.025);
            s[static_cast<std::size_t>(first + i)] += level * shape * std::sin(2.0 * kPi * hz * t);
        }
    }
    FadeEdges(s, 10, 2000);
    Voice v;
    v.frames = ToFrames(s, 0.9);
    return v;
}

Voice Swell(double seconds, std::uint32_t seed) {
    const int n = static_cast<int>(seconds * kRate);
    Noise noise(seed);
    std::vector<double> s(static_cast<std::size_t>(n));
    OnePole low = OnePole::At(400.0);
    OnePole high = OnePole::At(200.0);
    for (int i = 0; i < n; ++i) {
        const double u = static_cast<double>(i) / n;
        // The colour opens as it rises.
        low.a = 1.0 - std::exp(-2.0 * kPi * (400.0 + 9000.0 * u * u) / kRate);
        s[static_cast<std::size_t>(i)] = high.High(low.Low(noise.Next())) * u * u * u;
    }
    FadeEdges(s, 10, 300);
    Voice v;
    v.frames = ToFrames(s, 0.9);
    return v;
}

}  // namespace lumare::music

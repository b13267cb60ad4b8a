#pragma once
// A small module made with our own XM writer: one soft looped tone playing a few notes, for
// tests that need a real module of a known length.
#include <cmath>
#include <cstdint>
#include <vector>

#include "tools/mkmusic/XmWriter.h"

namespace lumare::test {

// rows at speed 6 and tempo 125 last 0.12 s each; a note every 8 rows.
inline lumare::xm::Module FixtureModule(int rows = 32) {
    using namespace lumare::xm;
    Module m;
    m.name = "fixture";
    m.channels = 2;
    m.speed = 6;
    m.bpm = 125;
    Sample tone;
    tone.name = "sine";
    constexpr int kPeriod = 100;  // 220.5 Hz at 22050 Hz
    for (int i = 0; i < kPeriod * 20; ++i)
        tone.frames.push_back(static_cast<std::int16_t>(std::lround(12000.0 * std::sin(2.0 * M_PI * i / kPeriod))));
    tone.loop = Loop::Forward;
    tone.loopStart = 0;
    tone.loopLength = static_cast<std::uint32_t>(tone.frames.size());
    const Tuning tuning = TuneSample(22050.0, 22050.0 / kPeriod);
    tone.relativeNote = tuning.relativeNote;
    tone.finetune = tuning.finetune;
    Instrument instrument;
    instrument.name = "tone";
    instrument.samples.push_back(tone);
    instrument.volume.points = {{0, 0}, {2, 64}, {20, 40}, {40, 0}};
    instrument.fadeout = 1024;
    m.instruments.push_back(instrument);
    Pattern p(rows, m.channels);
    for (int row = 0; row < rows; row += 8) {
        p.At(row, 0) = Cell{static_cast<std::uint8_t>(NoteC4 + (row / 8) % 5), 1, VolumeSet(48), 0, 0};
        p.At(row, 1) = Cell{static_cast<std::uint8_t>(NoteC4 - 12), 1, VolumeSet(32), 0, 0};
    }
    m.patterns.push_back(p);
    m.orders = {0};
    return m;
}

inline std::vector<std::uint8_t> FixtureModuleBytes(int rows = 32) { return lumare::xm::WriteXm(FixtureModule(rows)); }

}  // namespace lumare::test

#pragma once
// Writing FastTracker 2 extended modules (XM, version 1.04): the song header and order list,
// patterns packed cell by cell, instruments with volume and panning envelopes, and samples,
// 8- or 16-bit, delta-coded, with forward or ping-pong loops. The show's music and the sound
// layer's test fixtures are made with it.
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace lumare::xm {

// Note numbers: 1 is C-0, 49 is C-4 (middle C, 261.63 Hz), 97 releases the note (key off).
inline constexpr std::uint8_t kNoNote = 0;
inline constexpr std::uint8_t kKeyOff = 97;
inline constexpr std::uint8_t NoteC4 = 49;

// Volume column values.
inline constexpr std::uint8_t VolumeSet(int volume0to64) { return static_cast<std::uint8_t>(0x10 + volume0to64); }
inline constexpr std::uint8_t PanningSet(int pan0to15) { return static_cast<std::uint8_t>(0xC0 + pan0to15); }

// One channel in one row; zero fields are absent.
struct Cell {
    std::uint8_t note = kNoNote;
    std::uint8_t instrument = 0;  // 1-based
    std::uint8_t volume = 0;      // volume column byte (VolumeSet, PanningSet, ...)
    std::uint8_t effect = 0;      // effect type (0x0F speed/tempo, 0x08 panning, 0x10 'G' global volume, ...)
    std::uint8_t param = 0;
};

struct Pattern {
    Pattern(int rows, int channels)
        : rows(rows), channels(channels), cells(static_cast<std::size_t>(rows * channels)) {}
    Cell& At(int row, int channel) { return cells.at(static_cast<std::size_t>(row * channels + channel)); }
    const Cell& At(int row, int channel) const { return cells.at(static_cast<std::size_t>(row * channels + channel)); }
    int rows;
    int channels;
    std::vector<Cell> cells;
};

struct EnvelopePoint {
    std::uint16_t tick;
    std::uint8_t value;  // 0 to 64
};

struct Envelope {
    std::vector<EnvelopePoint> points;  // at most 12, ticks increasing; empty: off
    int sustain = -1;                   // point index held until key off, or -1
    int loopStart = -1, loopEnd = -1;   // point indices, or -1
};

enum class Loop : std::uint8_t { None = 0, Forward = 1, PingPong = 2 };

struct Sample {
    std::string name;
    std::vector<std::int16_t> frames;  // full 16-bit scale; stored as 8 bits when !sixteenBit
    bool sixteenBit = true;
    Loop loop = Loop::None;
    std::uint32_t loopStart = 0;   // in frames
    std::uint32_t loopLength = 0;  // in frames
    std::uint8_t volume = 64;      // 0 to 64
    std::int8_t finetune = 0;      // 1/128 semitone
    std::uint8_t panning = 128;    // 0 left to 255 right
    std::int8_t relativeNote = 0;  // semitones added to the played note
};

struct Instrument {
    std::string name;
    std::vector<Sample> samples;                // at most 16
    std::array<std::uint8_t, 96> noteSample{};  // sample index (0-based) for each note
    Envelope volume;
    Envelope panning;
    std::uint8_t vibratoType = 0, vibratoSweep = 0, vibratoDepth = 0, vibratoRate = 0;
    std::uint16_t fadeout = 0;  // volume lost per tick after key off, of 32768
};

struct Module {
    std::string name;
    std::string tracker = "Lumare mkmusic";
    int channels = 8;  // 1 to 32
    int speed = 6;     // ticks per row
    int bpm = 125;     // a tick lasts 2.5 / bpm seconds
    bool linearFrequencies = true;
    int restart = 0;
    std::vector<std::uint8_t> orders;     // pattern indices, 1 to 256 entries
    std::vector<Pattern> patterns;        // at most 256, each 1 to 256 rows of `channels` cells
    std::vector<Instrument> instruments;  // at most 128
};

// Tuning of a sample made at sampleRate Hz whose fundamental is fundamentalHz, so that the
// note NoteC4 plays it at 261.63 Hz (and a drum, given fundamentalHz = 261.63, at its own speed).
struct Tuning {
    std::int8_t relativeNote;
    std::int8_t finetune;
};
Tuning TuneSample(double sampleRate, double fundamentalHz);

// The file's bytes. Throws std::invalid_argument naming what is out of the format's range.
std::vector<std::uint8_t> WriteXm(const Module& module);

}  // namespace lumare::xm

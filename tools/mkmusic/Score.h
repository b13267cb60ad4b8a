#pragma once
// Writing music down: note names, phrases in a small text notation, chords and how their
// tones are voiced, and a grid of cells (the whole song's rows by channels) that is cut into
// patterns at the end.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/mkmusic/XmWriter.h"

namespace lumare::music {

// MIDI numbers: 60 is middle C (C-4 in the module). "C4", "F#5", "Bb3".
int Midi(const std::string& name);
std::uint8_t ModuleNote(int midi);

// A phrase: space-separated notes "NAME:LENGTH" with the length in rows (sixteenth notes),
// "r:LENGTH" for a rest. An optional third field sets the note's volume: "D5:4:40".
struct PhraseNote {
    int midi;  // -1 for a rest
    int rows;
    int volume;  // -1: the caller's
};
std::vector<PhraseNote> Phrase(const std::string& text);
int PhraseRows(const std::vector<PhraseNote>& phrase);

// A chord by name: a root (C to B, with # or b) and a kind: "" (major, added ninth), "m" (minor
// seventh), "maj7", "m7", "7", "sus4", "maj9". tones are four pitch classes, the root first,
// then the third (or fourth), the fifth and the colour.
struct Chord {
    int root;                // pitch class 0 (C) to 11
    std::vector<int> tones;  // pitch classes
};
Chord ChordNamed(const std::string& name);

// Four pad voices for `chord` as close as possible to `previous` (sorted, MIDI), each within
// [low, high]: the smoothest movement from one chord to the next.
std::vector<int> VoiceLead(const Chord& chord, const std::vector<int>& previous, int low, int high);

// The song as one long grid of cells.
class Grid {
public:
    Grid(int rows, int channels)
        : rows_(rows), channels_(channels), cells_(static_cast<std::size_t>(rows * channels)) {}
    int Rows() const { return rows_; }
    int Channels() const { return channels_; }
    xm::Cell& At(int row, int channel);
    const xm::Cell& At(int row, int channel) const;
    // A note (MIDI) with instrument, volume 0-64 and, where pan >= 0, a panning effect.
    void Note(int row, int channel, int midi, int instrument, int volume, int pan = -1);
    void KeyOff(int row, int channel);
    void Volume(int row, int channel, int volume);
    // A phrase from `row` on; notes cut the one before; a rest releases it.
    // Returns the row after the phrase.
    int Play(int row, int channel, const std::vector<PhraseNote>& phrase, int instrument, int volume, int pan,
             int transpose = 0);
    // Copies every note of `from` into `to`, `delay` rows later, at volume * scale, with its own
    // panning: a tape echo, the tracker's way. Rows past `until` are left alone.
    void Echo(int from, int to, int delay, double scale, int pan, int until);
    // Patterns cut at the given rows (each piece at most 256 rows), identical ones shared.
    void CutInto(xm::Module& module, const std::vector<int>& cuts) const;

private:
    int rows_;
    int channels_;
    std::vector<xm::Cell> cells_;
};

}  // namespace lumare::music

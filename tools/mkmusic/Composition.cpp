#include "tools/mkmusic/Composition.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>

#include "tools/mkmusic/Score.h"
#include "tools/mkmusic/Synth.h"

namespace lumare::music {

namespace {

// The fireworks burst every three seconds from 5 s, four seconds after each launch; the last one
// during the swoop.
constexpr int kFirstBurstMs = 5000;
constexpr int kLastBurstMs = 44000;
constexpr int kBurstPeriodMs = 3000;
constexpr int kGlitterVolume = 30;
// 111 s: the last chord is let go; the pads' release (0.975 s) ends with the show.
constexpr int kLetGoRow = 888;

}  // namespace

const std::vector<Anchor>& Anchors() {
    static const std::vector<Anchor> anchors = {
        {kIntroRow, 0},     {kFlightRow, 6800},   {kLiftRow, 42800},
        {kNightRow, 45000}, {kClosingRow, 75000}, {kSongRows, 112000},
    };
    return anchors;
}

const std::vector<int>& RowTicks() {
    static const std::vector<int> ticks = [] {
        std::vector<int> rows;
        const std::vector<Anchor>& anchors = Anchors();
        for (std::size_t a = 0; a + 1 < anchors.size(); ++a) {
            const int n = anchors[a + 1].row - anchors[a].row;
            const int span = anchors[a + 1].ms - anchors[a].ms;
            if (n <= 0 || span <= 0 || span % kTickMs != 0) throw std::logic_error("anchors off the tick grid");
            const long total = span / kTickMs;
            // The longer rows first in each pair, so an off-beat sixteenth is at most a tick late,
            // never early: the lightest of swings.
            auto until = [&](long i) { return (i * total + n - 1) / n; };
            for (long i = 0; i < n; ++i) {
                const int t = static_cast<int>(until(i + 1) - until(i));
                if (t < 1 || t > 31) throw std::logic_error("a row's speed out of the format's range");
                rows.push_back(t);
            }
        }
        return rows;
    }();
    return ticks;
}

int RowStartMs(int row) {
    static const std::vector<int> starts = [] {
        std::vector<int> at{0};
        for (int t : RowTicks()) at.push_back(at.back() + t * kTickMs);
        return at;
    }();
    if (row < 0 || row > kSongRows) throw std::out_of_range("row outside the song");
    return starts[static_cast<std::size_t>(row)];
}

Moment MomentAt(int ms) {
    if (ms < 0 || ms >= RowStartMs(kSongRows))
        throw std::invalid_argument("moment outside the song: " + std::to_string(ms));
    int row = 0;
    while (RowStartMs(row + 1) <= ms) ++row;
    const int into = ms - RowStartMs(row);
    if (into % kTickMs != 0) throw std::invalid_argument("moment off the tick grid: " + std::to_string(ms));
    if (into / kTickMs > 15) throw std::invalid_argument("moment beyond a note delay: " + std::to_string(ms));
    return {row, into / kTickMs};
}

std::vector<Landmark> Landmarks() {
    std::vector<Landmark> marks;
    marks.push_back({"flight", 6800, kFlightRow, -1});
    for (int ms = kFirstBurstMs; ms <= kLastBurstMs; ms += kBurstPeriodMs)
        marks.push_back({"glitter " + std::to_string(ms / 1000) + " s", ms, MomentAt(ms).row, kGlitterChannel});
    marks.push_back({"swoop", 42800, kLiftRow, -1});
    marks.push_back({"night", 45000, kNightRow, -1});
    marks.push_back({"closing", 75000, kClosingRow, -1});
    marks.push_back({"end", 112000, kSongRows, -1});
    std::stable_sort(marks.begin(), marks.end(), [](const Landmark& a, const Landmark& b) { return a.ms < b.ms; });
    return marks;
}

namespace {

// Channels.
constexpr int kPadA = 0;  // four voices
constexpr int kPadB = 4;  // four more: one chord releases while the next one swells
constexpr int kBass = 8;
constexpr int kLead = 9;
constexpr int kLeadEcho = 10;
constexpr int kArp = 11;
constexpr int kArpEcho = 12;
constexpr int kKick = 13;
constexpr int kSnare = 14;
constexpr int kHat = 15;
constexpr int kShaker = 16;
constexpr int kFx = 17;
constexpr int kHarmony = 18;             // a second bell under the closing theme's melody
constexpr int kStars = kGlitterChannel;  // by day a firework's glitter; by night high bell notes, the stars
constexpr int kConductor = 20;           // no notes: the speed of each row
constexpr int kChannels = 21;

// Instruments, 1-based as the patterns name them.
enum Instrument {
    kWarmPad = 1,
    kBrightPad,
    kBell,
    kPluck,
    kBassVoice,
    kKickDrum,
    kSnareDrum,
    kHatDrum,
    kShakerDrum,
    kCymbal,
    kSwell,
    kSparkle,
};

// gain scales the synthesised sound itself: the volume column sets each note's volume, so the
// balance between instruments lives in their samples. attack: seconds the held note takes to
// rise (negative: no envelope, the sample plays as it is); release: seconds it takes to fade
// from full volume to silence once let go. The envelope and the fadeout count in ticks.
xm::Instrument MakeInstrument(const std::string& name, const Voice& voice, double gain, double attack, double release) {
    const int sustainAttackTicks = attack < 0.0 ? -1 : static_cast<int>(std::lround(attack * 1000.0 / kTickMs));
    const auto fadeout = release > 0.0 ? static_cast<std::uint16_t>(std::lround(32768.0 * kTickMs / (release * 1000.0)))
                                       : std::uint16_t{0};
    xm::Sample s;
    s.name = name;
    for (std::int16_t v : voice.frames) s.frames.push_back(static_cast<std::int16_t>(std::lround(v * gain)));
    s.volume = 64;
    if (voice.loopLength > 0) {
        s.loop = xm::Loop::Forward;
        s.loopStart = voice.loopStart;
        s.loopLength = voice.loopLength;
    }
    const xm::Tuning t = xm::TuneSample(kRate, voice.fundamentalHz > 0.0 ? voice.fundamentalHz : 261.6255653);
    s.relativeNote = t.relativeNote;
    s.finetune = t.finetune;
    xm::Instrument in;
    in.name = name;
    in.samples.push_back(std::move(s));
    if (sustainAttackTicks >= 0) {
        // Rise, then hold until the note is released; the fadeout is the release.
        in.volume.points = {{0, sustainAttackTicks > 0 ? std::uint8_t{0} : std::uint8_t{64}},
                            {static_cast<std::uint16_t>(std::max(sustainAttackTicks, 1)), 64}};
        in.volume.sustain = 1;
        in.fadeout = fadeout;
    }
    return in;
}

// Who plays what, over the whole song.
struct Song {
    Grid grid{kSongRows, kChannels};
    std::vector<int> padVoices{62, 66, 69, 74};
    int padGroup = 0;

    // One chord: the pad (alternating groups), and the bass root where bassVolume > 0.
    void PadChord(int row, const std::string& name, int instrument, int volume) {
        const Chord chord = ChordNamed(name);
        padVoices = VoiceLead(chord, padVoices, Midi("A3"), Midi("E5"));
        const int from = padGroup == 0 ? kPadA : kPadB;
        const int other = padGroup == 0 ? kPadB : kPadA;
        static const int kPans[] = {0x48, 0xB8, 0x68, 0x98};
        for (int v = 0; v < 4; ++v) {
            grid.Note(row, from + v, padVoices[static_cast<std::size_t>(v)], instrument, volume, kPans[v]);
            grid.KeyOff(row, other + v);
        }
        padGroup ^= 1;
    }
    void PadRelease(int row) {
        for (int ch = kPadA; ch < kPadB + 4; ++ch) grid.KeyOff(row, ch);
    }
    // A volume for every pad voice that sounds, from row on: a swell or a fade.
    void PadRamp(int fromRow, int toRow, int fromVolume, int toVolume) {
        for (int row = fromRow; row < toRow; ++row) {
            const int volume = fromVolume + (toVolume - fromVolume) * (row - fromRow) / std::max(toRow - fromRow, 1);
            for (int ch = kPadA; ch < kPadB + 4; ++ch) {
                xm::Cell& c = grid.At(row, ch);
                if (c.note != xm::kKeyOff) c.volume = xm::VolumeSet(volume);
            }
        }
    }

    // The same, evenly in loudness rather than in volume steps: a fade the ear hears as even.
    void PadFade(int fromRow, int toRow, int fromVolume, int toVolume) {
        for (int row = fromRow; row < toRow; ++row) {
            const int volume = FadeVolume(row - fromRow, toRow - fromRow, fromVolume, toVolume);
            for (int ch = kPadA; ch < kPadB + 4; ++ch) {
                xm::Cell& c = grid.At(row, ch);
                if (c.note != xm::kKeyOff) c.volume = xm::VolumeSet(volume);
            }
        }
    }
    static int FadeVolume(int step, int steps, int fromVolume, int toVolume) {
        const double u = static_cast<double>(step) / std::max(steps, 1);
        return static_cast<int>(std::lround(fromVolume * std::pow(static_cast<double>(toVolume) / fromVolume, u)));
    }

    static int BassNote(const Chord& chord) {
        int midi = 36 + chord.root;
        if (midi < Midi("D2")) midi += 12;
        return midi;
    }

    // Bass: a held root, or the moving figure of the flight.
    void BassHeld(int row, const std::string& name, int volume) {
        grid.Note(row, kBass, BassNote(ChordNamed(name)), kBassVoice, volume);
    }
    void BassGroove(int row, int rows, const std::string& name, int volume) {
        const Chord chord = ChordNamed(name);
        const int root = BassNote(chord);
        const int fifth = root + (chord.tones[2] - chord.root + 12) % 12;
        const std::pair<int, int> figure[] = {{0, root}, {3, root}, {6, root + 12}, {8, root}, {11, root}, {14, fifth}};
        const int accents[] = {0, -12, -14, -4, -12, -10};
        for (int i = 0; i < 6; ++i)
            if (figure[i].first < rows)
                grid.Note(row + figure[i].first, kBass, figure[i].second, kBassVoice, volume + accents[i]);
    }

    // Arpeggio through the chord's tones from D4 upwards; step rows apart.
    void Arp(int row, int rows, const std::string& name, int step, int volume, int lowest = 62) {
        const Chord chord = ChordNamed(name);
        std::vector<int> tones;
        for (int midi = lowest; tones.size() < 5; ++midi) {
            const int pc = midi % 12;
            if (pc == chord.tones[0] || pc == chord.tones[1] || pc == chord.tones[2]) tones.push_back(midi);
        }
        static const int kOrder[] = {0, 2, 1, 3, 2, 4, 3, 1};
        for (int r = 0, i = 0; r < rows; r += step, ++i) {
            const int accent = r % 4 == 0 ? 6 : 0;
            grid.Note(row + r, kArp, tones[static_cast<std::size_t>(kOrder[i % 8])], kPluck, volume + accent, 0x98);
        }
    }

    // Drums for one bar of the flight or the closing theme.
    void Beat(int row, int volume, bool snare, bool shaker, bool fill) {
        grid.Note(row + 0, kKick, Midi("C4"), kKickDrum, volume);
        grid.Note(row + 8, kKick, Midi("C4"), kKickDrum, volume - 6);
        if (!fill) grid.Note(row + 10, kKick, Midi("C4"), kKickDrum, volume - 22);
        for (int r = 2; r < 16; r += 4) grid.Note(row + r, kHat, Midi("C4"), kHatDrum, volume - 20, 0xA8);
        if (snare) {
            grid.Note(row + 4, kSnare, Midi("C4"), kSnareDrum, volume - 10, 0x78);
            grid.Note(row + 12, kSnare, Midi("C4"), kSnareDrum, volume - 10, 0x78);
        }
        if (shaker)
            for (int r = 1; r < 16; r += 2)
                grid.Note(row + r, kShaker, Midi("C4"), kShakerDrum, volume - (r % 4 == 3 ? 26 : 32), 0x58);
        if (fill)
            for (int r = 13; r < 16; ++r)
                grid.Note(row + r, kSnare, Midi("C4"), kSnareDrum, volume - 24 + 4 * (r - 13), 0x78);
    }

    void Cymbal(int row, int volume) { grid.Note(row, kFx, Midi("C4"), kCymbal, volume, 0x80); }

    // A note at a moment of the show clock rather than on a row: on the row that holds it,
    // delayed by whole ticks. Its panning is the sample's own.
    void NoteAt(int ms, int channel, int midi, int instrument, int volume) {
        const Moment at = MomentAt(ms);
        grid.Note(at.row, channel, midi, instrument, volume);
        if (at.delay > 0)
            grid.At(at.row, channel).effect = 0x0E,
                            grid.At(at.row, channel).param = static_cast<std::uint8_t>(0xD0 | at.delay);
    }
    // A burst's glitter, on the moment of the burst, panned (0 to 255) through the volume column.
    void Glitter(int ms, int pan) {
        NoteAt(ms, kStars, Midi("C4"), kSparkle, 0);
        grid.At(MomentAt(ms).row, kStars).volume = xm::PanningSet(pan / 16);
    }

    // Every row's length: the speed wherever it changes.
    void Conduct() {
        const std::vector<int>& ticks = RowTicks();
        for (int row = 0; row < grid.Rows(); ++row) {
            const int t = ticks[static_cast<std::size_t>(row)];
            if (row > 0 && t == ticks[static_cast<std::size_t>(row - 1)]) continue;
            xm::Cell& c = grid.At(row, kConductor);
            c.effect = 0x0F;
            c.param = static_cast<std::uint8_t>(t);
        }
    }

    // Under every melody note from `row` on, the nearest tone of the bar's chord a third to a
    // sixth below it: a second voice that never leaves the harmony.
    void Harmonise(int row, const std::vector<std::string>& chords, double scale, int pan) {
        for (std::size_t bar = 0; bar < chords.size(); ++bar) {
            const Chord chord = ChordNamed(chords[bar]);
            for (int r = 0; r < kRowsPerBar; ++r) {
                const int at = row + static_cast<int>(bar) * kRowsPerBar + r;
                const xm::Cell& lead = grid.At(at, kLead);
                if (lead.note == xm::kKeyOff) grid.KeyOff(at, kHarmony);
                if (lead.note == xm::kNoNote || lead.note == xm::kKeyOff) continue;
                const int melody = lead.note + 11;
                int below = 0;
                for (int down = 3; down <= 9 && below == 0; ++down) {
                    const int pc = (melody - down) % 12;
                    if (pc == chord.tones[0] || pc == chord.tones[1] || pc == chord.tones[2]) below = melody - down;
                }
                if (below == 0) continue;
                grid.Note(at, kHarmony, below, kBell, static_cast<int>((lead.volume - 0x10) * scale + 0.5), pan);
            }
        }
    }

    // Scattered high notes of each bar's chord, soft and irregular, more of them bar by bar, like
    // stars appearing as the sky darkens.
    void Stars(int row, const std::vector<std::string>& chords, int volume) {
        static const int kPans[] = {0x30, 0xD0, 0x60, 0xB0, 0x40, 0xC8};
        for (std::size_t bar = 0; bar < chords.size(); ++bar) {
            const Chord chord = ChordNamed(chords[bar]);
            const int b = static_cast<int>(bar);
            for (int k = 0; k < 1 + b / 5; ++k) {
                const int at = row + b * kRowsPerBar + 2 + 5 * k + (b * 7 + k * 3) % 3 - 1;
                const int pc = chord.tones[static_cast<std::size_t>((b + 2 * k) % 3)];
                const int midi = Midi("D6") + (pc - 2 + 12) % 12;
                grid.Note(at, kStars, midi, kBell, volume + b / 2 - (b + k) % 3 * 3, kPans[(b * 3 + k) % 6]);
            }
        }
    }
};

const char* const kThemeA =
    "A4:2 D5:2 F#5:4 F#5:2 E5:2 D5:4 | E5:2 C#5:2 A4:4 A4:2 B4:2 C#5:4 | "
    "D5:2 F#5:2 B5:4 A5:2 F#5:2 D5:4 | E5:6 D5:2 B4:8 | "
    "A4:2 D5:2 F#5:4 F#5:2 A5:2 D6:4 | C#6:4 B5:2 A5:2 E5:8 | "
    "G5:2 F#5:2 E5:2 D5:2 B4:4 D5:4 | E5:12 r:4";
const char* const kThemeAAnswer =
    "A4:2 D5:2 F#5:4 F#5:2 E5:2 D5:4 | E5:2 C#5:2 A4:4 A4:2 B4:2 C#5:4 | "
    "D5:2 F#5:2 B5:4 A5:2 F#5:2 D5:4 | E5:6 D5:2 B4:8 | "
    "G5:2 F#5:2 E5:4 B5:4 A5:2 G5:2 | F#5:4 C#5:4 A5:8 | "
    "B5:2 A5:2 G5:2 F#5:2 E5:2 D5:2 B4:4 | C#5:4 E5:4 A5:4 C#6:4";
const char* const kNightTheme =
    "F#5:8 D5:4 B4:4 | C#5:8 E5:4 A5:4 | G5:12 F#5:4 | E5:16 | "
    "B5:8 A5:4 F#5:4 | A5:8 E5:4 C#5:4 | D5:4 E5:4 G5:4 B5:4 | A5:12 r:4 | "
    "F#5:4 D5:4 B4:8 | D5:4 F#5:4 A5:8 | B5:4 D6:4 C#6:4 A5:4";
const char* const kFinale =
    "D6:6 C#6:2 B5:8 | A5:6 F#5:2 C#5:8 | B5:4 A5:2 G5:2 D5:4 E5:4 | F#5:12 A5:4 | "
    "G5:4 F#5:4 E5:4 D5:4 | E5:8 C#5:4 A4:4 | B4:4 D5:4 G5:4 B5:4 | A5:8 G5:4 E5:4";

void Arrange(Song& s) {
    Grid& g = s.grid;
    const std::vector<std::string> themeChords = {"D", "A", "Bm", "G", "D", "A", "G", "A"};
    const std::vector<std::string> answerChords = {"D", "A", "Bm", "G", "Em7", "F#m", "G", "A"};
    const std::vector<std::string> finaleChords = {"Bm", "F#m", "G", "D", "Em7", "A", "G", "A"};
    const std::vector<std::string> nightChords = {"Gmaj7", "F#m7",  "Em7",  "A",   "Gmaj7", "F#m7", "Em7",
                                                  "A",     "Gmaj7", "F#m7", "Em7", "A",     "Bm7",  "Gmaj7"};

    // Intro, under the names: a warm chord swelling from quiet, a bell singing the melody's
    // outline slowly, the plucked strings waking on the dominant, and a breath in.
    s.PadChord(kIntroRow, "Gmaj7", kWarmPad, 16);
    s.PadChord(32, "A", kWarmPad, 30);
    s.PadRamp(0, 32, 16, 30);
    s.PadRamp(32, kFlightRow, 30, 40);
    s.BassHeld(0, "G", 26);
    s.BassHeld(32, "A", 32);
    g.Play(kIntroRow, kLead, Phrase("r:4 B5:6 A5:2 F#5:8 D5:12 | E5:4 F#5:4 A5:6 G5:4 E5:4"), kBell, 34, 0x70);
    s.Arp(32, 22, "A", 2, 14);
    s.NoteAt(4800, kFx, Midi("C4"), kSwell, 40);  // two seconds, peaking as the flight begins

    // The flight: two bars of groove, then the theme and its answer.
    int row = kFlightRow;
    s.Cymbal(row, 34);
    s.PadChord(row, "D", kWarmPad, 28);
    s.BassGroove(row, 16, "D", 50);
    s.Arp(row, 16, "D", 2, 30);
    s.Beat(row, 50, false, false, false);
    row += kRowsPerBar;
    s.PadChord(row, "Asus4", kWarmPad, 28);
    s.PadChord(row + 8, "A", kWarmPad, 28);
    s.BassGroove(row, 16, "A", 50);
    s.Arp(row, 16, "A", 2, 30);
    s.Beat(row, 50, false, true, true);
    row += kRowsPerBar;
    g.Play(row, kLead, Phrase(kThemeA), kBell, 54, 0x70);
    for (int pass = 0; pass < 2; ++pass) {
        const auto& chords = pass == 0 ? themeChords : answerChords;
        if (pass == 1) g.Play(row, kLead, Phrase(kThemeAAnswer), kBell, 56, 0x70);
        for (std::size_t bar = 0; bar < chords.size(); ++bar) {
            s.PadChord(row, chords[bar], kWarmPad, 26);
            s.BassGroove(row, 16, chords[bar], 52);
            s.Arp(row, 16, chords[bar], 2, pass == 0 ? 30 : 34);
            s.Beat(row, 58, true, pass == 1 || bar >= 4, bar == 7);
            row += kRowsPerBar;
        }
    }

    // The swoop: the drums step aside for a snare roll, the strings climb, a breath rises.
    s.PadChord(kLiftRow, "G", kWarmPad, 38);
    s.PadChord(kLiftRow + 8, "A", kWarmPad, 46);
    s.BassHeld(kLiftRow, "G", 48);
    s.BassHeld(kLiftRow + 8, "A", 50);
    g.KeyOff(kLiftRow, kLead);
    g.Note(kLiftRow, kKick, Midi("C4"), kKickDrum, 52);
    const std::vector<PhraseNote> climb =
        Phrase("G4:1 B4:1 D5:1 G5:1 B5:1 D6:1 B5:1 D6:1 | A4:1 C#5:1 E5:1 A5:1 C#6:1 E6:1 C#6:1 E6:1 A6:1 E6:1");
    for (int r = 0; r < 18; ++r) {
        g.Note(kLiftRow + r, kSnare, Midi("C4"), kSnareDrum, 22 + r * 2, 0x78);
        g.Note(kLiftRow + r, kArp, climb[static_cast<std::size_t>(r)].midi, kPluck, 30 + r, 0x98);
    }
    s.NoteAt(43000, kFx, Midi("C4"), kSwell, 52);  // peaking at the night

    // Night: a deep, soft arrival; then only the pad and a slow bell tune, the strings
    // returning quietly, the pulse coming back under the last bars.
    row = kNightRow;
    s.Cymbal(row, 40);
    g.Note(row, kKick, Midi("C3"), kKickDrum, 50);
    g.Play(row + 4 * kRowsPerBar, kLead, Phrase(kNightTheme), kBell, 34, 0x68);
    for (std::size_t bar = 0; bar < nightChords.size(); ++bar) {
        s.PadChord(row, nightChords[bar], kWarmPad, 30);
        s.BassHeld(row, nightChords[bar], 24);
        if (bar >= 2) s.Arp(row, 16, nightChords[bar], 4, 14 + static_cast<int>(bar));
        if (bar >= 8)
            for (int r = 2; r < 16; r += 4)
                g.Note(row + r, kShaker, Midi("C4"), kShakerDrum, 12 + static_cast<int>(bar), 0x58);
        if (bar >= 12) g.Note(row, kKick, Midi("C4"), kKickDrum, 34);
        row += kRowsPerBar;
    }
    // The last bar of the night turns towards home.
    s.PadChord(row, "Asus4", kWarmPad, 32);
    s.PadChord(row + 8, "A", kWarmPad, 36);
    s.BassHeld(row, "A", 40);
    s.Arp(row, 16, "A", 2, 24);
    s.Beat(row, 44, false, true, true);
    s.NoteAt(73000, kFx, Midi("C4"), kSwell, 44);  // peaking on the closing theme

    // The closing theme: everything together, brighter, the melody and its answer.
    row = kClosingRow;
    s.Cymbal(row, 42);
    g.Play(row, kLead, Phrase(kThemeA), kBell, 58, 0x70);
    g.Play(row + 8 * kRowsPerBar, kLead, Phrase(kFinale), kBell, 60, 0x70);
    for (int pass = 0; pass < 2; ++pass) {
        const auto& chords = pass == 0 ? themeChords : finaleChords;
        for (std::size_t bar = 0; bar < chords.size(); ++bar) {
            s.PadChord(row, chords[bar], kBrightPad, 30);
            s.BassGroove(row, 16, chords[bar], 54);
            s.Arp(row, 16, chords[bar], 2, 34);
            s.Beat(row, 60, true, true, bar == 7);
            row += kRowsPerBar;
        }
    }

    // The last chord: one deep stroke, the bell on the tonic; the chord rings on, dimming, the
    // bell answers once more, and everything is let go at 111 s, silent as the picture ends.
    row = kEndingRow;
    s.Cymbal(row, 40);
    g.Note(row, kKick, Midi("C3"), kKickDrum, 50);
    s.PadChord(row, "Dmaj9", kBrightPad, 40);
    s.PadRamp(row + 1, row + 12, 40, 24);
    s.PadFade(row + 12, kLetGoRow, 24, 5);
    s.BassHeld(row, "D", 46);
    for (int r = row + 12; r < kLetGoRow; ++r)
        g.Volume(r, kBass, Song::FadeVolume(r - row - 12, kLetGoRow - row - 12, 46, 8));
    g.Note(row, kLead, Midi("D6"), kBell, 50, 0x70);
    g.Play(row, kArp, Phrase("A5:2 F#5:2 E5:2 D5:2 A4:2 F#4:2 E4:2 D4:4"), kPluck, 22, 0x98);
    g.Note(row + 16, kLead, Midi("A5"), kBell, 26, 0x70);
    s.PadRelease(kLetGoRow);
    g.KeyOff(kLetGoRow, kBass);

    // The fireworks: one launched every three seconds from the end of the first, each bursting
    // four seconds after its launch, the last one during the swoop.
    for (int ms = kFirstBurstMs; ms <= kLastBurstMs; ms += kBurstPeriodMs)
        s.Glitter(ms, ms / 1000 % 2 == 0 ? 0x50 : 0xB0);
    s.Stars(kNightRow, nightChords, 16);
    s.Harmonise(kClosingRow, themeChords, 0.55, 0xA0);
    s.Harmonise(kClosingRow + 8 * kRowsPerBar, finaleChords, 0.55, 0xA0);

    g.Echo(kLead, kLeadEcho, 3, 0.4, 0xB0, kSongRows - 1);
    g.Echo(kArp, kArpEcho, 3, 0.45, 0x58, kSongRows - 1);
    s.Conduct();
}

}  // namespace

xm::Module Compose() {
    xm::Module m;
    m.name = "Lumare";
    m.tracker = "Lumare mkmusic";
    m.speed = RowTicks().front();
    m.bpm = kTempo;
    m.instruments.push_back(MakeInstrument("warm pad", Pad(900.0, 5, 11), 0.85, 0.375, 0.975));
    m.instruments.push_back(MakeInstrument("bright pad", Pad(2000.0, 5, 23), 0.78, 0.29, 0.975));
    m.instruments.push_back(MakeInstrument("bell", Bell(), 1.0, 0.0, 0.57));
    m.instruments.push_back(MakeInstrument("plucked string", Pluck(5), 1.0, 0.0, 0.43));
    m.instruments.push_back(MakeInstrument("bass", Bass(), 1.0, 0.02, 0.49));
    m.instruments.push_back(MakeInstrument("kick", Kick(), 1.0, -1.0, 0.0));
    m.instruments.push_back(MakeInstrument("brushed snare", Snare(7), 0.9, -1.0, 0.0));
    m.instruments.push_back(MakeInstrument("hat", Hat(13), 0.8, -1.0, 0.0));
    m.instruments.push_back(MakeInstrument("shaker", Shaker(17), 0.8, -1.0, 0.0));
    m.instruments.push_back(MakeInstrument("cymbal", Cymbal(19), 0.8, -1.0, 0.0));
    m.instruments.push_back(MakeInstrument("swell", Swell(2.0, 29), 0.8, -1.0, 0.0));
    m.instruments.push_back(MakeInstrument("sparkle", Sparkle(31), 0.8, -1.0, 0.0));
    // A glitter's delayed note has its effect column taken by the delay and its volume column by
    // the panning, so its volume is the sample's own.
    m.instruments.back().samples.front().volume = kGlitterVolume;
    Song song;
    Arrange(song);
    song.grid.CutInto(m, {kFlightRow, kFlightRow + 64, kFlightRow + 128, kFlightRow + 192, kFlightRow + 256, kLiftRow,
                          kNightRow, kNightRow + 64, kNightRow + 128, kNightRow + 192, kClosingRow, kClosingRow + 64,
                          kClosingRow + 128, kClosingRow + 192, kEndingRow});
    return m;
}

std::vector<std::uint8_t> ComposeBytes() { return xm::WriteXm(Compose()); }

}  // namespace lumare::music

/*
 * Turns short text into numbers, numbers into cells and cells into patterns. Phrase reads notes
 * through Midi, and Play writes them into the grid through Note and KeyOff; ChordNamed yields
 * pitch classes that VoiceLead places near the previous chord's notes. Pitches stay MIDI numbers
 * until Note converts them. Echo copies what the source channel holds at that moment, so it must
 * follow the writing of those notes, and CutInto comes last because it copies the cells.
 */
#include "tools/mkmusic/Score.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <numeric>
#include <sstream>
#include <stdexcept>

namespace lumare::music {

// The accidental shifts the sum without wrapping, so the octave follows the letter: Bb3 is 12 * 4
// + 11 - 1 = 58, and Cb4 is 59, one below C4.
int Midi(const std::string& name) {
    static const int kSteps[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (name.size() < 2 || name[0] < 'A' || name[0] > 'G') throw std::invalid_argument("note name: " + name);
    int pc = kSteps[name[0] - 'A'];
    std::size_t at = 1;
    if (name[at] == '#')
        ++pc, ++at;
    else if (name[at] == 'b')
        --pc, ++at;
    const int octave = std::atoi(name.c_str() + at);
    return 12 * (octave + 1) + pc;
}

std::uint8_t ModuleNote(int midi) {
    // MIDI 12 to 107 become 1 to 96; middle C, 60, becomes 49.
    const int note = midi - 11;
    if (note < 1 || note > 96) throw std::invalid_argument("note out of the module's range: " + std::to_string(midi));
    return static_cast<std::uint8_t>(note);
}

std::vector<PhraseNote> Phrase(const std::string& text) {
    std::vector<PhraseNote> phrase;
    std::istringstream words(text);
    std::string word;
    while (words >> word) {
        if (word == "|") continue;  // bar lines, for the reader
        const std::size_t colon = word.find(':');
        if (colon == std::string::npos) throw std::invalid_argument("phrase word without length: " + word);
        const std::string name = word.substr(0, colon);
        const std::size_t second = word.find(':', colon + 1);
        PhraseNote note{};
        note.midi = name == "r" ? -1 : Midi(name);
        note.rows = std::atoi(word.c_str() + colon + 1);
        note.volume = second == std::string::npos ? -1 : std::atoi(word.c_str() + second + 1);
        // atoi gives 0 for text that is no number, so this catches a misspelt length too. D5:4:40
        // passes as MIDI 74, 4 rows, volume 40.
        if (note.rows <= 0) throw std::invalid_argument("phrase word with no length: " + word);
        phrase.push_back(note);
    }
    return phrase;
}

int PhraseRows(const std::vector<PhraseNote>& phrase) {
    int rows = 0;
    for (const PhraseNote& n : phrase) rows += n.rows;
    return rows;
}

Chord ChordNamed(const std::string& name) {
    // Midi wants an octave, so a 0 is appended and the modulo takes the octave out again: F#m7
    // gives Midi("F#0") = 18, root 6, and tones 6, 9, 1, 4.
    const int root = Midi(name.substr(0, name.size() > 1 && (name[1] == '#' || name[1] == 'b') ? 2 : 1) + "0") % 12;
    const std::string kind = name.substr(name.size() > 1 && (name[1] == '#' || name[1] == 'b') ? 2 : 1);
    // Each kind has four tones, one for each voice in VoiceLead. maj9 leaves out the fifth to make
    // room for both seventh and ninth.
    std::vector<int> intervals;
    if (kind.empty())
        intervals = {0, 4, 7, 2};
    else if (kind == "m" || kind == "m7")
        intervals = {0, 3, 7, 10};
    else if (kind == "maj7")
        intervals = {0, 4, 7, 11};
    else if (kind == "7")
        intervals = {0, 4, 7, 10};
    else if (kind == "sus4")
        intervals = {0, 5, 7, 2};
    else if (kind == "maj9")
        intervals = {0, 4, 11, 2};
    else
        throw std::invalid_argument("chord kind: " + name);
    Chord chord{root, {}};
    for (int i : intervals) chord.tones.push_back((root + i) % 12);
    return chord;
}

// Tries all 24 ways of giving the four tones to the four previous voices and keeps the one that
// moves the fewest semitones in total; the first found wins a tie. previous needs four notes, and
// high - low must be at least 11 so that every pitch class has a place in the range.
std::vector<int> VoiceLead(const Chord& chord, const std::vector<int>& previous, int low, int high) {
    std::array<int, 4> order{0, 1, 2, 3};
    std::vector<int> best;
    int bestCost = 1 << 30;
    do {
        std::vector<int> notes;
        int cost = 0;
        for (int v = 0; v < 4; ++v) {
            const int pc = chord.tones[static_cast<std::size_t>(order[static_cast<std::size_t>(v)])];
            const int target = previous[static_cast<std::size_t>(v)];
            int candidate = target - ((target - pc) % 12 + 12) % 12;  // at or below the target
            // For target 60, pitch class 7 gives 55 and stays, while 1 gives 49, which is 11 away,
            // and moves up to 61.
            if (target - candidate > 6) candidate += 12;
            while (candidate < low) candidate += 12;
            while (candidate > high) candidate -= 12;
            cost += std::abs(candidate - target);
            notes.push_back(candidate);
        }
        std::vector<int> sorted = notes;
        std::sort(sorted.begin(), sorted.end());
        // Two voices on one note, or a cluster of seconds at the bottom, sound muddy.
        bool clean = std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end() && sorted[1] - sorted[0] > 2;
        if (clean && cost < bestCost) bestCost = cost, best = sorted;
    } while (std::next_permutation(order.begin(), order.end()));
    if (best.empty()) throw std::invalid_argument("no voicing for a chord");
    return best;
}

// Row and channel are checked separately: with 20 channels, cell (0, 20) would otherwise land on
// (1, 0) unnoticed.
xm::Cell& Grid::At(int row, int channel) {
    if (row < 0 || row >= rows_ || channel < 0 || channel >= channels_) throw std::out_of_range("grid cell");
    return cells_[static_cast<std::size_t>(row * channels_ + channel)];
}

const xm::Cell& Grid::At(int row, int channel) const {
    if (row < 0 || row >= rows_ || channel < 0 || channel >= channels_) throw std::out_of_range("grid cell");
    return cells_[static_cast<std::size_t>(row * channels_ + channel)];
}

void Grid::Note(int row, int channel, int midi, int instrument, int volume, int pan) {
    xm::Cell& c = At(row, channel);
    c.note = ModuleNote(midi);
    c.instrument = static_cast<std::uint8_t>(instrument);
    c.volume = xm::VolumeSet(std::clamp(volume, 0, 64));
    // Without a pan the cell keeps whatever effect it had.
    if (pan >= 0) c.effect = 0x08, c.param = static_cast<std::uint8_t>(pan);
}

// A release fills only a cell without a note, and one past the last row is dropped, so a phrase
// may close with a rest right at the song's end.
void Grid::KeyOff(int row, int channel) {
    if (row >= rows_) return;
    xm::Cell& c = At(row, channel);
    if (c.note == xm::kNoNote) c.note = xm::kKeyOff;
}

void Grid::Volume(int row, int channel, int volume) {
    xm::Cell& c = At(row, channel);
    c.volume = xm::VolumeSet(std::clamp(volume, 0, 64));
}

// The returned row is where a following phrase can start. The last note gets no key-off of its
// own. A volume of 0 in the phrase counts as given; only a negative one takes the caller's.
int Grid::Play(int row, int channel, const std::vector<PhraseNote>& phrase, int instrument, int volume, int pan,
               int transpose) {
    for (const PhraseNote& n : phrase) {
        if (n.midi < 0)
            KeyOff(row, channel);
        else
            Note(row, channel, n.midi + transpose, instrument, n.volume >= 0 ? n.volume : volume, pan);
        row += n.rows;
    }
    return row;
}

void Grid::Echo(int from, int to, int delay, double scale, int pan, int until) {
    for (int row = 0; row + delay < rows_ && row + delay <= until; ++row) {
        const xm::Cell& c = At(row, from);
        if (c.note == xm::kNoNote) continue;
        xm::Cell& e = At(row + delay, to);
        // An echoed release yields to what the target cell holds, whereas an echoed note
        // overwrites it.
        if (c.note == xm::kKeyOff) {
            if (e.note == xm::kNoNote) e.note = xm::kKeyOff;
            continue;
        }
        // Volume column values 0x10 to 0x50 set 0 to 64; anything else counts as full. 0x40 is 48,
        // and at scale 0.5 the echo gets 24.
        const int volume = c.volume >= 0x10 && c.volume <= 0x50 ? c.volume - 0x10 : 64;
        e = c;
        e.volume = xm::VolumeSet(static_cast<int>(volume * scale + 0.5));
        e.effect = 0x08;
        e.param = static_cast<std::uint8_t>(pan);
    }
}

void Grid::CutInto(xm::Module& module, const std::vector<int>& cuts) const {
    module.channels = channels_;
    // Cuts may come in any order and repeat, since the edges are sorted and made unique. With 96
    // rows, cuts 64 and 32 give three pieces; if the first and last match, an empty module ends
    // with two patterns and the orders 0, 1, 0.
    std::vector<int> edges = cuts;
    edges.push_back(0);
    edges.push_back(rows_);
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    for (std::size_t i = 0; i + 1 < edges.size(); ++i) {
        const int start = edges[i], rows = edges[i + 1] - start;
        if (rows > 256) throw std::invalid_argument("a piece of the song longer than a pattern");
        xm::Pattern pattern(rows, channels_);
        for (int r = 0; r < rows; ++r)
            for (int ch = 0; ch < channels_; ++ch) pattern.At(r, ch) = At(start + r, ch);
        std::size_t index = module.patterns.size();
        for (std::size_t p = 0; p < module.patterns.size(); ++p) {
            const xm::Pattern& other = module.patterns[p];
            const bool same = other.rows == rows &&
                              std::equal(other.cells.begin(), other.cells.end(), pattern.cells.begin(),
                                         [](const xm::Cell& a, const xm::Cell& b) {
                                             return a.note == b.note && a.instrument == b.instrument &&
                                                    a.volume == b.volume && a.effect == b.effect && a.param == b.param;
                                         });
            if (same) index = p;
        }
        if (index == module.patterns.size()) module.patterns.push_back(std::move(pattern));
        module.orders.push_back(static_cast<std::uint8_t>(index));
    }
}

}  // namespace lumare::music

/*
 * Serialises a module into the bytes of an XM (Extended Module) file, checking limits as it goes.
 * WriteXm validates the module's overall limits, writes the header and order table, then hands one
 * shared Bytes buffer to WritePattern for the patterns and to WriteInstrument for the instruments
 * with their samples. The order of writes is the file layout, so moving a line moves a field. A
 * failed check throws through Require and the partly filled buffer is lost, so a caller gets a
 * whole file or an exception. TuneSample stands apart and computes the pitch shift to store with a
 * sample.
 */
#include "tools/mkmusic/XmWriter.h"

#include <algorithm>
#include <cmath>

namespace lumare::xm {

namespace {

// A growing buffer that stores multi-byte numbers low byte first, whatever the host's own byte
// order. Values wider than their field are cut silently, so ranges are checked by the callers.
class Bytes {
public:
    void U8(unsigned value) { out_.push_back(static_cast<std::uint8_t>(value)); }
    void U16(unsigned value) {
        U8(value & 0xFF);
        U8((value >> 8) & 0xFF);
    }
    void U32(std::uint32_t value) {
        U16(value & 0xFFFF);
        U16(value >> 16);
    }
    // Fixed-width text, cut or padded with `pad`.
    void Text(const std::string& text, std::size_t width, char pad = '\0') {
        for (std::size_t i = 0; i < width; ++i) U8(static_cast<unsigned char>(i < text.size() ? text[i] : pad));
    }
    void Zeros(std::size_t count) { out_.insert(out_.end(), count, 0); }
    std::size_t Size() const { return out_.size(); }
    // Overwrites two bytes already written, for a size known only later; at() throws if they don't
    // exist yet.
    void PatchU16(std::size_t at, unsigned value) {
        out_.at(at) = static_cast<std::uint8_t>(value & 0xFF);
        out_.at(at + 1) = static_cast<std::uint8_t>((value >> 8) & 0xFF);
    }
    std::vector<std::uint8_t>& Vector() { return out_; }

private:
    std::vector<std::uint8_t> out_;
};

void Require(bool condition, const std::string& what) {
    if (!condition) throw std::invalid_argument("XM writer: " + what);
}

// Packs cells row by row, channel by channel. The format stores the packed size before the data,
// so a zero holds its place until the end.
void WritePattern(Bytes& out, const Pattern& pattern, int channels) {
    Require(pattern.rows >= 1 && pattern.rows <= 256, "a pattern has 1 to 256 rows");
    Require(pattern.channels == channels, "a pattern has the module's channel count");
    out.U32(9);  // header length
    out.U8(0);   // packing type
    out.U16(static_cast<unsigned>(pattern.rows));
    const std::size_t sizeAt = out.Size();
    out.U16(0);
    const std::size_t start = out.Size();
    for (const Cell& c : pattern.cells) {
        Require(c.note <= kKeyOff, "a note is 1 to 96, or 97 for key off");
        Require(c.instrument <= 128, "an instrument number is 1 to 128");
        // One bit for each non-zero field, in the order the bytes follow. A cell with just note 49
        // and instrument 1 becomes 0x83, 49, 1, and an empty cell is the single byte 0x80. A zero
        // param is left out even beside an effect, since an absent field reads as zero.
        const unsigned mask = (c.note ? 1u : 0u) | (c.instrument ? 2u : 0u) | (c.volume ? 4u : 0u) |
                              (c.effect ? 8u : 0u) | (c.param ? 16u : 0u);
        if (mask == 31u) {
            // Every field present: the unpacked form is one byte shorter.
            out.U8(c.note), out.U8(c.instrument), out.U8(c.volume), out.U8(c.effect), out.U8(c.param);
            continue;
        }
        // The high bit tells a mask from an unpacked cell, whose first byte is a note of at most
        // 97 and so never has that bit set.
        out.U8(0x80 | mask);
        if (c.note) out.U8(c.note);
        if (c.instrument) out.U8(c.instrument);
        if (c.volume) out.U8(c.volume);
        if (c.effect) out.U8(c.effect);
        if (c.param) out.U8(c.param);
    }
    const std::size_t packed = out.Size() - start;
    Require(packed <= 0xFFFF, "a packed pattern fits in 65535 bytes");
    out.PatchU16(sizeAt, static_cast<unsigned>(packed));
}

// Fills twelve slots of four bytes whatever the number of points, because the fields behind them
// sit at fixed offsets.
void WriteEnvelopePoints(Bytes& out, const Envelope& envelope) {
    Require(envelope.points.size() <= 12, "an envelope has at most 12 points");
    for (std::size_t i = 0; i < 12; ++i) {
        if (i < envelope.points.size()) {
            const EnvelopePoint& p = envelope.points[i];
            Require(p.value <= 64, "an envelope value is 0 to 64");
            Require(i == 0 ? p.tick == 0 : p.tick > envelope.points[i - 1].tick,
                    "envelope points start at tick 0 and move forward");
            out.U16(p.tick);
            out.U16(p.value);
        } else {
            out.U32(0);
        }
    }
}

// Bit 0 switches the envelope on, bit 1 its sustain, bit 2 its loop; a negative index means the
// feature is off. Three points with sustain 1 and no loop give 3. count is signed so that -1
// compares as below it.
unsigned EnvelopeFlags(const Envelope& envelope) {
    const int count = static_cast<int>(envelope.points.size());
    if (count == 0) return 0;
    Require(envelope.sustain < count, "an envelope sustain point is one of its points");
    Require(envelope.loopStart <= envelope.loopEnd && envelope.loopEnd < count,
            "an envelope loop lies within its points");
    return 1u | (envelope.sustain >= 0 ? 2u : 0u) | (envelope.loopStart >= 0 ? 4u : 0u);
}

// Stores differences between neighbouring frames, starting from 0: 100, 300, 250 become 100, 200
// and 65486, which is -50 in 16 bits. The subtraction wraps, so even a jump across the full range
// is restored by a wrapping sum.
void WriteSampleData(Bytes& out, const Sample& s) {
    if (s.sixteenBit) {
        std::int16_t previous = 0;
        for (std::int16_t v : s.frames) {
            out.U16(static_cast<std::uint16_t>(static_cast<std::uint16_t>(v) - static_cast<std::uint16_t>(previous)));
            previous = v;
        }
    } else {
        std::int8_t previous = 0;
        for (std::int16_t v : s.frames) {
            const auto narrow = static_cast<std::int8_t>(v >> 8);
            out.U8(static_cast<std::uint8_t>(static_cast<std::uint8_t>(narrow) - static_cast<std::uint8_t>(previous)));
            // The narrowed value is kept, not v, so the reader's running sum lands on the same
            // 8-bit values and rounding never builds up.
            previous = narrow;
        }
    }
}

void WriteInstrument(Bytes& out, const Instrument& in) {
    Require(in.samples.size() <= 16, "an instrument has at most 16 samples");
    const std::size_t headerAt = out.Size();
    // The size counts its own four bytes. Without samples the header ends after the sample count:
    // 4 + 22 + 1 + 2 = 29.
    out.U32(in.samples.empty() ? 29u : 263u);
    out.Text(in.name, 22);
    out.U8(0);
    out.U16(static_cast<unsigned>(in.samples.size()));
    if (in.samples.empty()) return;
    // Size of one sample header as written in the loop below: three 4-byte fields, six single
    // bytes and a 22-byte name.
    out.U32(40);
    for (std::uint8_t index : in.noteSample) {
        Require(index < in.samples.size(), "a note maps to one of the instrument's samples");
        out.U8(index);
    }
    WriteEnvelopePoints(out, in.volume);
    WriteEnvelopePoints(out, in.panning);
    out.U8(static_cast<unsigned>(in.volume.points.size()));
    out.U8(static_cast<unsigned>(in.panning.points.size()));
    for (const Envelope* e : {&in.volume, &in.panning}) {
        // Absent points are -1 in memory and go out as 0; the flags below tell a reader to ignore
        // them.
        out.U8(static_cast<unsigned>(std::max(e->sustain, 0)));
        out.U8(static_cast<unsigned>(std::max(e->loopStart, 0)));
        out.U8(static_cast<unsigned>(std::max(e->loopEnd, 0)));
    }
    out.U8(EnvelopeFlags(in.volume));
    out.U8(EnvelopeFlags(in.panning));
    out.U8(in.vibratoType), out.U8(in.vibratoSweep), out.U8(in.vibratoDepth), out.U8(in.vibratoRate);
    Require(in.fadeout <= 0xFFF, "an instrument fadeout is 0 to 4095");
    out.U16(in.fadeout);
    out.Zeros(22);
    // Catches a field added or dropped above, and a note map that isn't 96 entries long.
    Require(out.Size() - headerAt == 263, "instrument header layout");

    for (const Sample& s : in.samples) {
        const std::uint32_t bytesPerFrame = s.sixteenBit ? 2u : 1u;
        // Keeps the byte count within 32 bits, as a 16-bit frame doubles it.
        Require(s.frames.size() < (1u << 30), "a sample is shorter than 2^30 frames");
        if (s.loop != Loop::None)
            Require(s.loopLength > 0 && s.loopStart + s.loopLength <= s.frames.size(),
                    "a sample loop lies within the sample");
        Require(s.volume <= 64, "a sample volume is 0 to 64");
        out.U32(static_cast<std::uint32_t>(s.frames.size()) * bytesPerFrame);
        // The file counts length and loop in bytes, the module in frames: a 16-bit loop of 44100
        // frames is written as 88200.
        out.U32(s.loop == Loop::None ? 0 : s.loopStart * bytesPerFrame);
        out.U32(s.loop == Loop::None ? 0 : s.loopLength * bytesPerFrame);
        out.U8(s.volume);
        out.U8(static_cast<std::uint8_t>(s.finetune));
        out.U8(static_cast<unsigned>(s.loop) | (s.sixteenBit ? 0x10u : 0u));
        out.U8(s.panning);
        out.U8(static_cast<std::uint8_t>(s.relativeNote));
        out.U8(0);
        out.Text(s.name, 22);
    }
    // Sample data follows the last sample header, not its own, hence the second pass.
    for (const Sample& s : in.samples) WriteSampleData(out, s);
}

}  // namespace

// Both arguments must be above zero for the logarithm. The result splits into whole semitones and
// 128ths: 44100 Hz with a 262 Hz fundamental needs about 28.76 semitones, stored as 29 and -31.
Tuning TuneSample(double sampleRate, double fundamentalHz) {
    // The linear table plays C-4 at 8363 Hz: the shift that makes the fundamental sound as C-4.
    const double semitones = 12.0 * std::log2(261.6255653 * sampleRate / (8363.0 * fundamentalHz));
    int whole = static_cast<int>(std::lround(semitones));
    int fine = static_cast<int>(std::lround((semitones - whole) * 128.0));
    if (fine > 127) fine -= 128, ++whole;
    if (fine < -128) fine += 128, --whole;
    return {static_cast<std::int8_t>(whole), static_cast<std::int8_t>(fine)};
}

std::vector<std::uint8_t> WriteXm(const Module& m) {
    Require(m.channels >= 1 && m.channels <= 32, "a module has 1 to 32 channels");
    Require(!m.orders.empty() && m.orders.size() <= 256, "the order list has 1 to 256 entries");
    Require(!m.patterns.empty() && m.patterns.size() <= 256, "a module has 1 to 256 patterns");
    Require(m.instruments.size() <= 128, "a module has at most 128 instruments");
    Require(m.speed >= 1 && m.speed <= 31, "the speed is 1 to 31 ticks per row");
    Require(m.bpm >= 32 && m.bpm <= 255, "the tempo is 32 to 255");
    Require(m.restart >= 0 && static_cast<std::size_t>(m.restart) < m.orders.size(),
            "the restart position is in the order list");
    for (std::uint8_t order : m.orders) Require(order < m.patterns.size(), "an order names an existing pattern");

    Bytes out;
    out.Text("Extended Module: ", 17);
    out.Text(m.name, 20);
    out.U8(0x1A);
    out.Text(m.tracker, 20, ' ');
    out.U16(0x0104);
    // 4 for this field, 16 for the eight 2-byte fields and 256 for the order table, which is
    // padded with zeros to its full length.
    out.U32(276);  // header size, counted from this field
    out.U16(static_cast<unsigned>(m.orders.size()));
    out.U16(static_cast<unsigned>(m.restart));
    out.U16(static_cast<unsigned>(m.channels));
    out.U16(static_cast<unsigned>(m.patterns.size()));
    out.U16(static_cast<unsigned>(m.instruments.size()));
    out.U16(m.linearFrequencies ? 1u : 0u);
    out.U16(static_cast<unsigned>(m.speed));
    out.U16(static_cast<unsigned>(m.bpm));
    for (std::size_t i = 0; i < 256; ++i) out.U8(i < m.orders.size() ? m.orders[i] : 0);

    for (const Pattern& p : m.patterns) WritePattern(out, p, m.channels);
    for (const Instrument& in : m.instruments) WriteInstrument(out, in);
    // Vector() returns a reference, so without the move the whole file would be copied.
    return std::move(out.Vector());
}

}  // namespace lumare::xm

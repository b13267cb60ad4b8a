// Our XM writer, read back two ways: the bytes where the format puts them, and libopenmpt
// playing the result without a word of complaint.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/fmod/OfflineRender.h"
#include "tests/support/XmFixture.h"
#include "tools/mkmusic/XmWriter.h"

namespace {

using namespace lumare::xm;

// Builds small modules in memory, passes them to WriteXm and compares the outcome with values
// worked out by hand: fields at fixed offsets, samples decoded again, and the length and level of
// the rendered sound. OneSample supplies a valid module, which the tests vary by sample width and
// loop kind or spoil in one respect to see the writer throw. The byte checks rest on that module's
// exact contents, so a change to its cells, frames or loop points must be carried into the
// expected values. The tuning test stands apart and covers only the pitch arithmetic.
std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b.at(at) | b.at(at + 1) << 8 | b.at(at + 2) << 16 | static_cast<std::uint32_t>(b.at(at + 3)) << 24;
}

// One instrument, one sample of the given kind, one 4-row pattern.
Module OneSample(bool sixteenBit, Loop loop) {
    Module m;
    m.name = "one sample";
    m.channels = 2;
    Sample s;
    // A ramp that climbs by 977 and wraps within -10000..9999: neighbours differ by 977 or by
    // -19023, so the delta coding meets small and large steps of both signs.
    for (int i = 0; i < 400; ++i) s.frames.push_back(static_cast<std::int16_t>((i * 977) % 20000 - 10000));
    s.sixteenBit = sixteenBit;
    s.loop = loop;
    s.loopStart = 100;
    // Start 100 plus length 300 ends the loop exactly at frame 400, the sample's end, so the loop
    // is as long as it may be.
    s.loopLength = loop == Loop::None ? 0 : 300;
    Instrument in;
    in.samples.push_back(s);
    in.volume.points = {{0, 0}, {4, 64}, {20, 32}, {30, 48}};
    // Sustain and loop bounds are indices into the four points, not ticks: the sustain point is
    // the one at tick 4, and the loop runs from tick 20 to tick 30.
    in.volume.sustain = 1;
    in.volume.loopStart = 2;
    in.volume.loopEnd = 3;
    in.panning.points = {{0, 32}, {10, 0}};
    in.fadeout = 512;
    m.instruments.push_back(in);
    Pattern p(4, 2);
    p.At(0, 0) = Cell{NoteC4, 1, VolumeSet(40), 0x08, 0x80};  // every field: stored unpacked
    p.At(1, 1) = Cell{kKeyOff, 0, 0, 0, 0};                   // only a note: one flag byte and the note
    p.At(2, 0) = Cell{0, 0, VolumeSet(10), 0, 0};
    m.patterns.push_back(p);
    // The one pattern is played twice, which makes 8 rows; the playing times expected below count
    // on it.
    m.orders = {0, 0};
    return m;
}

TEST(XmWriterTest, PatternsArePackedCellByCell) {
    const std::vector<std::uint8_t> bytes = WriteXm(OneSample(true, Loop::Forward));
    ASSERT_EQ(std::memcmp(bytes.data(), "Extended Module: one sample", 27), 0);
    // The header size counts from offset 60 itself: 20 bytes of fields and the 256-byte order
    // table, which puts the first pattern at 336.
    EXPECT_EQ(U32(bytes, 60), 276u);
    const std::size_t pattern = 60 + 276;
    EXPECT_EQ(U32(bytes, pattern), 9u);
    // In a packed cell the first byte has bit 7 set and its low bits tell which fields follow:
    // 0x81 the note, 0x84 the volume. Notes stay below 0x80, so a cell that starts with its note
    // cannot be taken for a packed one.
    const std::vector<std::uint8_t> expected = {
        NoteC4, 1,         0x10 + 40, 0x08, 0x80,  // row 0, channel 0: all five, no flag byte
        0x80,                                      // row 0, channel 1: empty
        0x80,   0x81,      kKeyOff,                // row 1
        0x84,   0x10 + 10, 0x80,                   // row 2
        0x80,   0x80,                              // row 3
    };
    // The packed size is a 16-bit field at offset 7 of the 9-byte pattern header; here it is 5 + 1
    // + 3 + 3 + 2 = 14.
    ASSERT_EQ(bytes.at(pattern + 7) | bytes.at(pattern + 8) << 8, static_cast<int>(expected.size()));
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + pattern + 9, bytes.begin() + pattern + 9 + expected.size()),
              expected);
}

TEST(XmWriterTest, SamplesAreDeltaCodedAtBothWidths) {
    for (bool sixteenBit : {true, false}) {
        SCOPED_TRACE(sixteenBit ? "16-bit" : "8-bit");
        const Module m = OneSample(sixteenBit, Loop::PingPong);
        const std::vector<std::uint8_t> bytes = WriteXm(m);
        const std::vector<std::int16_t>& frames = m.instruments[0].samples[0].frames;
        // The sample data closes the file; its header sits just before it.
        const std::size_t width = sixteenBit ? 2 : 1;
        // Counting back from the end works only because the module has a single sample with
        // nothing after its data.
        const std::size_t data = bytes.size() - frames.size() * width;
        const std::size_t header = data - 40;
        EXPECT_EQ(U32(bytes, header), frames.size() * width) << "length in bytes";
        EXPECT_EQ(U32(bytes, header + 4), 100 * width) << "loop start in bytes";
        EXPECT_EQ(U32(bytes, header + 8), 300 * width) << "loop length in bytes";
        EXPECT_EQ(bytes[header + 14], (sixteenBit ? 0x10 : 0x00) | 2) << "type: width and ping-pong loop";
        int value = 0;
        for (std::size_t i = 0; i < frames.size(); ++i) {
            if (sixteenBit) {
                // Each stored number is the difference from the frame before, modulo 65536, so the
                // running sum must be cut to 16 bits: the first frame, -10000, is stored as 55536
                // and the cast brings it back.
                value = static_cast<std::int16_t>(value + (bytes[data + 2 * i] | bytes[data + 2 * i + 1] << 8));
                ASSERT_EQ(value, frames[i]) << "frame " << i;
            } else {
                value = static_cast<std::int8_t>(value + bytes[data + i]);
                // The 8-bit form keeps the high byte, rounded down: -10000 >> 8 is -40, stored as
                // 216.
                ASSERT_EQ(value, frames[i] >> 8) << "frame " << i;
            }
        }
    }
}

TEST(XmWriterTest, LibopenmptPlaysWhatWeWriteWithoutComplaint) {
    struct Case {
        const char* label;
        Module module;
        double seconds;
    };
    // At 0.12 s a row (6 ticks of 20 ms) two passes of 4 rows last 0.96 s, and the 64-row fixture
    // 7.68 s.
    const Case cases[] = {
        {"16-bit, forward loop, envelopes", OneSample(true, Loop::Forward), 2 * 4 * 0.12},
        {"8-bit, ping-pong loop", OneSample(false, Loop::PingPong), 2 * 4 * 0.12},
        {"one-shot", OneSample(true, Loop::None), 2 * 4 * 0.12},
        {"fixture song", lumare::test::FixtureModule(64), 64 * 0.12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::vector<std::uint8_t> bytes = WriteXm(c.module);
        const lumare::sound::RenderedModule played = lumare::sound::RenderModule(bytes.data(), bytes.size(), 44100);
        ASSERT_TRUE(played.ok) << played.error;
        EXPECT_TRUE(played.log.empty()) << played.log.front();
        // The tolerance is half a 20 ms tick, so one row or even one tick too many fails.
        EXPECT_NEAR(played.durationSeconds, c.seconds, 0.01);
        float peak = 0.0f;
        for (float v : played.interleaved) peak = std::max(peak, std::abs(v));
        EXPECT_GT(peak, 0.01f) << "something is heard";
    }
}

TEST(XmWriterTest, RefusesWhatTheFormatCannotHold) {
    struct Case {
        const char* label;
        void (*spoil)(Module&);
    };
    const Case cases[] = {
        {"no channels", [](Module& m) { m.channels = 0; }},
        {"order names a missing pattern", [](Module& m) { m.orders = {3}; }},
        {"loop past the sample's end", [](Module& m) { m.instruments[0].samples[0].loopLength = 400; }},
        {"envelope value above 64", [](Module& m) { m.instruments[0].volume.points[1].value = 65; }},
        {"envelope going backwards", [](Module& m) { m.instruments[0].volume.points[2].tick = 2; }},
        {"pattern of another width", [](Module& m) { m.patterns[0] = Pattern(4, 3); }},
        {"note out of range", [](Module& m) { m.patterns[0].At(0, 0).note = 98; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Module m = OneSample(true, Loop::Forward);
        // Each case starts from a fresh module that is otherwise valid, so the throw can be put
        // down to the one thing spoiled.
        c.spoil(m);
        EXPECT_THROW(WriteXm(m), std::invalid_argument);
    }
}

TEST(XmWriterTest, TuningPlaysTheFundamentalAsMiddleC) {
    // A sample at 8363 Hz holding a middle C needs no shift; one octave faster, twelve semitones down.
    EXPECT_EQ(TuneSample(8363.0, 261.6255653).relativeNote, 0);
    EXPECT_EQ(TuneSample(8363.0, 261.6255653).finetune, 0);
    EXPECT_EQ(TuneSample(8363.0, 2 * 261.6255653).relativeNote, -12);
    // A cycle of 168 frames at 44100 Hz is 262.5 Hz, which falls between semitones and so needs a
    // fine tune; the shift is about 28.73 semitones.
    const Tuning t = TuneSample(44100.0, 44100.0 / 168.0);
    const double semitones = t.relativeNote + t.finetune / 128.0;
    // Fine tune counts 1/128 semitone, so 1/256 asks for the nearest step.
    EXPECT_NEAR(semitones, 12.0 * std::log2(261.6255653 * 168.0 / 8363.0), 1.0 / 256.0);
}

}  // namespace

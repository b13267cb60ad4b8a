// The show's music as a listener gets it: the module our composer writes, rendered as the
// player renders it and measured (EBU R 128), against what the show asks of each moment.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/fmod/OfflineRender.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/support/XmFixture.h"
#include "tools/mkmusic/Composition.h"
#include "tools/mkmusic/Listening.h"
#include "tools/mkmusic/Timing.h"

namespace {

// A file that can't be opened gives an empty vector, which then fails the comparison with the
// composed bytes.
std::vector<std::uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ShowMusicTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // Composing, rendering and measuring run once for the whole suite, each step using the
        // result of the one before. The rate given to Listen must be the rendering's 44100, or
        // every time and loudness measured would be off.
        bytes_ = new std::vector<std::uint8_t>(lumare::music::ComposeBytes());
        song_ = new lumare::sound::RenderedModule(lumare::sound::RenderModule(bytes_->data(), bytes_->size(), 44100));
        heard_ = new lumare::music::Listening(lumare::music::Listen(song_->interleaved, 44100));
        std::printf("%s", lumare::music::Describe(*heard_).c_str());
    }
    static void TearDownTestSuite() {
        delete heard_;
        delete song_;
        delete bytes_;
    }
    static const lumare::music::SectionHeard& Section(const std::string& name) {
        // The reference points into heard_, so it is good until the suite is torn down. An unknown
        // name throws, which fails the test instead of comparing a made-up value.
        for (const auto& s : heard_->sections)
            if (s.name == name) return s;
        throw std::out_of_range(name);
    }
    static std::vector<std::uint8_t>* bytes_;
    static lumare::sound::RenderedModule* song_;
    static lumare::music::Listening* heard_;
};

std::vector<std::uint8_t>* ShowMusicTest::bytes_ = nullptr;
lumare::sound::RenderedModule* ShowMusicTest::song_ = nullptr;
lumare::music::Listening* ShowMusicTest::heard_ = nullptr;

TEST_F(ShowMusicTest, LoadsWithoutAWordAndLastsTheShow) {
    ASSERT_TRUE(song_->ok) << song_->error;
    // The message is only evaluated when the check fails, so front() is never called on an empty
    // log.
    EXPECT_TRUE(song_->log.empty()) << song_->log.front();
    EXPECT_NEAR(song_->durationSeconds, 112.0, 0.5);
}

TEST_F(ShowMusicTest, SameBytesEveryTime) {
    EXPECT_EQ(lumare::music::ComposeBytes(), *bytes_) << "composed twice in one process";
    // And from the program the build runs, twice, in separate processes.
    ScratchDirectory scratch;
    // The file names below are relative, so the scratch folder must be entered before the program
    // writes them and left only after they are read.
    scratch.Enter("mkmusic");
    for (const char* name : {"first.xm", "second.xm"})
        ASSERT_EQ(std::system((std::string(LUMARE_MKMUSIC) + " " + name).c_str()), 0);
    EXPECT_EQ(ReadAll("first.xm"), *bytes_);
    EXPECT_EQ(ReadAll("second.xm"), *bytes_);
    scratch.Leave();
}

TEST_F(ShowMusicTest, LoudnessPeaksAndSilence) {
    EXPECT_GE(heard_->loudnessLufs, -20.0);
    EXPECT_LE(heard_->loudnessLufs, -12.0);
    EXPECT_LT(heard_->truePeakDb, -1.0);
    EXPECT_LE(heard_->longestSilence, 0.5) << "at " << heard_->longestSilenceAt << " s";
    EXPECT_LE(heard_->lastSound, 112.0) << "silent by the end of the show";
    EXPECT_GE(heard_->lastSound, 111.5) << "the last chord rings on to the end";
}

// The end fades: every quarter second of the last two quieter than the one before, down to
// nothing in the show's last 50 ms, so the show does not cut off a sounding chord.
TEST_F(ShowMusicTest, LastChordFadesOutAsTheShowEnds) {
    auto levelDb = [](double from, double to) {
        double sum = 0.0;
        const auto begin = static_cast<std::size_t>(from * 44100) * 2, end = static_cast<std::size_t>(to * 44100) * 2;
        for (std::size_t i = begin; i < end; ++i)
            sum += static_cast<double>(song_->interleaved[i]) * song_->interleaved[i];
        return 10.0 * std::log10(sum / static_cast<double>(end - begin) + 1e-30);
    };
    double before = levelDb(109.75, 110.0);
    EXPECT_GT(before, -40.0) << "still ringing at 110 s";
    for (double t = 110.0; t < 112.0; t += 0.25) {
        const double level = levelDb(t, t + 0.25);
        EXPECT_LT(level, before) << "from " << t << " s";
        before = level;
    }
    EXPECT_LT(levelDb(111.95, 112.0), -80.0);
}

// The player keeps whole frames a tick: at the rates the show and the capture mix at, every row
// starts on its moment of the show clock, and each landmark is heard within 5 ms of it.
TEST_F(ShowMusicTest, OnTheShowClockAtTheMixingRates) {
    std::vector<lumare::music::Landmark> marks = lumare::music::Landmarks();
    const std::size_t landmarks = marks.size();
    for (int row = 0; row <= lumare::music::kSongRows; ++row)
        marks.push_back({"row " + std::to_string(row), lumare::music::RowStartMs(row), row, -1});
    for (int rate : {44100, 48000}) {
        SCOPED_TRACE(rate);
        const lumare::music::TimingHeard heard = lumare::music::HearTiming(bytes_->data(), bytes_->size(), rate, marks);
        ASSERT_TRUE(heard.ok) << heard.error;
        if (rate == 44100) std::printf("%s", lumare::music::DescribeTiming(heard).c_str());
        EXPECT_EQ(heard.rowsPlayed, lumare::music::kSongRows);
        for (std::size_t i = 0; i < heard.marks.size(); ++i) {
            const lumare::music::LandmarkHeard& h = heard.marks[i];
            SCOPED_TRACE(h.mark.name);
            ASSERT_TRUE(h.found);
            // A row starts on its frame exactly; a note is heard within its first millisecond.
            EXPECT_NEAR(h.OffsetMs(), 0.0, i < landmarks ? 5.0 : 1000.0 / rate);
        }
    }
}

TEST(ShowClockTest, RowsTicksAndMoments) {
    using namespace lumare::music;
    const std::vector<int>& ticks = RowTicks();
    ASSERT_EQ(ticks.size(), static_cast<std::size_t>(kSongRows));
    EXPECT_EQ(RowStartMs(kSongRows), 112000);
    for (int t : ticks) EXPECT_TRUE(t == 12 || t == 13) << t << " ticks: a row strays from 125 ms";
    for (const Anchor& a : Anchors()) EXPECT_EQ(RowStartMs(a.row), a.ms);
    struct Case {
        int ms;
        int row, delay;
    };
    for (const Case& c : {Case{0, 0, 0}, Case{6800, kFlightRow, 0}, Case{45000, kNightRow, 0},
                          Case{45130, kNightRow + 1, 0}, Case{45010, kNightRow, 1}, Case{111990, kSongRows - 1, 11}}) {
        SCOPED_TRACE(c.ms);
        const Moment m = MomentAt(c.ms);
        EXPECT_EQ(m.row, c.row);
        EXPECT_EQ(m.delay, c.delay);
    }
    for (int ms : {-10, 112000, 45005}) EXPECT_THROW(MomentAt(ms), std::invalid_argument) << ms;
}

TEST_F(ShowMusicTest, LouderAndCalmerWhereTheShowSays) {
    struct Case {
        const char* louder;
        const char* softer;
        double byAtLeast;  // LU
    };
    for (const Case& c : {Case{"flight", "names", 2.0}, Case{"flight", "night", 2.0}, Case{"closing", "night", 2.0},
                          Case{"swoop", "night", 2.0}, Case{"closing", "last chord", 2.0}}) {
        SCOPED_TRACE(std::string(c.louder) + " over " + c.softer);
        // A difference in LU, so making the whole song louder or softer hardly matters here; the
        // absolute level has its own test above.
        EXPECT_GE(Section(c.louder).loudnessLufs - Section(c.softer).loudnessLufs, c.byAtLeast);
    }
}

// The timing is measured on the player, not worked out from the tempo: a module at tempo 120
// is heard drifting at 44.1 kHz, where the player makes each 918.75-frame tick 918 frames, and
// on time at 48 kHz (1000 frames a tick).
TEST(ShowClockTest, HearsThePlayersWholeFrameTicks) {
    lumare::xm::Module m = lumare::test::FixtureModule(32);
    m.bpm = 120;
    m.instruments[0].volume.points.clear();              // each note at full volume from its first frame
    m.patterns[0].At(20, 0).note = lumare::xm::kKeyOff;  // and silence before it
    const std::vector<std::uint8_t> bytes = lumare::xm::WriteXm(m);
    const std::vector<lumare::music::Landmark> marks = {{"row 24", 3000, 24, -1}, {"note on row 24", 3000, 24, 0}};
    struct Case {
        int rate;
        double offsetMs;
    };
    for (const Case& c : {Case{44100, -24 * 6 * 0.75 / 44.1}, Case{48000, 0.0}}) {
        SCOPED_TRACE(c.rate);
        const lumare::music::TimingHeard heard = lumare::music::HearTiming(bytes.data(), bytes.size(), c.rate, marks);
        ASSERT_TRUE(heard.ok) << heard.error;
        EXPECT_EQ(heard.rowsPlayed, 32);
        for (const lumare::music::LandmarkHeard& h : heard.marks) {
            SCOPED_TRACE(h.mark.name);
            ASSERT_TRUE(h.found);
            EXPECT_NEAR(h.OffsetMs(), c.offsetMs, 0.2);
        }
    }
    const std::vector<std::uint8_t> garbage(100, 7);
    EXPECT_FALSE(lumare::music::HearTiming(garbage.data(), garbage.size(), 44100, marks).ok);
}

}  // namespace

// The show's music as a listener gets it: the module our composer writes, rendered as the
// player renders it and measured (EBU R 128), against what the show asks of each moment.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/fmod/OfflineRender.h"
#include "tests/support/ScratchDirectory.h"
#include "tools/mkmusic/Composition.h"
#include "tools/mkmusic/Listening.h"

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
    EXPECT_LE(heard_->lastSound, 111.5) << "silent by the end of the show";
    EXPECT_GE(heard_->lastSound, 109.5) << "the last chord rings to the end";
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

}  // namespace

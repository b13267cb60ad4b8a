// The sound calls as the shell makes them, on SDL's dummy audio driver (a device that consumes
// buffers in real time, as in CI), with modules made by our own writer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "platform/fmod/OfflineRender.h"
#include "platform/fmod/SoundLayer.h"
#include "platform/fmod/fmod.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/support/XmFixture.h"

namespace {

using lumare::sound::QuerySoundLayer;

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Counts newline characters, so a last line without one is not counted; the tests thereby also
// require messages to end their line.
int CountLines(const std::string& text) {
    int lines = 0;
    for (char c : text) lines += c == '\n';
    return lines;
}

// Waits (bounded) until the song's position passes `ms`; returns the last position seen.
unsigned WaitForPosition(FMUSIC_MODULE* song, unsigned ms) {
    // After five seconds the loop gives up and returns a position not above `ms`, so a stalled
    // mixer fails the caller's comparison instead of looping forever. The steady clock is not
    // moved by changes to the system time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    unsigned now = FMUSIC_GetTime(song);
    while (now <= ms && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        now = FMUSIC_GetTime(song);
    }
    return now;
}

// Gives each test the dummy audio driver, a scratch directory with song.xm and a time limit for
// the whole test. Tests may leave songs loaded or playing, since TearDown closes the layer and
// then requires that no song is left.
class SoundLayerTest : public testing::Test {
protected:
    void SetUp() override {
        // A hang at close or free must fail the test, not stall the run.
        ::alarm(30);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        scratch_.Enter("fmod");
        // At 0.12 s for each of the 32 rows the song lasts 3.84 s, long enough to be still playing
        // while a test waits, pauses or seeks.
        WriteFile("song.xm", lumare::test::FixtureModuleBytes(32));
    }
    void TearDown() override {
        // Closing comes first because a test may have returned early from a failed assertion with
        // songs still loaded. It also covers tests that already closed, as a second close is
        // allowed.
        FSOUND_Close();
        EXPECT_EQ(QuerySoundLayer().songs, 0) << "songs left after close";
        scratch_.Leave();
        ::alarm(0);
    }

    // The shell's set-up, in its order and with its values.
    void StartLikeTheShell() {
        EXPECT_EQ(FSOUND_SetHWND(nullptr), 1);
        EXPECT_EQ(FSOUND_SetOutput(FSOUND_OUTPUT_DSOUND), 1);
        EXPECT_EQ(FSOUND_SetBufferSize(200), 1);
        // A fatal assertion in a helper leaves the helper and not the test, so after a failed Init
        // the calling test still runs on.
        ASSERT_EQ(FSOUND_Init(44100, 32, FSOUND_INIT_GLOBALFOCUS), 1);
    }

    ScratchDirectory scratch_;
};

TEST_F(SoundLayerTest, ShellOrderPlaysWhilePlayingAndStopsWhenFreed) {
    StartLikeTheShell();
    const auto report = QuerySoundLayer();
    EXPECT_TRUE(report.deviceOpen);
    EXPECT_EQ(report.requestedFrames, 8820) << "200 ms at 44100 Hz";
    // The request is 44100 * 200 / 1000 = 8820 frames. Of the neighbouring powers of two, 8192 is
    // 628 away and 16384 is 7564 away.
    EXPECT_EQ(report.bufferFrames, 8192) << "the nearest length SDL takes";

    FMUSIC_MODULE* song = FMUSIC_LoadSong("song.xm");
    ASSERT_NE(song, nullptr);
    EXPECT_EQ(FMUSIC_SetMasterVolume(song, 250), 1);
    EXPECT_EQ(FMUSIC_GetTime(song), 0u) << "not playing yet";
    EXPECT_EQ(FMUSIC_IsPlaying(song), 0);
    ASSERT_EQ(FMUSIC_PlaySong(song), 1);
    // Asked without a wait: the state must change in the call itself and not when the audio thread
    // first mixes the song.
    EXPECT_EQ(FMUSIC_IsPlaying(song), 1) << "playing as soon as the call returns";

    // The position moves as the device consumes buffers, so the test polls for it. The second wait
    // starts from the first result and so catches a position that jumps once and then sticks.
    const unsigned first = WaitForPosition(song, 0);
    EXPECT_GT(first, 0u) << "the position advances while playing";
    EXPECT_GT(WaitForPosition(song, first), first) << "and keeps advancing";

    EXPECT_EQ(FMUSIC_FreeSong(song), 1);
    EXPECT_EQ(QuerySoundLayer().songs, 0);
    // Closes explicitly to look at the state afterwards; TearDown then closes a second time.
    FSOUND_Close();
    EXPECT_FALSE(QuerySoundLayer().initialised);
    EXPECT_FALSE(QuerySoundLayer().deviceOpen);
}

TEST_F(SoundLayerTest, SongPlaysToItsEndAndStops) {
    WriteFile("short.xm", lumare::test::FixtureModuleBytes(2));  // 0.24 s
    StartLikeTheShell();
    FMUSIC_MODULE* song = FMUSIC_LoadSong("short.xm");
    ASSERT_EQ(FMUSIC_PlaySong(song), 1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The song has to stop by itself. The deadline keeps one that never ends from holding the loop
    // until the alarm kills the program.
    while (FMUSIC_IsPlaying(song) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(FMUSIC_IsPlaying(song), 0);
    // The song is neither reloaded nor moved back by hand, so PlaySong must rewind it. It is left
    // playing and unfreed for the close in TearDown.
    EXPECT_EQ(FMUSIC_PlaySong(song), 1) << "playing again starts over";
    EXPECT_EQ(FMUSIC_IsPlaying(song), 1);
}

TEST_F(SoundLayerTest, FreeAndCloseWhileTheAudioThreadMixes) {
    StartLikeTheShell();
    // Loads, plays and frees the song again and again while the audio thread runs, to hit the
    // moments where freeing and mixing overlap.
    for (int round = 0; round < 20; ++round) {
        FMUSIC_MODULE* song = FMUSIC_LoadSong("song.xm");
        ASSERT_NE(song, nullptr);
        ASSERT_EQ(FMUSIC_PlaySong(song), 1);
        // Waits 0, 5, 10 and 15 ms in turn, so over 20 rounds the free falls at different points
        // of a buffer, including right after the start.
        std::this_thread::sleep_for(std::chrono::milliseconds(round % 4 * 5));
        ASSERT_EQ(FMUSIC_FreeSong(song), 1) << "round " << round;
        // The stale handle is passed on purpose: the call must recognise it and answer 0.
        EXPECT_EQ(FMUSIC_FreeSong(song), 0) << "a freed song is not freed twice";
    }
    // Close with songs still playing frees them.
    FMUSIC_MODULE* a = FMUSIC_LoadSong("song.xm");
    FMUSIC_MODULE* b = FMUSIC_LoadSong("song.xm");
    ASSERT_EQ(FMUSIC_PlaySong(a), 1);
    ASSERT_EQ(FMUSIC_PlaySong(b), 1);
    // Makes sure the audio thread is really mixing before the close; without the wait the close
    // could come before the first buffer.
    WaitForPosition(a, 0);
    FSOUND_Close();
    EXPECT_EQ(QuerySoundLayer().songs, 0);
    FSOUND_Close();  // twice is harmless
}

TEST_F(SoundLayerTest, BadFilesFailWithOneLineNamingTheFile) {
    const std::vector<std::uint8_t> good = lumare::test::FixtureModuleBytes(32);
    // The fixture's first 400 bytes end inside the pattern data, while the next file lacks just
    // its last byte and so ends inside the sample data. The two expected reasons tell these places
    // apart.
    WriteFile("cut-in-patterns.xm", std::vector<std::uint8_t>(good.begin(), good.begin() + 400));
    WriteFile("cut-in-sample.xm", std::vector<std::uint8_t>(good.begin(), good.end() - 1));
    WriteFile("empty.xm", {});
    const std::string text = "This is a note about music, not music.\n";
    WriteFile("notes.xm", std::vector<std::uint8_t>(text.begin(), text.end()));
    // A folder with a module's name has to be refused as a directory and not read as an empty
    // file.
    std::filesystem::create_directory("folder.xm");
    // Found by the fuzzer: sample headers of no size, which once kept the length check walking
    // in place for billions of steps.
    WriteFile("sample-headers-of-no-size.xm",
              {0x45, 0x78, 0x74, 0x65, 0x6e, 0x64, 0x65, 0x64, 0x20, 0x4d, 0x6f, 0x64, 0x75, 0x6c, 0x65, 0x3a, 0x20,
               0x20, 0x66, 0x69, 0x78, 0x7a, 0x74, 0x72, 0x65, 0x32, 0xff, 0xff, 0xff, 0xff, 0x00, 0x00, 0x00, 0x00,
               0x00, 0x00, 0x72, 0x00, 0x75, 0x78, 0x65, 0x6e, 0x65, 0x45, 0x64, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
               0x00, 0x00, 0x00, 0x47, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
               0x00, 0x00, 0x00, 0x00, 0x00, 0xfa, 0xff, 0x06, 0xfd, 0xeb, 0xfd, 0x78, 0x7a, 0x74, 0x72, 0x65, 0x30,
               0xff, 0xff, 0xff, 0xff, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
               0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0e, 0xfe, 0x00, 0x00, 0x00, 0x00, 0x80, 0x00});
    StartLikeTheShell();
    // The reason is a fragment looked for anywhere in the line, so the wording around it may
    // change without breaking the test.
    struct Case {
        const char* file;
        const char* reason;
    };
    for (const Case& c :
         {Case{"missing.xm", "No such file"}, Case{"cut-in-patterns.xm", "truncated in pattern 0"},
          Case{"cut-in-sample.xm", "truncated in the samples of instrument 1"}, Case{"empty.xm", "empty"},
          Case{"notes.xm", "not a music module"}, Case{"folder.xm", "directory"},
          Case{"sample-headers-of-no-size.xm", "instrument 1 has a broken sample header"}}) {
        SCOPED_TRACE(c.file);
        // The capture covers the load alone, so the single expected line has to come from there
        // and the later calls with the null song are not counted.
        testing::internal::CaptureStderr();
        FMUSIC_MODULE* song = FMUSIC_LoadSong(c.file);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(song, nullptr);
        EXPECT_EQ(CountLines(said), 1) << said;
        EXPECT_NE(said.find(c.file), std::string::npos) << said;
        EXPECT_NE(said.find(c.reason), std::string::npos) << said;
        // What the shell does next with the null song changes nothing.
        EXPECT_EQ(FMUSIC_SetMasterVolume(song, 250), 0);
        EXPECT_EQ(FMUSIC_PlaySong(song), 0);
        EXPECT_EQ(FMUSIC_FreeSong(song), 0);
    }
    // A load that fails halfway must not leave its song registered with the layer.
    EXPECT_EQ(QuerySoundLayer().songs, 0);
}

TEST_F(SoundLayerTest, NoAudioDeviceMeansOneLineAndASilentShow) {
    // An unknown driver, and ALSA, which on a machine without a sound card (as in CI) has its
    // own say on standard error unless it is kept quiet.
    for (const char* driver : {"no-such-driver", "alsa"}) {
        SCOPED_TRACE(driver);
        ::setenv("SDL_AUDIODRIVER", driver, 1);
        // Captures the run from the settings to the close, so a line printed at any stage counts,
        // including what the audio library itself writes.
        testing::internal::CaptureStderr();
        EXPECT_EQ(FSOUND_SetOutput(FSOUND_OUTPUT_DSOUND), 1);
        EXPECT_EQ(FSOUND_SetBufferSize(200), 1);
        // The result is kept and not asserted, because the ALSA driver may really open on a
        // machine with a sound card.
        const bool opened = FSOUND_Init(44100, 32, FSOUND_INIT_GLOBALFOCUS) == 1;
        FMUSIC_MODULE* song = FMUSIC_LoadSong("song.xm");
        EXPECT_NE(song, nullptr) << "a module loads without a device";
        EXPECT_EQ(FMUSIC_SetMasterVolume(song, 250), 1);
        // Without a device playing is refused, and quietly: the line counted below is the sole one
        // allowed for the whole sequence.
        EXPECT_EQ(FMUSIC_PlaySong(song), opened ? 1 : 0);
        EXPECT_EQ(FMUSIC_FreeSong(song), 1);
        FSOUND_Close();
        const std::string said = testing::internal::GetCapturedStderr();
        if (opened) {
            EXPECT_EQ(std::string(driver), "alsa") << "only a real driver opens";
            // With a working device there is no failure to report, so the checks on the message
            // are skipped.
            continue;  // this machine has a sound card
        }
        EXPECT_EQ(CountLines(said), 1) << said;
        // Tests for a prefix: rfind from position 0 cannot match further on.
        EXPECT_EQ(said.rfind("sound: ", 0), 0u) << said;
    }
}

TEST_F(SoundLayerTest, SettingsAreCheckedAndBelongBeforeInit) {
    testing::internal::CaptureStderr();
    // Three values out of range, a buffer of 0 ms, output 7 and a rate of 100 Hz, each return 0
    // and print one line. The failed Init must not count as initialised, since the settings after
    // it are accepted again.
    EXPECT_EQ(FSOUND_SetBufferSize(0), 0);
    EXPECT_EQ(FSOUND_SetOutput(7), 0);
    EXPECT_EQ(FSOUND_Init(100, 32, 0), 0);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(CountLines(said), 3) << said;

    // No output asked for: everything succeeds and no device opens.
    EXPECT_EQ(FSOUND_SetOutput(FSOUND_OUTPUT_NOSOUND), 1);
    EXPECT_EQ(FSOUND_Init(44100, 32, 0), 1);
    EXPECT_FALSE(QuerySoundLayer().deviceOpen);
    // Settings are locked from a successful Init until the close, even when no device was opened.
    EXPECT_EQ(FSOUND_SetBufferSize(100), 0) << "after init";
    EXPECT_EQ(FSOUND_Init(44100, 32, 0), 1) << "a second init changes nothing";
    // Closing unlocks the settings, so the second half can ask for a real output and another
    // buffer length.
    FSOUND_Close();

    EXPECT_EQ(FSOUND_SetOutput(FSOUND_OUTPUT_DSOUND), 1);
    EXPECT_EQ(FSOUND_SetBufferSize(50), 1);
    ASSERT_EQ(FSOUND_Init(22050, 32, 0), 1);
    // 22050 * 50 / 1000 is 1102.5, which is cut to 1102; the nearest power of two is then 1024.
    EXPECT_EQ(QuerySoundLayer().requestedFrames, 1102);
    EXPECT_EQ(QuerySoundLayer().bufferFrames, 1024);
}

}  // namespace

namespace {

// Renders from bytes in memory without a device, so it needs neither the fixture nor the dummy
// driver.
TEST(OfflineRenderTest, RendersTheWholeModuleOnceWithItsLength) {
    const std::vector<std::uint8_t> bytes = lumare::test::FixtureModuleBytes(32);
    const lumare::sound::RenderedModule full = lumare::sound::RenderModule(bytes.data(), bytes.size(), 44100);
    ASSERT_TRUE(full.ok) << full.error;
    EXPECT_TRUE(full.log.empty());
    // 32 rows of 0.12 s make 3.84 s, allowed to be off by 0.01 s.
    EXPECT_NEAR(full.durationSeconds, 32 * 0.12, 0.01);
    // libopenmpt lets the last row ring out a little past the song's end.
    const double rendered = static_cast<double>(full.interleaved.size()) / 2 / 44100;
    // The samples are interleaved stereo, so the number of floats is halved to get frames and
    // divided by 44100 to get seconds. The result may be up to 0.2 s longer than the song, but not
    // shorter beyond the tolerance.
    EXPECT_GE(rendered, full.durationSeconds - 0.01);
    EXPECT_LE(rendered, full.durationSeconds + 0.2);
    float peak = 0.0f;
    for (float v : full.interleaved) peak = std::max(peak, std::abs(v));
    // The right length alone would also fit a silent render, so the loudest sample is checked too.
    EXPECT_GT(peak, 0.05f);

    const lumare::sound::RenderedModule half = lumare::sound::RenderModule(bytes.data(), bytes.size(), 44100, 0.5f);
    // Both renders must have the same length before the same index is compared in each; this is
    // fatal so that the index below stays in range.
    ASSERT_EQ(half.interleaved.size(), full.interleaved.size());
    // Index 4410 * 2 is the first channel's sample at 0.1 s. The fourth argument scales samples
    // linearly, so half the volume means half the value.
    EXPECT_FLOAT_EQ(half.interleaved[4410 * 2], full.interleaved[4410 * 2] * 0.5f);

    const lumare::sound::RenderedModule cut = lumare::sound::RenderModule(bytes.data(), bytes.size() / 2, 44100);
    EXPECT_FALSE(cut.ok);
    EXPECT_NE(cut.error.find("truncated"), std::string::npos) << cut.error;
}

}  // namespace

// What a scrubbing tool needs: a pause that holds the place, and a seek that lands where it is
// asked, paused or playing; a freed handle is refused.
TEST_F(SoundLayerTest, PauseHoldsThePlaceAndSeekLandsWhereAsked) {
    StartLikeTheShell();
    FMUSIC_MODULE* song = FMUSIC_LoadSong("song.xm");  // 3.84 s
    ASSERT_EQ(FMUSIC_PlaySong(song), 1);
    // Waits until playback is past 100 ms, so the pause has to hold a place inside the song and
    // not its start.
    const unsigned started = WaitForPosition(song, 100);
    ASSERT_EQ(FMUSIC_SetPaused(song, 1), 1);
    EXPECT_EQ(FMUSIC_GetPaused(song), 1);
    const unsigned held = FMUSIC_GetTime(song);
    // The song may move on between the wait and the pause, so the held position can be later than
    // the one seen before.
    EXPECT_GE(held, started);
    // 300 ms is longer than one buffer of 8192 frames, about 186 ms at 44100 Hz, so a song that
    // kept running would show a new position.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(FMUSIC_GetTime(song), held) << "a paused song does not move";
    EXPECT_EQ(FMUSIC_IsPlaying(song), 1) << "paused is still playing";

    // Seeks forward, back, to the start and forward again while paused. All four places lie within
    // the 3.84 s, and the last is where playback resumes below.
    for (unsigned asked : {2500u, 700u, 0u, 3000u}) {
        ASSERT_EQ(FMUSIC_SetTime(song, asked), 1);
        const unsigned now = FMUSIC_GetTime(song);
        // The positions are unsigned, so they are cast before subtracting: landing at 690 for 700
        // would otherwise wrap to a huge number instead of giving 10.
        EXPECT_LE(std::abs(static_cast<int>(now) - static_cast<int>(asked)), 20) << "asked " << asked;
    }
    ASSERT_EQ(FMUSIC_SetPaused(song, 0), 1);
    // From 3000 ms there are 840 ms left to play, enough for the poll every 10 ms to see a later
    // position before the song ends.
    EXPECT_GT(WaitForPosition(song, 3000), 3000u) << "resumed from the place it was moved to";

    EXPECT_EQ(FMUSIC_FreeSong(song), 1);
    // The handle is stale from here on, and seeking or pausing through it must return 0.
    EXPECT_EQ(FMUSIC_SetTime(song, 0), 0);
    EXPECT_EQ(FMUSIC_SetPaused(song, 1), 0);
}

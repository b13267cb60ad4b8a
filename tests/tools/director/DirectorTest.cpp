// The director offscreen on its virtual clock: its keys alone, its command line, and the show
// under its hand (a frame reached by jumping is the frame reached by playing, a pause holds,
// a loop comes back to the same frame, the music follows).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/win32/WinUser.h"
#include "tools/director/Director.h"
#include "tools/director/Reload.h"
#include "tools/director/Transport.h"

namespace fs = std::filesystem;
using namespace director;

namespace {

const fs::path kShow = fs::path(LUMARE_BUILD_DIR) / "show";

bool ShowHasData() { return fs::exists(kShow / "data/tourta.3ds") && fs::exists(kShow / "data/orvennia.3ds"); }

int Sec(double s) { return FrameAt(s); }

Transport At(int frame) {
    Transport t;
    t.frame = frame;
    return t;
}

TEST(DirectorKeysTest, EachKeyMovesTheTransportAsItSays) {
    struct Case {
        const char* what;
        Transport before;
        WPARAM key;
        bool shift;
        KeyAction action;
        int frame;
    };
    const Transport at10 = At(Sec(10));
    const Case cases[] = {
        {"Right: one second on", at10, VK_RIGHT, false, KeyAction::Moved, Sec(11)},
        {"Left: one second back", at10, VK_LEFT, false, KeyAction::Moved, Sec(9)},
        {"Shift+Right: one frame on", at10, VK_RIGHT, true, KeyAction::Moved, Sec(10) + 1},
        {"Shift+Left: one frame back", at10, VK_LEFT, true, KeyAction::Moved, Sec(10) - 1},
        {"Up: ten seconds on", at10, VK_UP, false, KeyAction::Moved, Sec(20)},
        {"Down: ten seconds back", at10, VK_DOWN, false, KeyAction::Moved, 0},
        {"Down near the start stops at 0", At(Sec(3)), VK_DOWN, false, KeyAction::Moved, 0},
        {"Up near the end stops at the last frame", At(Sec(105)), VK_UP, false, KeyAction::Moved, kLastFrame},
        {"Right at the end stays", At(kLastFrame), VK_RIGHT, false, KeyAction::Moved, kLastFrame},
        {"Home: back to 0", at10, VK_HOME, false, KeyAction::Moved, 0},
        {"Space pauses in place", at10, VK_SPACE, false, KeyAction::Paused, Sec(10)},
        {"R reloads", at10, 'R', false, KeyAction::Reload, Sec(10)},
        {"Escape quits", at10, VK_ESCAPE, false, KeyAction::Quit, Sec(10)},
        {"another key does nothing", at10, 'Q', false, KeyAction::None, Sec(10)},
    };
    for (const Case& c : cases) {
        Transport t = c.before;
        EXPECT_EQ(ApplyKey(t, c.key, c.shift), c.action) << c.what;
        EXPECT_EQ(t.frame, c.frame) << c.what;
    }

    Transport t = At(Sec(10) + 30);
    ApplyKey(t, VK_SPACE, false);
    EXPECT_TRUE(t.paused);
    ApplyKey(t, VK_SPACE, false);
    EXPECT_FALSE(t.paused);
    ApplyKey(t, 'F', false);
    EXPECT_TRUE(t.strip);

    EXPECT_EQ(ApplyKey(t, 'L', false), KeyAction::Changed);
    ASSERT_TRUE(t.loop) << "L without marks loops the current second";
    EXPECT_EQ(t.loop->from, Sec(10));
    EXPECT_EQ(t.loop->to, Sec(11) - 1);
    ApplyKey(t, 'L', false);
    EXPECT_FALSE(t.loop) << "a second L clears it";

    t.frame = Sec(30);
    ApplyKey(t, 'M', false);
    t.frame = Sec(12);
    ApplyKey(t, 'M', false);
    t.frame = Sec(20);
    ApplyKey(t, 'M', false);
    ASSERT_EQ(t.marks.size(), 2u) << "only the last two marks count";
    ApplyKey(t, 'L', false);
    ASSERT_TRUE(t.loop);
    EXPECT_EQ(t.loop->from, Sec(12)) << "the marks in either order";
    EXPECT_EQ(t.loop->to, Sec(20));

    EXPECT_EQ(NextFrame(t, Sec(15)), Sec(15) + 1);
    EXPECT_EQ(NextFrame(t, Sec(20)), Sec(12)) << "after the loop's end, its start";
    t.loop.reset();
    EXPECT_EQ(NextFrame(t, kLastFrame), kLastFrame);
}

TEST(DirectorKeysTest, TimesOnTheFrameGrid) {
    EXPECT_EQ(FrameMs(0), 0u);
    EXPECT_EQ(FrameMs(1), 16u);
    EXPECT_EQ(FrameMs(Sec(44.5)), 44500u);
    EXPECT_EQ(FrameMs(kLastFrame), 111983u);
    EXPECT_EQ(FormatMs(44500), "44.500");
    EXPECT_EQ(FormatMs(7), "0.007");
    EXPECT_EQ(FrameAt(112.0), kLastFrame) << "112 s itself is the show's end: its last frame";
}

// A reload starts the director again where it stood: every frame's time, written out, reads
// back as that frame, and the pause, the strip and the loop come along.
TEST(DirectorReloadTest, TheNewDirectorStartsWhereTheOldOneStood) {
    for (int frame = 0; frame <= kLastFrame; ++frame) {
        double seconds = -1;
        ASSERT_TRUE(ParseSeconds(FormatMs(FrameMs(frame)), seconds)) << frame;
        ASSERT_EQ(FrameAt(seconds), frame);
    }
    Transport now = At(Sec(44.5));
    now.paused = true;
    now.strip = true;
    now.loop = Loop{Sec(44), Sec(46)};
    const std::vector<std::string> expected = {"lumare-director", "--at",   "44.500",       "--paused",
                                               "--strip",         "--loop", "44.000:46.000"};
    EXPECT_EQ(ReloadArguments({"lumare-director"}, now), expected);
    EXPECT_EQ(ReloadArguments({"x"}, At(1)), (std::vector<std::string>{"x", "--at", "0.016"}));
}

std::string RunDirector(const std::string& args, int& status) {
    const std::string command = std::string(LUMARE_DIRECTOR_EXE) + " " + args + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char buffer[256];
    while (pipe != nullptr && std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
    const int raw = pipe != nullptr ? pclose(pipe) : -1;
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return out;
}

TEST(DirectorArgumentsTest, RefusedWithOneLineNamingTheArgument) {
    struct Case {
        const char* args;
        const char* named;
    };
    const Case cases[] = {
        {"--at 112.5", "--at 112.5"},     {"--at -1", "--at -1"},       {"--at ten", "--at ten"},
        {"--loop 5:3", "--loop 5:3"},     {"--loop 4:4", "--loop 4:4"}, {"--loop 5", "--loop 5"},
        {"--loop 1:200", "--loop 1:200"}, {"--speed 2", "--speed"},     {"--at", "--at"},
    };
    for (const Case& c : cases) {
        int status = 0;
        const std::string out = RunDirector(c.args, status);
        EXPECT_EQ(status, 2) << c.args;
        EXPECT_NE(out.find(c.named), std::string::npos) << c.args << ": " << out;
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << c.args << ": " << out;
    }
    int status = 0;
    const std::string help = RunDirector("--help", status);
    EXPECT_EQ(status, 0);
    for (const char* named : {"--show", "--at", "--loop", "--paused", "Space", "Shift", "Home", "Escape"})
        EXPECT_NE(help.find(named), std::string::npos) << named;
}

// The show offscreen, small, from the build's show folder.
class DirectorShowTest : public testing::Test {
protected:
    void SetUp() override {
        if (!ShowHasData()) GTEST_SKIP() << "the show's data is not generated in " << kShow;
        previous_ = fs::current_path();
        fs::current_path(kShow);
    }
    void TearDown() override {
        if (!previous_.empty()) fs::current_path(previous_);
    }
    void Start(Transport start) {
        Settings settings;
        settings.offscreen = true;
        settings.width = 160;
        settings.height = 120;
        settings.start = start;
        std::string error;
        ASSERT_TRUE(Open(settings, error)) << error;
    }
    static std::vector<std::uint8_t> Pixels() {
        std::vector<std::uint8_t> bgrx;
        int width = 0, height = 0;
        EXPECT_TRUE(ReadFrame(bgrx, width, height));
        EXPECT_GT(width, 0);
        EXPECT_EQ(bgrx.size(), static_cast<std::size_t>(width) * height * 4);
        return bgrx;
    }
    static bool Blank(const std::vector<std::uint8_t>& bgrx) {
        for (std::size_t i = 0; i < bgrx.size(); i += 4)
            if (bgrx[i] != bgrx[0] || bgrx[i + 1] != bgrx[1] || bgrx[i + 2] != bgrx[2]) return false;
        return true;
    }

    fs::path previous_;
};

TEST_F(DirectorShowTest, GoingToATimeDrawsTheFramePlayingDrewThere) {
    // Both effects (the day's fireworks flying and bursting), the second they share, the day's
    // end, the night, and a frame just past a whole second (where a checkpoint is taken).
    const std::vector<int> frames = {Sec(2), Sec(30), Sec(44.5), Sec(45), Sec(47.25), Sec(60), Sec(61) + 1};
    Start(At(0));
    std::map<int, std::vector<std::uint8_t>> played;
    for (int frame = 1; frame <= frames.back(); ++frame) {
        GoTo(frame);  // each one after the last, every frame drawn, as the show plays
        if (std::find(frames.begin(), frames.end(), frame) != frames.end()) played[frame] = Pixels();
    }
    ASSERT_EQ(played.size(), frames.size());
    for (const auto& [frame, pixels] : played) EXPECT_FALSE(Blank(pixels)) << frame;

    // Back from later (each from the checkpoint of the second before), then forward again from
    // the day, past where the show stands, onto a checkpoint ahead of it.
    GoTo(Sec(80));
    std::vector<int> jumps(frames.rbegin(), frames.rend());
    jumps.insert(jumps.end(), {Sec(61) + 1, Sec(2), Sec(47.25), Sec(45), Sec(60)});
    for (int frame : jumps) {
        GoTo(frame);
        EXPECT_EQ(Current().frame, frame);
        EXPECT_TRUE(Pixels() == played[frame]) << "to " << FrameMs(frame) << " ms";
    }
    GoTo(Sec(44.5));
    EXPECT_NE(Title().find("44.500 s  HeartPart+ScrollerPart  "), std::string::npos) << Title();
    GoTo(Sec(10));
    EXPECT_NE(Title().find("10.000 s  HeartPart  "), std::string::npos) << Title();
    EXPECT_NE(Title().find(" ms"), std::string::npos) << Title();
}

TEST_F(DirectorShowTest, PauseHoldsTheFrameAndTheMusic) {
    Transport start = At(Sec(20));
    start.paused = true;
    Start(start);
    const auto held = Pixels();
    const unsigned music = MusicMs();
    EXPECT_LE(std::abs(static_cast<int>(music) - 20000), 20) << "the music was moved to the start time";
    usleep(300 * 1000);
    PlayFor(18);  // a turn of the loop 0.3 s later
    EXPECT_EQ(MusicMs(), music) << "paused music does not move";
    EXPECT_EQ(Current().frame, Sec(20));
    EXPECT_TRUE(Pixels() == held);
    EXPECT_NE(Title().find("paused"), std::string::npos);

    ASSERT_TRUE(HandleKey(VK_RIGHT, true));  // one frame on, still paused
    EXPECT_EQ(Current().frame, Sec(20) + 1);
    ASSERT_TRUE(HandleKey(VK_UP, false));
    EXPECT_EQ(Current().frame, Sec(30) + 1);
    EXPECT_LE(std::abs(static_cast<int>(MusicMs()) - static_cast<int>(FrameMs(Sec(30) + 1))), 20)
        << "the music follows a jump";

    ASSERT_TRUE(HandleKey(VK_SPACE, false));
    EXPECT_FALSE(Current().paused);
    usleep(300 * 1000);
    EXPECT_GT(MusicMs(), FrameMs(Sec(30) + 1) + 100) << "resumed music plays on";
    PlayFor(12);
    EXPECT_EQ(Current().frame, Sec(30) + 13);
    EXPECT_FALSE(HandleKey(VK_ESCAPE, false));
}

TEST_F(DirectorShowTest, ALoopComesBackToTheSameFrame) {
    Transport start = At(Sec(44));
    start.loop = Loop{Sec(44), Sec(45)};
    Start(start);
    const auto first = Pixels();
    PlayFor(30);
    EXPECT_EQ(Current().frame, Sec(44.5));
    PlayFor(200);
    EXPECT_EQ(Current().frame, Sec(45)) << "played only to the loop's end";
    PlayFor(201);
    EXPECT_EQ(Current().frame, Sec(44)) << "then back to its start";
    EXPECT_TRUE(Pixels() == first);
}

TEST_F(DirectorShowTest, TheStripSitsAtTheBottomAndLeavesTheShowAlone) {
    Transport start = At(Sec(44.5));
    start.paused = true;
    Start(start);
    int width = 0, height = 0;
    std::vector<std::uint8_t> plain;
    ASSERT_TRUE(ReadFrame(plain, width, height));
    ASSERT_TRUE(HandleKey('F', false));
    ASSERT_TRUE(Current().strip);
    std::vector<std::uint8_t> strip;
    ASSERT_TRUE(ReadFrame(strip, width, height));
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    const std::size_t upper = row * (height * 3 / 4);
    EXPECT_TRUE(std::equal(plain.begin(), plain.begin() + upper, strip.begin())) << "the frame above it is the show's";
    EXPECT_FALSE(std::equal(plain.begin() + upper, plain.end(), strip.begin() + upper)) << "the strip is drawn";
    // The current time's line: white, at 44.5 / 112 of the width, in the last row.
    const std::size_t at = row * (height - 1) + static_cast<std::size_t>(width * 44.5 / 112.0) * 4;
    EXPECT_EQ(strip[at], 0xFF);
    EXPECT_EQ(strip[at + 1], 0xFF);
    EXPECT_EQ(strip[at + 2], 0xFF);

    // Frames drawn with the strip leave nothing behind for the show's later frames.
    ASSERT_TRUE(HandleKey(VK_RIGHT, false));
    ASSERT_TRUE(HandleKey('F', false));
    std::vector<std::uint8_t> later;
    ASSERT_TRUE(ReadFrame(later, width, height));
    ASSERT_TRUE(HandleKey(VK_LEFT, false));
    ASSERT_TRUE(HandleKey(VK_RIGHT, false));
    std::vector<std::uint8_t> again;
    ASSERT_TRUE(ReadFrame(again, width, height));
    EXPECT_TRUE(again == later);
}

// Started with the strip on, the first frame's strip already has a frame time to show: its bar
// (the row under the effects' two, at its left end) is coloured, not the strip's ground.
TEST_F(DirectorShowTest, TheStripStartsWithAFrameTime) {
    Transport start = At(Sec(20));
    start.paused = true;
    start.strip = true;
    Start(start);
    std::vector<std::uint8_t> frame;
    int width = 0, height = 0;
    ASSERT_TRUE(ReadFrame(frame, width, height));
    // Rows as the strip lays them out: a ground, the two windows' rows, then the frame time's.
    const int row = std::max(4, height / 60);
    const int barRow = height - row * 4 - 4 + 2 + row * 2 + row / 2;
    const std::size_t bar = (static_cast<std::size_t>(width) * barRow + 1) * 4;
    EXPECT_FALSE(frame[bar] == 0x20 && frame[bar + 1] == 0x20 && frame[bar + 2] == 0x20) << "no frame-time bar";
    EXPECT_GT(LastFrameMs(), 0.0);
}

// A reload checks the data in a child first: a scene broken on disk ends only the check, and the
// show on screen goes on, saying what failed.
TEST_F(DirectorShowTest, ABrokenReloadKeepsTheShowAndSaysWhy) {
    const fs::path copy = fs::temp_directory_path() / ("lumare-director-" + std::to_string(getpid()));
    fs::create_directories(copy);
    fs::copy(kShow / "k3dinit.conf", copy / "k3dinit.conf");
    fs::copy(kShow / "data", copy / "data", fs::copy_options::recursive);
    fs::current_path(copy);
    Transport start = At(Sec(5));
    start.paused = true;
    Start(start);
    SetUpReload(LUMARE_DIRECTOR_EXE, {"lumare-director"});
    const auto before = Pixels();

    int status = 0;
    RunDirector("--check-data", status);
    EXPECT_EQ(status, 0) << "the copy loads";

    fs::resize_file(copy / "data/tourta.3ds", 500);
    const std::string checked = RunDirector("--check-data", status);
    EXPECT_EQ(status, 1) << "the check sees the file as it is now";
    EXPECT_NE(checked.find("tourta.3ds"), std::string::npos) << checked;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(HandleKey('R', false)) << "the director goes on";
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("reload failed"), std::string::npos) << said;
    EXPECT_NE(said.find("tourta.3ds"), std::string::npos) << said;
    EXPECT_NE(Title().find("RELOAD FAILED"), std::string::npos) << Title();
    EXPECT_EQ(Current().frame, Sec(5));
    EXPECT_TRUE(Pixels() == before) << "the last good show stays on screen";
    GoTo(Sec(6));
    EXPECT_FALSE(Blank(Pixels())) << "and keeps playing";
    fs::current_path(kShow);
    fs::remove_all(copy);
}

}  // namespace

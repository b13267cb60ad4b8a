// The display going away under the running show: its X server killed (SIGKILL) or ended
// (SIGTERM) while the show is being built, by day and by night, with the music playing or
// without a sound device. Each time the show must end within two seconds with a failing status
// and one line saying the display was lost, never spin on the dead connection.
#include "tests/app/display/XServerFixture.h"

#include "tests/support/ScratchDirectory.h"

namespace {

using namespace xtest;
using namespace std::chrono_literals;

enum class Moment { StartUp, Day, Night };

struct LossCase {
    const char* name;
    Moment moment;
    int signal;         // sent to the X server
    const char* audio;  // SDL2's audio driver: "dummy" mixes as a sound device would
};

std::ostream& operator<<(std::ostream& out, const LossCase& c) { return out << c.name; }

class LostDisplay : public ::testing::TestWithParam<LossCase> {
protected:
    void SetUp() override {
        if (access(kXvfb, X_OK) != 0) GTEST_SKIP() << "no " << kXvfb << " (the xvfb package)";
        scratch_.Enter("display");
    }
    void TearDown() override { scratch_.Leave(); }

    ScratchDirectory scratch_;
};

TEST_P(LostDisplay, EndsTheShowAtOnceSayingSo) {
    const LossCase& c = GetParam();
    const fs::path show = fs::path(LUMARE_BUILD_DIR) / "show";
    const fs::path log = scratch_.Path() / "lumare.txt";
    ASSERT_TRUE(fs::exists(show / "data/tourta.3ds")) << "the build makes the show folder " << show;

    XServer server;
    ASSERT_TRUE(server.Start(1024, 768, scratch_.Path() / "xvfb.txt")) << ReadText(scratch_.Path() / "xvfb.txt");
    Child lumare;
    ASSERT_TRUE(lumare.Start({ShowProgram()}, ShowEnvironment(server.Name(), c.audio), show, log));

    // Generous: the sanitizer build starts several times slower, on a busy machine.
    ASSERT_TRUE(server.AwaitWindow("Lumare for Tarvosk & Imrel", 120s)) << ReadText(log);
    if (c.moment != Moment::StartUp) {
        ASSERT_TRUE(AwaitText(log, "lumare: start-up total", 240s)) << ReadText(log);
        // The show clock starts as start-up ends; the night begins at 44 s.
        std::this_thread::sleep_for(c.moment == Moment::Day ? 1s : 47s);
    }
    server.Stop(c.signal);
    const auto lost = Clock::now();
    const std::optional<int> status = lumare.Wait(2s);
    const double seconds = std::chrono::duration<double>(Clock::now() - lost).count();
    ASSERT_TRUE(status.has_value()) << "still running 2 s after its display went away:\n" << ReadText(log);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) != 0)
        << "status " << *status << " after " << seconds << " s:\n"
        << ReadText(log);
    const std::string err = ReadText(log);
    EXPECT_NE(err.find("lumare: lost the display " + server.Name() + " "), std::string::npos) << err;
    EXPECT_EQ(err.find("XIO"), std::string::npos) << "Xlib's own report: " << err;
}

INSTANTIATE_TEST_SUITE_P(Rows, LostDisplay,
                         ::testing::Values(LossCase{"start_up_killed_with_sound", Moment::StartUp, SIGKILL, "dummy"},
                                           LossCase{"start_up_ended_silent", Moment::StartUp, SIGTERM, "none"},
                                           LossCase{"day_killed_silent", Moment::Day, SIGKILL, "none"},
                                           LossCase{"day_ended_with_sound", Moment::Day, SIGTERM, "dummy"},
                                           LossCase{"night_killed_with_sound", Moment::Night, SIGKILL, "dummy"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

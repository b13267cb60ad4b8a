// The "Fatal Error" box of the real program on a real X server without a window manager: the
// whole message is on standard error before the box opens, the box lies on the screen, centred
// across it, even for a message longer than the screen is wide, and a signal that ends the
// program takes the box with it (the box is a process of its own).
#include "tests/app/display/XServerFixture.h"

#include "tests/support/ScratchDirectory.h"

namespace {

using namespace xtest;
using namespace std::chrono_literals;

// The box's process, a child of the program.
std::vector<pid_t> ChildrenOf(pid_t parent) {
    std::vector<pid_t> children;
    std::istringstream list(
        ReadText("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) + "/children"));
    for (pid_t pid = 0; list >> pid;) children.push_back(pid);
    return children;
}

// Gone, or ended and waiting only to be reaped by whoever adopted it.
bool ProcessEnded(pid_t pid) {
    const std::string stat = ReadText("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t close = stat.rfind(')');
    return stat.empty() || (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z');
}

bool AwaitEnded(pid_t pid, Clock::duration limit) {
    const auto until = Clock::now() + limit;
    while (!ProcessEnded(pid)) {
        if (Clock::now() >= until) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

class FatalErrorBox : public ::testing::Test {
protected:
    void SetUp() override {
        if (access(kXvfb, X_OK) != 0) GTEST_SKIP() << "no " << kXvfb << " (the xvfb package)";
        scratch_.Enter("display");
        // Small, so that a one-line scene error would be wider than the screen.
        ASSERT_TRUE(server_.Start(640, 480, scratch_.Path() / "xvfb.txt")) << ReadText(scratch_.Path() / "xvfb.txt");
    }
    void TearDown() override {
        server_.Stop(SIGKILL);
        scratch_.Leave();
    }

    // Starts the program in `folder` and waits for its box.
    std::optional<WindowSeen> OpenBox(Child& lumare, const fs::path& folder) {
        if (!lumare.Start({ShowProgram()}, ShowEnvironment(server_.Name(), "dummy"), folder, Log()))
            return std::nullopt;
        return server_.AwaitWindow("Fatal Error", 120s);
    }

    void ExpectOnScreenAndCentred(const WindowSeen& box) {
        EXPECT_GE(box.x, 0);
        EXPECT_GE(box.y, 0);
        EXPECT_LE(box.x + box.width, server_.Width());
        EXPECT_LE(box.y + box.height, server_.Height());
        EXPECT_NEAR(box.x + box.width / 2, server_.Width() / 2, 2) << "at x " << box.x << ", " << box.width << " wide";
    }

    fs::path Log() const { return scratch_.Path() / "lumare.txt"; }

    ScratchDirectory scratch_;
    XServer server_;
};

TEST_F(FatalErrorBox, ASceneErrorIsOnStandardErrorAndTheBoxIsOnTheScreen) {
    const fs::path show = fs::path(LUMARE_BUILD_DIR) / "show";
    ASSERT_TRUE(fs::exists(show / "data/tourta.3ds")) << "the build makes the show folder " << show;
    const fs::path folder = scratch_.Path() / "show";
    fs::create_directories(folder);
    fs::copy(show, folder, fs::copy_options::recursive);
    std::ofstream(folder / "data/tourta.3ds", std::ios::trunc).close();
    // A window that fits this small screen.
    std::string settings = ReadText(folder / "k3dinit.conf");
    const std::size_t at = settings.find("resolution = ");
    ASSERT_NE(at, std::string::npos) << settings;
    settings.replace(at, settings.find('\n', at) - at, "resolution = 640x480");
    std::ofstream(folder / "k3dinit.conf", std::ios::trunc) << settings;

    Child lumare;
    const std::optional<WindowSeen> box = OpenBox(lumare, folder);
    ASSERT_TRUE(box.has_value()) << ReadText(Log());
    // The box waits; everything it says is already on standard error.
    EXPECT_NE(
        ReadText(Log()).find("Fatal Error: Fatal error in HeartPart: \"the file holds a scene (an editor chunk)\" "
                             "failed (file data/tourta.3ds)\n"),
        std::string::npos)
        << ReadText(Log());
    // On one line that message is about 710 pixels wide in the box's font: the box fits only
    // with it wrapped.
    ExpectOnScreenAndCentred(*box);
    kill(lumare.pid(), SIGTERM);
    EXPECT_TRUE(lumare.Wait(2s).has_value());
}

// Each way a person or a session ends a program: the box goes with the program, at once.
TEST_F(FatalErrorBox, EndsWithTheProgramWhateverSignalEndsIt) {
    const fs::path folder = scratch_.Path() / "empty";  // no k3dinit.conf: the engine's box
    fs::create_directories(folder);
    for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGKILL}) {
        SCOPED_TRACE(strsignal(signal));
        Child lumare;
        const std::optional<WindowSeen> box = OpenBox(lumare, folder);
        ASSERT_TRUE(box.has_value()) << ReadText(Log());
        const std::string err = ReadText(Log());
        EXPECT_NE(err.find("Fatal Error: An error occured while initializing the 3D Engine\n"
                           "Reason: Could not open configuration file\n"),
                  std::string::npos)
            << err;
        EXPECT_NE(err.find("Fatal Error: k3dinit.conf"), std::string::npos) << err;
        ExpectOnScreenAndCentred(*box);
        const std::vector<pid_t> boxProcesses = ChildrenOf(lumare.pid());

        kill(lumare.pid(), signal);
        const std::optional<int> status = lumare.Wait(2s);
        ASSERT_TRUE(status.has_value()) << "the program outlived the signal by 2 s";
        EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == signal) << "status " << *status;
        EXPECT_TRUE(server_.AwaitWindow("Fatal Error", 2s, false).has_value()) << "the box stayed on the screen";
        for (pid_t pid : boxProcesses) EXPECT_TRUE(AwaitEnded(pid, 2s)) << "box process " << pid << " outlived it";
    }
}

}  // namespace

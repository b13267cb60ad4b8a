// lumare-capture when things go wrong, run as a user runs it: its own arguments, an encoder that
// is missing or misbehaves, a disk that fills up, and an interruption. Every failure is a
// message naming the file and the reason with a non-zero status, and leaves nothing partial
// under an asked-for name, no temporary file or folder, and no encoder running on.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "LumareVersion.h"
#include "tests/support/ScratchDirectory.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

const fs::path kShow = fs::path(LUMARE_BUILD_DIR) / "show";

std::string Text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> Listing(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

std::string Joined(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names) out += (out.empty() ? "" : " ") + n;
    return out;
}

// How a run ended: the exit status, or 128 + the signal that ended it.
int StatusOf(int wait) { return WIFEXITED(wait) ? WEXITSTATUS(wait) : 128 + WTERMSIG(wait); }

// Starts lumare-capture with `args`, its output in `log`, its temporary folder under `tmp`,
// `path` in front of PATH (or PATH replaced when `replacePath`), and `inChild` run in the new
// process before the program starts.
pid_t Launch(const std::vector<std::string>& args, const fs::path& log, const fs::path& tmp,
             const std::string& path = "", bool replacePath = false, const std::function<void()>& inChild = nullptr) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (entry.rfind("TMPDIR=", 0) == 0) continue;
        if (entry.rfind("PATH=", 0) == 0) {
            if (replacePath) continue;
            if (!path.empty()) {
                env.push_back("PATH=" + path + ":" + entry.substr(5));
                continue;
            }
        }
        env.push_back(entry);
    }
    if (replacePath) env.push_back("PATH=" + path);
    env.push_back("TMPDIR=" + tmp.string());
    std::vector<std::string> argv = {LUMARE_CAPTURE_EXE};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> a, e;
    for (std::string& s : argv) a.push_back(s.data());
    a.push_back(nullptr);
    for (std::string& s : env) e.push_back(s.data());
    e.push_back(nullptr);
    fs::remove(log);
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 1);
        dup2(fd, 2);
        if (inChild) inChild();
        execve(a[0], a.data(), e.data());
        _exit(127);
    }
    return pid;
}

int Wait(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    return StatusOf(status);
}

// Any process still running with `marker` (a path) in its command line.
std::vector<std::string> ProcessesMentioning(const std::string& marker) {
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::string cmdline = Text(entry.path() / "cmdline");
        std::replace(cmdline.begin(), cmdline.end(), '\0', ' ');
        if (cmdline.find(marker) != std::string::npos) found.push_back(name + ": " + cmdline);
    }
    return found;
}

class CaptureFailure : public ::testing::Test {
protected:
    void SetUp() override {
        scratch.Enter("capture-failure");
        entered = true;
        fs::create_directories("tmp");
        fs::create_directories("out");
    }
    void TearDown() override {
        if (entered) scratch.Leave();
    }
    bool ShowHasData() const {
        return fs::exists(kShow / "data/tourta.3ds") && fs::exists(kShow / "data/orvennia.3ds") &&
               fs::exists(kShow / "data/ZEP-MOON.XM");
    }
    fs::path Here() const { return fs::current_path(); }
    // The capture's own temporary folder is gone and no program it started runs on.
    void ExpectNothingLeft() {
        EXPECT_EQ(Joined(Listing("tmp")), "") << "temporary folders left behind";
        // Every program the capture starts is given a path in the output folder.
        EXPECT_EQ(Joined(ProcessesMentioning((Here() / "out").string())), "")
            << "a program the capture started runs on";
    }

    ScratchDirectory scratch;
    bool entered = false;
};

TEST_F(CaptureFailure, ArgumentsHelpAndVersion) {
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* says;  // on the first line
        bool oneLine;
    };
    const std::vector<Case> cases = {
        {{"--version"}, 0, "lumare-capture " LUMARE_VERSION, true},
        {{"--help"}, 0, "usage: lumare-capture", false},
        {{"--out", "out", "--frobnicate"}, 2, "lumare-capture: unknown option --frobnicate", true},
        {{"--out", "out", "--fps"}, 2, "lumare-capture: --fps needs a value", true},
        {{}, 2, "lumare-capture: nothing to write", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Joined(c.args));
        EXPECT_EQ(Wait(Launch(c.args, "run.log", "tmp")), c.status);
        const std::string log = Text("run.log");
        EXPECT_EQ(log.rfind(c.says, 0), 0u) << log;
        if (c.oneLine) {
            EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
        }
    }
    EXPECT_NE(Text("run.log").find("(lumare-capture --help lists the options)"), std::string::npos);
    EXPECT_EQ(Joined(Listing("out")), "") << "an argument was taken for a file to write";
    ExpectNothingLeft();
}

// ffmpeg stand-ins on PATH. The video is only put in place when ffmpeg ended well and its file
// holds every frame sent.
TEST_F(CaptureFailure, AnEncoderThatFailsOrWritesNothingIsAnError) {
    if (!ShowHasData()) GTEST_SKIP() << "the show's data is not generated in " << kShow;
    const bool probe = std::system("command -v ffprobe > /dev/null") == 0;
    struct Case {
        const char* label;
        const char* script;  // null: no ffmpeg on PATH at all; "": the real one
        int status;
        const char* says;
    };
    const Case cases[] = {
        {"the real ffmpeg", "", 0, "video: "},
        {"no ffmpeg", nullptr, 1, "ffmpeg is not installed"},
        {"ffmpeg failing at once", "exit 3", 1, "ffmpeg failed (status 3"},
        {"ffmpeg killed", "head -c 100000 > /dev/null; kill -KILL $$", 1, "ended by signal 9"},
        {"ffmpeg ending well at once", "exit 0", 1, "ffmpeg stopped reading the frames part way"},
        {"ffmpeg writing nothing", "cat > /dev/null; exit 0", 1, "ffmpeg ended well but wrote nothing"},
        {"ffmpeg writing no video", "cat > /dev/null; for a; do last=$a; done; echo junk > \"$last\"", 1,
         "not a video ffprobe can read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string says = c.says;
        if (says.find("ffprobe") != std::string::npos && !probe) continue;
        fs::remove_all("bin");
        fs::create_directories("bin");
        std::string path;
        bool replace = false;
        if (c.script == nullptr) {
            // Nothing but an empty folder: no ffmpeg anywhere.
            path = (Here() / "bin").string();
            replace = true;
        } else if (*c.script != '\0') {
            std::ofstream(fs::path("bin") / "ffmpeg") << "#!/bin/sh\n" << c.script << "\n";
            fs::permissions(fs::path("bin") / "ffmpeg", fs::perms::owner_all);
            path = (Here() / "bin").string();
        }
        const fs::path video = Here() / "out" / "v.mp4";
        const std::vector<std::string> args = {"--show", kShow.string(), "--size", "160x120", "--fps",
                                               "10",     "--to",         "1",      "--video", video.string()};
        EXPECT_EQ(Wait(Launch(args, "run.log", "tmp", path, replace)), c.status);
        const std::string log = Text("run.log");
        EXPECT_NE(log.find(c.says), std::string::npos) << log;
        if (c.status == 0) {
            EXPECT_EQ(Joined(Listing("out")), "v.mp4");
            EXPECT_GT(fs::file_size(video), 1000u);
        } else {
            EXPECT_NE(log.find(c.script == nullptr ? "ffmpeg" : video.string()), std::string::npos) << log;
            EXPECT_EQ(log.find("of the show in"), std::string::npos) << log;
            EXPECT_EQ(Joined(Listing("out")), "") << "a video or its temporary file stands in the folder";
        }
        fs::remove_all("out");
        fs::create_directories("out");
        ExpectNothingLeft();
    }
}

// The output folder on a small tmpfs of its own (a mount namespace of the run's own, where the
// machine allows it), else under a file size limit: either way a write fails part way.
TEST_F(CaptureFailure, AFullDiskLeavesNoPartialFile) {
    if (!ShowHasData()) GTEST_SKIP() << "the show's data is not generated in " << kShow;
    struct Case {
        const char* label;
        std::vector<std::string> args;  // "OUT" stands for the output folder
        const char* names;              // the file the message names
        bool reason;                    // the message gives the system's reason (ffmpeg and gnuplot
                                        // give theirs above it, or are ended by SIGXFSZ)
        const char* left;               // what the folder holds afterwards
    };
    const std::vector<Case> cases = {
        {"a still", {"--out", "OUT", "--from", "0", "--to", "0", "--stills", "0.5"}, "still-000.500.png", true, ""},
        {"the report's picture",
         {"--out", "OUT", "--to", "1"},
         "report.png",
         false,
         "frames.csv report.gp report.json"},
        {"the sound", {"--wav", "OUT/a.wav", "--to", "1"}, "a.wav", true, ""},
        {"the video", {"--video", "OUT/a.mp4", "--to", "3"}, "a.mp4", false, ""},
    };
    const fs::path out = Here() / "out";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::string> args = {"--show", kShow.string(), "--size", "320x240", "--fps", "30"};
        for (std::string a : c.args) {
            if (a.rfind("OUT", 0) == 0) a = out.string() + a.substr(3);
            args.push_back(a);
        }
        // In the run's own process: a private tmpfs of 32 KiB over the folder, listed after the
        // capture (the mount ends with the process), or a file size limit of 32 KiB.
        const pid_t runner = fork();
        if (runner == 0) {
            const bool tmpfs = unshare(CLONE_NEWNS) == 0 &&
                               mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                               mount("tmpfs", out.c_str(), "tmpfs", 0, "size=32k") == 0;
            std::ofstream("mode") << (tmpfs ? "tmpfs" : "limit");
            const pid_t capture = Launch(args, "run.log", "tmp", "", false, [tmpfs] {
                if (tmpfs) return;
                rlimit limit{32 * 1024, 32 * 1024};
                setrlimit(RLIMIT_FSIZE, &limit);
            });
            const int status = Wait(capture);
            std::ofstream("left") << Joined(Listing(out));
            _exit(status);
        }
        const int status = Wait(runner);
        const std::string mode = Text("mode"), log = Text("run.log");
        SCOPED_TRACE(mode);
        EXPECT_EQ(status, 1) << log;
        EXPECT_NE(log.find(c.names), std::string::npos) << log;
        if (c.reason) {
            const std::string why = c.names + std::string(": cannot write (") +
                                    (mode == "tmpfs" ? "No space left on device" : "File too large") + ")";
            EXPECT_NE(log.find(why), std::string::npos) << log;
        }
        EXPECT_EQ(Text("left"), c.left);
        fs::remove_all(out);
        fs::create_directories(out);
        ExpectNothingLeft();
    }
}

// Interrupted while the show starts or while frames are made: the run ends at once with
// 128 + the signal and says where it was; the video, its encoder and the temporary folder are
// gone, and what was already complete (the WAV) stays.
TEST_F(CaptureFailure, AnInterruptionEndsTheRunWithNothingHalfMade) {
    if (!ShowHasData()) GTEST_SKIP() << "the show's data is not generated in " << kShow;
    if (std::system("command -v ffmpeg > /dev/null") != 0) GTEST_SKIP() << "ffmpeg is not installed";
    struct Case {
        int signal;
        bool duringFrames;  // else while the show starts
        const char* says;
    };
    const Case cases[] = {
        {SIGTERM, true, "interrupted by SIGTERM at "},
        {SIGINT, true, "interrupted by SIGINT at "},
        {SIGHUP, false, "interrupted by SIGHUP while the show was starting"},
    };
    const fs::path out = Here() / "out";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        const std::vector<std::string> args = {
            "--show", kShow.string(),          "--size", "160x120", "--fps", "30", "--video", (out / "a.mp4").string(),
            "--wav",  (out / "a.wav").string()};
        const pid_t pid = Launch(args, "run.log", "tmp");
        // The encoder has started once its temporary file is there; frames are running once
        // the first progress line (10 s of the show) is out.
        const auto began = Clock::now();
        auto ready = [&] {
            if (!c.duringFrames) {
                const auto names = Listing(out);
                return std::any_of(names.begin(), names.end(),
                                   [](const std::string& n) { return n.rfind("a.mp4.", 0) == 0; });
            }
            return Text("run.log").find(" s of 112.0 s (frame ") != std::string::npos;
        };
        while (!ready() && Clock::now() - began < std::chrono::seconds(60)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(c.duringFrames ? 50 : 2));
        }
        ASSERT_TRUE(ready()) << Text("run.log");
        const auto sent = Clock::now();
        kill(pid, c.signal);
        const int status = Wait(pid);
        const double seconds = std::chrono::duration<double>(Clock::now() - sent).count();
        const std::string log = Text("run.log");
        EXPECT_EQ(status, 128 + c.signal) << log;
        EXPECT_LT(seconds, 2.0) << "the run took long to end";
        EXPECT_NE(log.find(c.says), std::string::npos) << log;
        EXPECT_EQ(log.find("of the show in"), std::string::npos) << log;
        EXPECT_EQ(Joined(Listing(out)), "a.wav");
        fs::remove_all(out);
        fs::create_directories(out);
        ExpectNothingLeft();
    }
}

}  // namespace

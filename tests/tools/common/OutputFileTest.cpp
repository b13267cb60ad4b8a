// Outputs are written whole under their final name, or not at all: a failed write, an exit in
// the middle and a signal in the middle all leave the folder as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <csignal>
#include <fstream>
#include <functional>
#include <string>

#include "tests/support/ScratchDirectory.h"
#include "tests/tools/common/Run.h"
#include "tools/common/OutputFile.h"

using lumare::output::OutputFile;
using lumare::output::WriteWholeFile;

namespace {

class OutputFileTest : public testing::Test {
protected:
    void SetUp() override { scratch_.Enter("output"); }
    void TearDown() override { scratch_.Leave(); }
    ScratchDirectory scratch_;
};

// Runs `body` in a child process; returns how it ended (exit status, or 128 + signal).
int InChild(const std::function<void()>& body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        body();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

TEST_F(OutputFileTest, ACompleteWriteReplacesTheFileWholeWithOrdinaryPermissions) {
    std::ofstream("song.xm") << "the old song, longer than the new one";
    const std::string bytes = "new";
    ASSERT_EQ(WriteWholeFile("song.xm", bytes.data(), bytes.size()), "");
    EXPECT_EQ(ReadText("song.xm"), "new");
    EXPECT_EQ(Joined(Listing(".")), "song.xm ");
    struct stat info {};
    ASSERT_EQ(::stat("song.xm", &info), 0);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(info.st_mode & 0777, 0666u & ~mask);
}

TEST_F(OutputFileTest, AFailedWriteSaysWhyAndLeavesNothing) {
    std::filesystem::create_directory("folder");
    const std::string bytes(64 * 1024, 'x');
    EXPECT_EQ(WriteWholeFile("folder", bytes.data(), bytes.size()), "it is a folder");
    EXPECT_EQ(WriteWholeFile("missing/file", bytes.data(), bytes.size()), "No such file or directory");
    EXPECT_EQ(WriteWholeFile("", bytes.data(), bytes.size()), "no file name");
    // A disk that fills up: the reason of the failed write, not a generic one.
    EXPECT_EQ(InChild([&] {
                  const rlimit limit{4096, 4096};
                  ::setrlimit(RLIMIT_FSIZE, &limit);
                  ::signal(SIGXFSZ, SIG_IGN);
                  ::_exit(WriteWholeFile("big", bytes.data(), bytes.size()) == "File too large" ? 0 : 1);
              }),
              0);
    EXPECT_EQ(Joined(Listing(".")), "folder ");
}

TEST_F(OutputFileTest, AnExitOrASignalInTheMiddleLeavesNothing) {
    std::ofstream("kept.png") << "the previous picture";
    const struct {
        const char* label;
        std::function<void()> end;
        int ended;
    } ways[] = {
        {"exit", [] { std::exit(3); }, 3},
        {"SIGTERM", [] { std::raise(SIGTERM); }, 128 + SIGTERM},
        {"SIGINT", [] { std::raise(SIGINT); }, 128 + SIGINT},
        {"SIGHUP", [] { std::raise(SIGHUP); }, 128 + SIGHUP},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.label);
        EXPECT_EQ(InChild([&] {
                      OutputFile out("kept.png");
                      std::fputs("half a pict", out.Stream());
                      std::fflush(out.Stream());
                      way.end();
                  }),
                  way.ended);
        EXPECT_EQ(Joined(Listing(".")), "kept.png ");
        EXPECT_EQ(ReadText("kept.png"), "the previous picture");
    }
}

}  // namespace

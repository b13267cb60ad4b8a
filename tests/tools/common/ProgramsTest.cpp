// Each program of ours, run as a user would run it with a command line it cannot follow: --help
// and --version answer on standard output with status 0; an unknown option, a missing or extra
// operand and an operand that cannot be used are one message and a status; and none of them
// leaves anything behind in the folder it was run in (no output named after an option, no
// half-written file under a temporary name).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "LumareVersion.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/tools/common/Run.h"

namespace {

// name -> path, from the build.
std::map<std::string, std::string> BuiltPrograms() {
    std::map<std::string, std::string> programs;
    std::string list = LUMARE_PROGRAMS;
    std::size_t start = 0;
    while (start < list.size()) {
        std::size_t end = list.find(',', start);
        if (end == std::string::npos) end = list.size();
        const std::string item = list.substr(start, end - start);
        const std::size_t equals = item.find('=');
        programs[item.substr(0, equals)] = item.substr(equals + 1);
        start = end + 1;
    }
    return programs;
}

const std::string kShowData = std::string(LUMARE_BUILD_DIR) + "/show/data/";

class Programs : public testing::Test {
protected:
    void SetUp() override {
        scratch_.Enter("programs");
        // What a bad operand may meet in the working folder: a folder and a plain file.
        std::filesystem::create_directory("folder");
        std::ofstream("file.txt") << "not a folder\n";
        before_ = Listing(".");
    }
    void TearDown() override { scratch_.Leave(); }

    // The working folder holds what it held before the program ran, and nothing more.
    void ExpectNothingWritten() { EXPECT_EQ(Joined(Listing(".")), Joined(before_)); }

    ScratchDirectory scratch_;
    std::set<std::string> before_;
};

TEST_F(Programs, HelpVersionAndAnUnknownOptionOnEveryProgram) {
    const std::map<std::string, std::string> programs = BuiltPrograms();
    ASSERT_GE(programs.size(), 5u);
    for (const auto& [name, path] : programs) {
        SCOPED_TRACE(name);
        const Ran help = RunProgram(path, {"--help"});
        EXPECT_EQ(help.status, 0) << help.err;
        EXPECT_NE(help.out.find("usage: "), std::string::npos) << help.out;
        EXPECT_EQ(help.err, "");

        const Ran version = RunProgram(path, {"--version"});
        EXPECT_EQ(version.status, 0) << version.err;
        EXPECT_EQ(version.out, name + " " + LUMARE_VERSION + "\n");

        for (const std::vector<std::string>& args :
             std::vector<std::vector<std::string>>{{"--no-such-option"}, {"--no-such-option", "--help"}, {"-q"}}) {
            SCOPED_TRACE(args.front());
            const Ran refused = RunProgram(path, args);
            EXPECT_EQ(refused.status, 2) << refused.err;
            EXPECT_EQ(std::count(refused.err.begin(), refused.err.end(), '\n'), 1) << refused.err;
            EXPECT_NE(refused.err.find(name + ": "), std::string::npos) << refused.err;
            EXPECT_NE(refused.err.find(args.front()), std::string::npos) << refused.err;
        }
        ExpectNothingWritten();
    }
}

// The scripts a user runs by hand answer the same way, and never take an option for a folder.
TEST_F(Programs, ScriptsAnswerHelpAndRefuseUnknownOptions) {
    for (const char* script : {"music-spectrogram.sh", "fuzz.sh", "long-run.sh", "fetch-debian-source.sh", "web.sh"}) {
        SCOPED_TRACE(script);
        const std::string path = std::string(LUMARE_SOURCE_DIR) + "/scripts/" + script;
        const Ran help = RunProgram(path, {"--help"});
        EXPECT_EQ(help.status, 0) << help.err;
        EXPECT_EQ(help.out.rfind("usage: scripts/" + std::string(script), 0), 0u) << help.out;
        for (const std::vector<std::string>& args :
             std::vector<std::vector<std::string>>{{"--no-such-option"}, {"-q"}}) {
            const Ran refused = RunProgram(path, args);
            EXPECT_EQ(refused.status, 2) << refused.err;
            EXPECT_NE(refused.err.find(args.front()), std::string::npos) << refused.err;
        }
        ExpectNothingWritten();
    }
}

// Operands and values the programs cannot use. Each row: the program, its arguments, the status,
// what standard error must say.
TEST_F(Programs, BadOperandsAndValuesAreAMessageAndAStatus) {
    const std::map<std::string, std::string> programs = BuiltPrograms();
    const std::string music = kShowData + "ZEP-MOON.XM", day = kShowData + "tourta.3ds";
    const struct {
        std::string program;
        std::vector<std::string> args;
        int status;
        std::string says;
    } rows[] = {
        {"mkdata", {}, 2, "mkdata: no FOLDER given"},
        {"mkdata", {"one", "two"}, 2, "unexpected operand \"two\""},
        {"mkdata", {"file.txt"}, 1, "cannot create file.txt"},
        {"mkmusic", {}, 2, "mkmusic: no OUTPUT.XM given"},
        {"mkmusic", {"folder"}, 1, "cannot write folder: it is a folder"},
        {"mkmusic", {"missing/out.xm"}, 1, "cannot write missing/out.xm: No such file or directory"},
        {"listenmusic", {"--wav"}, 2, "--wav needs a value"},
        {"listenmusic", {"--wav", "--curve", "c.csv", music}, 2, "--wav needs a value"},
        {"listenmusic", {"--wav", "/nonexistent/x.wav", music}, 1, "cannot write /nonexistent/x.wav"},
        {"listenmusic", {"--curve", "/nonexistent/x.csv", music}, 1, "cannot write /nonexistent/x.csv"},
        {"listenmusic", {"--curve", "folder", music}, 1, "cannot write folder: it is a folder"},
        {"listenmusic", {"missing.xm"}, 1, "missing.xm"},
        {"inspect3ds",
         {"--check", "heart", "--data", "/nonexistent", day},
         2,
         "data folder /nonexistent: no such folder"},
        {"inspect3ds", {"--data", "file.txt", day}, 2, "data folder file.txt: not a folder"},
        {"inspect3ds", {"--check", "nothing", day}, 2, "unknown effect \"nothing\""},
        {"inspect3ds", {"missing.3ds"}, 2, "missing.3ds"},
        {"inspect3ds", {day, day}, 2, "unexpected operand"},
        {"view3ds", {"--data", "/nonexistent", day}, 2, "data folder /nonexistent: no such folder"},
        {"view3ds", {"--size", "0x0", day}, 2, "--size takes WIDTHxHEIGHT"},
        {"view3ds", {"--out", "folder", "--size", "8x6", day}, 2, "folder: cannot create the file: it is a folder"},
        {"view3ds", {"--json", day}, 2, "unknown option --json"},
        {"view3ds", {}, 2, "no FILE given"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.program + " " + testing::PrintToString(row.args));
        ASSERT_EQ(programs.count(row.program), 1u);
        const Ran ran = RunProgram(programs.at(row.program), row.args);
        EXPECT_EQ(ran.status, row.status) << ran.err;
        EXPECT_NE(ran.err.find(row.says), std::string::npos) << ran.err;
        ExpectNothingWritten();
    }
}

// A disk that fills up mid-write: the message names the file and why, and neither the file nor
// its temporary stand-in is left.
TEST_F(Programs, AFullDiskIsAMessageAndLeavesNoFile) {
    const std::map<std::string, std::string> programs = BuiltPrograms();
    const struct {
        std::string program;
        std::vector<std::string> args;
        std::string says;
    } rows[] = {
        {"mkmusic", {"out.xm"}, "mkmusic: cannot write out.xm: File too large"},
        {"listenmusic",
         {"--wav", "out.wav", kShowData + "ZEP-MOON.XM"},
         "listenmusic: cannot write out.wav: File too large"},
        {"mkdata", {"folder"}, "mkdata: cannot write folder/tourta.3ds: File too large"},
        {"view3ds",
         {"--out", "out.png", "--size", "640x480", "--orbit", "30", kShowData + "tourta.3ds"},
         "view3ds: out.png: File too large"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.program);
        const Ran ran = RunProgram(programs.at(row.program), row.args, 16 * 1024);
        EXPECT_EQ(ran.signal, 0) << ran.err;
        EXPECT_EQ(ran.status, row.program == "view3ds" ? 2 : 1) << ran.err;
        EXPECT_NE(ran.err.find(row.says), std::string::npos) << ran.err;
        ExpectNothingWritten();
    }
}

}  // namespace

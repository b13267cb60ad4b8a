// How the shared command line reads what it is given; the programs' own answers are in
// ProgramsTest.cpp.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tools/common/CommandLine.h"

namespace {

// Builds the command line as main would get it: the program name goes in front, so a row lists
// just the words after it. The array has no closing null pointer, so the count is its only bound,
// and its pointers borrow from `words`.
lumare::cli::Arguments Read(const std::vector<std::string>& words) {
    std::vector<const char*> argv{"listenmusic"};
    for (const std::string& w : words) argv.push_back(w.c_str());
    return lumare::cli::Arguments({"listenmusic",
                                   "usage: listenmusic MODULE\n",
                                   {{"--wav", true}, {"--curve", true}, {"--quiet", false}},
                                   {"MODULE"}},
                                  static_cast<int>(argv.size()), argv.data());
}

TEST(CommandLine, ReadsOptionsValuesAndOperands) {
    // An absent --wav is nullopt while "--wav=" is a present, empty value. Given twice, the last
    // value wins: a.wav then b.wav reads as b.wav. After "--", even --help is an operand.
    const struct {
        std::vector<std::string> words;
        std::optional<std::string> wav;
        bool quiet;
        std::string operand;
    } rows[] = {
        {{"song.xm"}, std::nullopt, false, "song.xm"},
        {{"--wav", "out.wav", "song.xm"}, "out.wav", false, "song.xm"},
        {{"song.xm", "--wav=out.wav", "--quiet"}, "out.wav", true, "song.xm"},
        {{"--wav", "a.wav", "--wav", "b.wav", "song.xm"}, "b.wav", false, "song.xm"},
        {{"--wav", "-", "song.xm"}, "-", false, "song.xm"},
        {{"--wav=", "song.xm"}, "", false, "song.xm"},
        {{"--", "--help"}, std::nullopt, false, "--help"},
        {{"-"}, std::nullopt, false, "-"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::PrintToString(row.words));
        const lumare::cli::Arguments args = Read(row.words);
        // An accepted line leaves Exit() empty; a refused one stops the test here, before its
        // values are compared.
        ASSERT_FALSE(args.Exit());
        EXPECT_EQ(args.Value("--wav"), row.wav);
        EXPECT_EQ(args.Has("--quiet"), row.quiet);
        // Comparing the whole list also catches an option's value, such as out.wav, left among the
        // operands.
        EXPECT_EQ(args.Operands(), std::vector<std::string>{row.operand});
    }
}

TEST(CommandLine, RefusesWhatItCannotFollow) {
    const struct {
        std::vector<std::string> words;
        const char* says;
    } rows[] = {
        {{}, "listenmusic: no MODULE given; see listenmusic --help\n"},
        {{"a.xm", "b.xm"}, "listenmusic: unexpected operand \"b.xm\": it takes one MODULE; see listenmusic --help\n"},
        {{"--frob", "a.xm"}, "listenmusic: unknown option --frob; see listenmusic --help\n"},
        {{"--frob=1", "a.xm"}, "listenmusic: unknown option --frob; see listenmusic --help\n"},
        {{"-w", "a.xm"}, "listenmusic: unknown option -w; see listenmusic --help\n"},
        {{"a.xm", "--wav"}, "listenmusic: --wav needs a value; see listenmusic --help\n"},
        // A forgotten value must not make the next option the name of an output.
        {{"--wav", "--curve", "c.csv", "a.xm"}, "listenmusic: --wav needs a value; see listenmusic --help\n"},
        {{"--quiet=yes", "a.xm"}, "listenmusic: --quiet takes no value; see listenmusic --help\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::PrintToString(row.words));
        // Capture has to start before Read, because the message is printed while the arguments are
        // constructed.
        testing::internal::CaptureStderr();
        const lumare::cli::Arguments args = Read(row.words);
        // Taking the text also ends the capture, which must happen before the next row starts its
        // own. The match is exact, so a second line would fail.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), row.says);
        // The refusal is handed back as a status and does not end the process, so the remaining
        // rows still run.
        EXPECT_EQ(args.Exit(), lumare::cli::kUsageStatus);
    }
}

}  // namespace

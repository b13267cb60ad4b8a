// The message box's line breaking: the box is as wide as its longest line, so a line must
// never outgrow the screen, and what matters most in a message (the reason, the file at its
// end) must not be cut away.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "platform/win32/MessageBoxText.h"

namespace {

TEST(MessageBoxText, BreaksBetweenWordsKeepsLineBreaksAndSplitsLongPathsAtFolders) {
    const struct {
        const char* text;
        std::size_t columns;
        const char* wrapped;
    } cases[] = {
        {"", 10, ""},
        {"short", 10, "short"},
        {"exactly 10", 10, "exactly 10"},
        {"one two three four", 9, "one two\nthree\nfour"},
        // The text's own breaks stay, and each of its lines is broken on its own.
        {"An error occured\nReason: none at all", 12, "An error\noccured\nReason: none\nat all"},
        {"a\n\nb", 10, "a\n\nb"},
        // Runs of spaces are where lines may break; they are not kept.
        {"a   b", 10, "a b"},
        // A path longer than a line breaks after a '/', so each folder stays whole.
        {"(file data/scenes/tourta.3ds)", 12, "(file\ndata/scenes/\ntourta.3ds)"},
        // Without a '/', a word longer than a line is cut at the width.
        {"abcdefghijklmnop", 5, "abcde\nfghij\nklmno\np"},
        // Never inside a UTF-8 sequence: the two-byte 'é' moves to the next line whole.
        {"abcd\xC3\xA9z", 5, "abcd\n\xC3\xA9z"},
        // Zero columns: no breaking at all.
        {"one two", 0, "one two"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WrapBoxText(c.text, c.columns), c.wrapped) << '"' << c.text << "\" in " << c.columns;
    }
}

TEST(MessageBoxText, NoLineOfARealMessageOutgrowsTheWidthAndNothingIsLost) {
    const std::string message =
        "Fatal error in HeartPart: \"the scene has every item the effect needs\" failed: it lacks a camera, "
        "object \"Heart\", path \"CTarg2\", path \"CPath2\" (file /home/someone/shows/a-rather-long-folder-name/"
        "data/tourta.3ds)";
    const std::string wrapped = WrapBoxText(message, 40);
    std::istringstream lines(wrapped);
    std::string joined;
    for (std::string line; std::getline(lines, line);) {
        EXPECT_LE(line.size(), 40u) << line;
        joined += line;
    }
    std::string expected = message;
    std::erase(expected, ' ');
    std::erase(joined, ' ');
    EXPECT_EQ(joined, expected);
    // The file name, last in the message, stays whole.
    EXPECT_NE(wrapped.find("\ntourta.3ds)"), std::string::npos) << wrapped;
}

}  // namespace

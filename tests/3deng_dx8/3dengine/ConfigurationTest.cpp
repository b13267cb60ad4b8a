/*
 * Pins down how ReadConfiguration turns the text of a settings file into an EngineSettings record,
 * which files it refuses, and what it notes about lines that set nothing. The tables of texts go
 * through ConfigFile to disk and are read back, and the whole record is compared, so a field that
 * changes by accident fails too. Expected records are the defaults with a few fields altered by
 * With. The notes tests pass a ConfigurationNotes object along and search the text that
 * DescribeConfigurationNotes makes of it. GetValue and ParseInteger are also called directly for
 * the rules on a single value.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "3deng_dx8/3dengine/EngineException.h"
#include "3deng_dx8/3dengine/EngineSettings.h"
#include "tests/support/ScratchFolder.h"

namespace {

// Owns one temporary settings file, written by the constructor and deleted by the destructor, so
// the file can be read only while the object lives. Do not copy it: the copy would hold the same
// path, and the first of the two to go would delete the file under the other.
class ConfigFile {
public:
    explicit ConfigFile(const std::string& text) {
        // Made on first use and shared by later objects; the counter in the file name keeps two
        // files that are alive at once apart.
        static const ScratchFolder scratch("config");
        path = scratch.Path() / ("k3dinit-" + std::to_string(counter++) + ".conf");
        // Binary mode writes the bytes as given, which matters for the cases that turn on \r\n or
        // a lone \r.
        std::ofstream out(path, std::ios::binary);
        out << text;
    }
    ~ConfigFile() { std::filesystem::remove(path); }
    // Creates the named file empty, or empties one that exists, and hands the name back so that
    // the call can stand as an argument.
    static std::string Touch(const std::string& name) {
        // The braces make this a temporary that opens and closes the file at once. With
        // parentheses the line would declare a variable called name instead.
        std::ofstream{name};
        return name;
    }
    std::string Name() const { return path.string(); }

private:
    static inline int counter = 0;
    std::filesystem::path path;
};

// The record is complete before file is destroyed, so nothing is left on disk once the call
// returns.
EngineSettings Read(const std::string& text) {
    ConfigFile file(text);
    return ReadConfiguration(file.Name());
}

}  // namespace

// GoogleTest finds this by argument-dependent lookup and uses it to print both records when
// EXPECT_EQ fails. It has to stay in the namespace of EngineSettings: inside the unnamed namespace
// the lookup would pass it by.
void PrintTo(const EngineSettings& s, std::ostream* os) {
    *os << "{" << s.width << "x" << s.height << " bpp " << s.bpp << " refresh " << s.refresh << " alpha " << s.alpha
        << " z " << s.zbufferdepth << " device " << s.device << " tnl " << s.tnl << " fullscreen " << s.fullscreen
        << " aa " << s.antialiasing << "/" << s.antialiasingBest << " vsync " << s.vsync << " flipchain " << s.flipchain
        << " dontcare 0x" << std::hex << s.dontcareabout << std::dec << "}";
}

namespace {

// Starts from a default record and lets change alter it, so an expected value names only the
// fields that the text is meant to set.
template <typename F>
EngineSettings With(F change) {
    EngineSettings s;
    change(s);
    return s;
}

// Each text is read from a fresh default record. Where EngineSettings{} is expected, the line must
// have left no trace, as with "fullscreen = True", whose value is compared with its case.
TEST(ReadConfiguration, FileTextsGiveTheseRecords) {
    const struct {
        const char* label;
        std::string text;
        EngineSettings expected;
    } cases[] = {
        {"empty file", "", EngineSettings{}},
        {"full canonical file",
         "; Lumare\r\n"
         "fullscreen = true\r\n"
         "resolution = 800x600\r\n"
         "bpp = 32\r\n"
         "zbufferdepth = 24\r\n"
         "device = hal\r\n"
         "tnl = true\r\n"
         "refresh = 60\r\n"
         "antialiasing = speed\r\n"
         "flipchain = triplebuffering\r\n"
         "vsync = true\r\n"
         "dontcareabout = bpp, refresh, aamode\r\n",
         With([](EngineSettings& s) {
             s.fullscreen = true;
             s.width = 800;
             s.height = 600;
             s.bpp = 32;
             s.zbufferdepth = 24;
             // "hal" gives 1 and "ref" gives 2, the numbers Direct3D uses for these device types.
             // "REF" in a later case gives 1, so an unmatched word does not leave the field unset.
             s.device = 1;
             s.tnl = true;
             s.refresh = 60;
             // "speed" switches antialiasing on and leaves antialiasingBest alone; "quality" sets
             // both. "none" clears only the first, so a best flag set by an earlier line survives.
             s.antialiasing = true;
             // "triplebuffering" gives 2, while another word such as "double" gives 1.
             s.flipchain = 2;
             s.vsync = true;
             // One bit per word: bpp is 0x01, refresh 0x02 and aamode 0x40, together 0x43. A word
             // must match exactly, so in "bpp ,refresh" the blank belongs to the first word and
             // only 0x02 is set.
             s.dontcareabout = 0x43;
         })},
        {"resolution without x", "resolution = 1024\n", With([](EngineSettings& s) { s.width = s.height = 1024; })},
        {"capital X is no separator", "resolution = 800X600\n",
         With([](EngineSettings& s) { s.width = s.height = 800; })},
        {"True is not true", "fullscreen = True\n", EngineSettings{}},
        {"trailing blank belongs to the value", "fullscreen = true \n", EngineSettings{}},
        {"character after = is passed over", "fullscreen =true\n", EngineSettings{}},
        {"extra spaces after = are skipped", "fullscreen =   true\n",
         With([](EngineSettings& s) { s.fullscreen = true; })},
        {"key not followed by a space", "fullscreen= true\n", EngineSettings{}},
        {"bare key without a space", "vsync\n", EngineSettings{}},
        {"no equals sign reads from the second character", "bpp 32\n", EngineSettings{}},
        {"value empty after equals", "bpp =\n", EngineSettings{}},
        {"space-indented line is skipped", " fullscreen = true\n", EngineSettings{}},
        {"tab-indented line is an unknown key", "\tfullscreen = true\n", EngineSettings{}},
        {"keys keep their case", "Fullscreen = true\nBPP = 16\n", EngineSettings{}},
        {"device ref", "device = ref\n", With([](EngineSettings& s) { s.device = 2; })},
        {"device REF", "device = REF\n", With([](EngineSettings& s) { s.device = 1; })},
        {"tnl no is still on", "tnl = no\n", With([](EngineSettings& s) { s.tnl = true; })},
        {"tnl false", "tnl = true\ntnl = false\n", EngineSettings{}},
        {"antialiasing quality", "antialiasing = quality\n",
         With([](EngineSettings& s) { s.antialiasing = s.antialiasingBest = true; })},
        {"antialiasing low", "antialiasing = low\n", With([](EngineSettings& s) { s.antialiasing = true; })},
        {"antialiasing none keeps best", "antialiasing = quality\nantialiasing = none\n",
         With([](EngineSettings& s) { s.antialiasingBest = true; })},
        {"flipchain other word", "flipchain = double\n", With([](EngineSettings& s) { s.flipchain = 1; })},
        {"dontcare bare comma", "dontcareabout = bpp,refresh\n",
         With([](EngineSettings& s) { s.dontcareabout = 0x03; })},
        {"dontcare blank before comma", "dontcareabout = bpp ,refresh\n",
         With([](EngineSettings& s) { s.dontcareabout = 0x02; })},
        {"dontcare empty list", "dontcareabout = \n", EngineSettings{}},
        {"dontcare trailing comma", "dontcareabout = bpp,\n", With([](EngineSettings& s) { s.dontcareabout = 0x01; })},
        {"dontcare every word", "dontcareabout = bpp, refresh, alpha, zbufferdepth, tnl, flipchain, aamode, vsync\n",
         With([](EngineSettings& s) { s.dontcareabout = 0xFF; })},
        {"second dontcare line replaces the first", "dontcareabout = bpp, refresh\ndontcareabout = tnl\n",
         With([](EngineSettings& s) { s.dontcareabout = 0x10; })},
        {"last line without line feed", "bpp = 16\nvsync = true", With([](EngineSettings& s) {
             // The end of the text closes a line just as a line feed does, so the vsync line
             // counts too.
             s.bpp = 16;
             s.vsync = true;
         })},
        {"later line overwrites", "bpp = 16\nbpp = 32\n", With([](EngineSettings& s) { s.bpp = 32; })},
        {"negative and malformed numbers", "bpp = -16\nrefresh = 75Hz\nzbufferdepth = abc\n",
         With([](EngineSettings& s) {
             // The minus sign is taken, and no range is applied at this stage.
             s.bpp = -16;
             // Digits are read up to the first other character, so "75Hz" gives 75.
             s.refresh = 75;
         })},
        {"huge number wraps", "refresh = 4294967297\n", With([](EngineSettings& s) { s.refresh = 1; })},
        {"blank inside resolution", "resolution = 640 x 480\n", With([](EngineSettings& s) {
             // The value splits at the x into "640 " and " 480". The first number stops at its
             // blank and the second skips the one before it.
             s.width = 640;
             s.height = 480;
         })},
        {"lone carriage return stays in the value", "vsync = true\r\r\n", EngineSettings{}},
        {"comment and carriage-return lines", ";bpp = 16\n\r\nbpp = 8\n", With([](EngineSettings& s) { s.bpp = 8; })},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, and the trace adds the label of the case to
    // the failure.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(Read(c.text), c.expected);
    }
}

TEST(ReadConfiguration, ValueRules) {
    // Blanks at the end stay in the value, which is why "fullscreen = true " does not match
    // "true".
    EXPECT_EQ(GetValue("key = value with blanks  "), "value with blanks  ");
    // The character after the equals sign is dropped whatever it is, here the x.
    EXPECT_EQ(GetValue("key =xvalue"), "value");
    // Without an equals sign the value starts at the second character of the line.
    EXPECT_EQ(GetValue("bpp 32"), "pp 32");
    EXPECT_EQ(GetValue("key ="), "");
    // The first equals sign ends the key; later ones are part of the value.
    EXPECT_EQ(GetValue("key = a = b"), "a = b");
    // Leading blanks and tabs and one sign are accepted before the digits.
    EXPECT_EQ(ParseInteger(" \t+42x"), 42);
    EXPECT_EQ(ParseInteger("-"), 0);
    EXPECT_EQ(ParseInteger(""), 0);
    // The result wraps to 32 bits instead of being clamped: 2147483648 is 2^31 and becomes the
    // lowest value. In the table above 4294967297, which is 2^32 + 1, becomes 1 in the same way.
    EXPECT_EQ(ParseInteger("2147483648"), INT32_MIN);
}

TEST(ReadConfiguration, MissingFileRaisesWithTheFileNamed) {
    try {
        ReadConfiguration("no-such-dir/k3dinit.conf");
        FAIL() << "no exception";
    } catch (const EngineException& e) {
        EXPECT_EQ(e.Message(),
                  "An error occured while initializing the 3D Engine\nReason: Could not open configuration file");
        // A reference cast throws std::bad_cast on a mismatch, so the test also fails if the
        // exception is not an EngineInitException.
        const auto& init = dynamic_cast<const EngineInitException&>(e);
        EXPECT_EQ(init.Reason(), "Could not open configuration file");
        // The path is looked for in Detail alone; the message for the user keeps its fixed
        // wording.
        EXPECT_NE(init.Detail().find("no-such-dir/k3dinit.conf"), std::string::npos);
    }
}

// Opening a pipe without a writer would block and /dev/zero has no end, so a reader that did not
// look at the file type first would hang here instead of failing.
TEST(ReadConfiguration, FilesThatAreNotSmallRegularFilesRaiseAtOnce) {
    const ScratchFolder scratch("config");
    const std::string huge = scratch.Path() / "huge.conf";
    // Touch has to come first, as resize_file works only on a file that exists. 1ull << 30 is the
    // 1073741824 bytes expected in the detail below.
    std::filesystem::resize_file(ConfigFile::Touch(huge), 1ull << 30);  // sparse: costs no disk
    const std::string pipe = huge + ".fifo";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const struct {
        std::string file;
        const char* detail;
    } cases[] = {
        {std::filesystem::temp_directory_path().string(), "is a directory, not a regular file"},
        {"/dev/zero", "/dev/zero: is a character device, not a regular file"},
        {pipe, "is a named pipe (FIFO), not a regular file"},
        {huge, "is too large (1073741824 bytes, over the limit of 64 KiB)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        try {
            ReadConfiguration(c.file);
            // ADD_FAILURE does not leave the function, so the remaining files are still tried.
            ADD_FAILURE() << "no exception";
        } catch (const EngineInitException& e) {
            EXPECT_EQ(e.Reason(), "Could not open configuration file");
            EXPECT_NE(e.Detail().find(c.file), std::string::npos) << e.Detail();
            EXPECT_NE(e.Detail().find(c.detail), std::string::npos) << e.Detail();
        }
    }
}

// Lines that look like settings and set nothing, or set something other than they seem, are
// noted with their numbers; the settings read stay exactly as the format gives them.
TEST(ReadConfiguration, NotesLinesNotTakenAsWritten) {
    const struct {
        const char* label;
        std::string text;
        std::vector<std::string> notes;  // line number and a part of what is said, in order
    } cases[] = {
        {"canonical lines say nothing",
         "; comment\n\nresolution = 800x600\r\nbpp = 32\ndontcareabout = bpp, refresh\nvsync = true",
         {}},
        {"no space before =",
         "resolution=800x600\n",
         {"line 1 \"resolution=800x600\" sets nothing: there is no space"}},
        {"tab after the key", "bpp = 16\nbpp\t= 32\n", {"line 2 \"bpp\\t= 32\" sets nothing: a tab follows the key"}},
        {"tab-indented",
         "\tfullscreen = true\n",
         {"line 1 \"\\tfullscreen = true\" sets nothing: it starts with a tab"}},
        {"space-indented", " fullscreen = true\n", {"line 1 \" fullscreen = true\" sets nothing: a line that starts"}},
        {"capitalised key", "Resolution = 800x600\n", {"sets nothing: keys are lower case (\"resolution\")"}},
        {"unknown key",
         "windowed = true\nscreen 800x600\n",
         {"line 1 \"windowed = true\" sets nothing: \"windowed\" is not a key",
          "line 2 \"screen 800x600\" sets nothing: \"screen\" is not a key"}},
        {"bare key", "vsync", {"line 1 \"vsync\" sets nothing: a key word must be followed by a space"}},
        {"no equals sign", "bpp 32\n", {"line 1 \"bpp 32\" has its value read as \"pp 32\""}},
        {"value right after =",
         "resolution =800x600\n",
         {"line 1 \"resolution =800x600\" has its value read as \"00x600\": the character right after"}},
        {"prose and other formats are no settings",
         "This is not a setting at all.\n\x89PNG\r\n\x1a\n\x00\x00IHDR\n",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ConfigFile file(c.text);
        ConfigurationNotes notes;
        // Asking for notes must not change the reading, so the same file is read with and without
        // them.
        EXPECT_EQ(ReadConfiguration(file.Name(), &notes), ReadConfiguration(file.Name()));
        const std::string said = DescribeConfigurationNotes("k3dinit.conf", notes);
        ASSERT_EQ(notes.lines.size(), c.notes.size()) << said;
        // Each search starts where the last note was found, which checks the order as well. After
        // a miss the position is npos and the later notes of that case fail too.
        std::size_t at = 0;
        for (const std::string& note : c.notes) {
            at = said.find(note, at);
            EXPECT_NE(at, std::string::npos) << note << "\n" << said;
        }
    }
}

TEST(ReadConfiguration, TheShippedConfigurationHasNothingToNote) {
    ConfigurationNotes notes;
    // The path is joined to the macro at compile time, so the test reads the file in the source
    // tree whatever the working directory is.
    ReadConfiguration(LUMARE_SOURCE_DIR "/app/k3dinit.conf", &notes);
    EXPECT_EQ(DescribeConfigurationNotes("k3dinit.conf", notes), "");
}

TEST(ReadConfiguration, NotesAreBoundedAndNumbersTooLargeAreKeptAsWritten) {
    std::string text;
    for (int i = 0; i < 20; ++i) text += "resolution=800x600\n";
    // 4294967296 is 2^32 and wraps to 0; -3000000000 + 2^32 gives 1294967296. Only bpp fits in 32
    // bits, so its note stays empty.
    text += "resolution = 4294967296x-3000000000\nbpp = 32\nrefresh = 99999999999\n";
    ConfigFile file(text);
    ConfigurationNotes notes;
    const EngineSettings settings = ReadConfiguration(file.Name(), &notes);
    EXPECT_EQ(notes.lines.size(), ConfigurationNotes::kMaxLines);
    // Lines past the limit are counted, not stored: 20 bad lines less the 12 named below leaves 8
    // kept.
    EXPECT_EQ(notes.moreLines, 20 - ConfigurationNotes::kMaxLines);
    EXPECT_NE(DescribeConfigurationNotes("k3dinit.conf", notes).find("k3dinit.conf: 12 more lines like these"),
              std::string::npos);
    // The reading wraps as the format says; the notes keep what was written.
    EXPECT_EQ(settings.width, 0);
    EXPECT_EQ(settings.height, 1294967296);
    EXPECT_EQ(notes.widthText, "4294967296");
    EXPECT_EQ(notes.heightText, "-3000000000");
    EXPECT_EQ(notes.bppText, "");
    EXPECT_EQ(notes.refreshText, "99999999999");
    // A later line that fits replaces what an earlier one noted.
    ConfigFile fixed(text + "resolution = 800x600\n");
    // The notes object from the first reading is used again, so the texts it holds for width and
    // height have to be cleared, not merely left unset.
    ReadConfiguration(fixed.Name(), &notes);
    EXPECT_EQ(notes.widthText, "");
    EXPECT_EQ(notes.heightText, "");
}

}  // namespace

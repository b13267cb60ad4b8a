/*
 * Pins down how configuration text turns into EngineSettings, odd input included. Most cases sit
 * in one table: each text is written to a temporary file, read back through ReadConfiguration and
 * compared with a record that starts from the defaults. The remaining tests call the value helpers
 * directly and check the exceptions raised for a path that cannot be read.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "3deng_dx8/3dengine/EngineException.h"
#include "3deng_dx8/3dengine/EngineSettings.h"

namespace {

// A temporary file that lives as long as the object, so a test leaves nothing behind even when
// reading throws.
class ConfigFile {
public:
    explicit ConfigFile(const std::string& text) {
        // The process id separates test processes running side by side, and the counter separates
        // files within one process.
        path = std::filesystem::temp_directory_path() /
               ("lumare-config-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".conf");
        // Binary mode keeps the line ends as given, which the carriage-return cases depend on. The
        // stream is local, so the text is flushed and closed before anyone reads the file.
        std::ofstream out(path, std::ios::binary);
        out << text;
    }
    ~ConfigFile() { std::filesystem::remove(path); }
    std::string Name() const { return path.string(); }

private:
    static inline int counter = 0;
    std::filesystem::path path;
};

EngineSettings Read(const std::string& text) {
    ConfigFile file(text);
    return ReadConfiguration(file.Name());
}

}  // namespace

// GoogleTest finds this by argument-dependent lookup when a comparison fails, so it stands outside
// the unnamed namespace. The mask is printed in hex, and the stream is then set back to decimal.
void PrintTo(const EngineSettings& s, std::ostream* os) {
    *os << "{" << s.width << "x" << s.height << " bpp " << s.bpp << " refresh " << s.refresh << " alpha "
              << s.alpha << " z " << s.zbufferdepth << " device " << s.device << " tnl " << s.tnl << " fullscreen "
              << s.fullscreen << " aa " << s.antialiasing << "/" << s.antialiasingBest << " vsync " << s.vsync
              << " flipchain " << s.flipchain << " dontcare 0x" << std::hex << s.dontcareabout << std::dec << "}";
}

namespace {

// Starts from a default record, so a case names only the fields it expects to differ. It is a
// template because each lambda has its own type.
template <typename F>
EngineSettings With(F change) {
    EngineSettings s;
    change(s);
    return s;
}

TEST(ReadConfiguration, FileTextsGiveTheseRecords) {
    // Each entry is a whole file. Those expecting a plain EngineSettings{} show that the text is
    // ignored or leaves the fields at their defaults. Matching is exact: "True", or "true" with a
    // trailing blank, does not switch a flag on.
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
             // The other device cases show that only lower-case "ref" gives 2; "REF" ends up as 1,
             // like "hal" here.
             s.device = 1;
             s.tnl = true;
             s.refresh = 60;
             s.antialiasing = true;
             // Triple buffering is 2, while the unrelated word "double" further down gives 1.
             s.flipchain = 2;
             s.vsync = true;
             // One bit per listed word: bpp 0x01, refresh 0x02 and aamode 0x40 add up to 0x43.
             // Words are separated by commas, and a blank after the comma is allowed, but one
             // before it spoils the word.
             s.dontcareabout = 0x43;
         })},
        {"resolution without x", "resolution = 1024\n", With([](EngineSettings& s) { s.width = s.height = 1024; })},
        {"capital X is no separator", "resolution = 800X600\n",
         With([](EngineSettings& s) { s.width = s.height = 800; })},
        {"True is not true", "fullscreen = True\n", EngineSettings{}},
        {"trailing blank belongs to the value", "fullscreen = true \n", EngineSettings{}},
        {"character after = is passed over", "fullscreen =true\n", EngineSettings{}},
        {"extra spaces after = are skipped", "fullscreen =   true\n", With([](EngineSettings& s) { s.fullscreen = true; })},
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
        {"dontcare bare comma", "dontcareabout = bpp,refresh\n", With([](EngineSettings& s) { s.dontcareabout = 0x03; })},
        {"dontcare blank before comma", "dontcareabout = bpp ,refresh\n",
         With([](EngineSettings& s) { s.dontcareabout = 0x02; })},
        {"dontcare empty list", "dontcareabout = \n", EngineSettings{}},
        {"dontcare trailing comma", "dontcareabout = bpp,\n", With([](EngineSettings& s) { s.dontcareabout = 0x01; })},
        {"dontcare every word", "dontcareabout = bpp, refresh, alpha, zbufferdepth, tnl, flipchain, aamode, vsync\n",
         With([](EngineSettings& s) { s.dontcareabout = 0xFF; })},
        {"second dontcare line replaces the first", "dontcareabout = bpp, refresh\ndontcareabout = tnl\n",
         With([](EngineSettings& s) { s.dontcareabout = 0x10; })},
        {"last line without line feed", "bpp = 16\nvsync = true", With([](EngineSettings& s) {
             // The final line counts even though no line feed ends it.
             s.bpp = 16;
             s.vsync = true;
         })},
        {"later line overwrites", "bpp = 16\nbpp = 32\n", With([](EngineSettings& s) { s.bpp = 32; })},
        {"negative and malformed numbers", "bpp = -16\nrefresh = 75Hz\nzbufferdepth = abc\n",
         With([](EngineSettings& s) {
             // A sign is accepted and parsing stops at the first character that is not a digit, so
             // "75Hz" gives 75.
             s.bpp = -16;
             s.refresh = 75;
         })},
        {"huge number wraps", "refresh = 4294967297\n", With([](EngineSettings& s) { s.refresh = 1; })},
        {"blank inside resolution", "resolution = 640 x 480\n", With([](EngineSettings& s) {
             // The width stops at the blank after 640, and the blank before 480 is skipped as
             // leading space.
             s.width = 640;
             s.height = 480;
         })},
        {"lone carriage return stays in the value", "vsync = true\r\r\n", EngineSettings{}},
        {"comment and carriage-return lines", ";bpp = 16\n\r\nbpp = 8\n", With([](EngineSettings& s) { s.bpp = 8; })},
    };
    for (const auto& c : cases) {
        // Adds the label to a failure message, since all cases share one comparison line.
        // EXPECT_EQ lets the remaining cases run after a mismatch.
        SCOPED_TRACE(c.label);
        EXPECT_EQ(Read(c.text), c.expected);
    }
}

TEST(ReadConfiguration, ValueRules) {
    EXPECT_EQ(GetValue("key = value with blanks  "), "value with blanks  ");
    // The one character after the equals sign is dropped whatever it is, which is why "fullscreen
    // =true" in the table reads as "rue" and sets nothing.
    EXPECT_EQ(GetValue("key =xvalue"), "value");
    // Without an equals sign the value starts at the second character.
    EXPECT_EQ(GetValue("bpp 32"), "pp 32");
    EXPECT_EQ(GetValue("key ="), "");
    // The first equals sign splits the line; later ones belong to the value.
    EXPECT_EQ(GetValue("key = a = b"), "a = b");
    EXPECT_EQ(ParseInteger(" \t+42x"), 42);
    EXPECT_EQ(ParseInteger("-"), 0);
    EXPECT_EQ(ParseInteger(""), 0);
    // 2147483648 is one above the largest 32-bit value and wraps to the smallest. In the same way
    // the table's 4294967297, which is 2^32 + 1, becomes 1.
    EXPECT_EQ(ParseInteger("2147483648"), INT32_MIN);
}

TEST(ReadConfiguration, MissingFileRaisesWithTheFileNamed) {
    try {
        ReadConfiguration("no-such-dir/k3dinit.conf");
        // Reached only if the call returns normally, so a missing exception cannot pass unnoticed.
        FAIL() << "no exception";
    } catch (const EngineException& e) {
        EXPECT_EQ(e.Message(), "An error occured while initializing the 3D Engine\nReason: Could not open configuration file");
        // Caught by its base type, then cast: a different exception type makes the reference cast
        // throw std::bad_cast, which fails the test.
        const auto& init = dynamic_cast<const EngineInitException&>(e);
        EXPECT_EQ(init.Reason(), "Could not open configuration file");
        // Only the presence of the path is required, leaving the rest of the detail text free to
        // change.
        EXPECT_NE(init.Detail().find("no-such-dir/k3dinit.conf"), std::string::npos);
    }
}

// A directory differs from a missing file: on Linux opening one for reading can succeed, with the
// failure appearing only at the read.
TEST(ReadConfiguration, DirectoryIsUnreadable) {
    EXPECT_THROW(ReadConfiguration(std::filesystem::temp_directory_path().string()), EngineInitException);
}

}  // namespace

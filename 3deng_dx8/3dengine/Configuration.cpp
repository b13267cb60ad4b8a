/*
 * Turns a configuration text file into an EngineSettings record. ReadConfiguration opens the file,
 * ReadLines splits it into lines, and ApplyLine matches each line's key and stores the value it
 * gets through GetValue, ParseInteger or ParseDontCareList. The lines go in file order into one
 * record, so a later line for the same key replaces the earlier value. An EngineInitException
 * comes from opening or reading the file, not from what the lines say.
 */
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "3deng_dx8/3dengine/EngineException.h"
#include "3deng_dx8/3dengine/EngineSettings.h"

namespace {

// Closes the file on every way out of ReadConfiguration, the throw after a failed read included.
// unique_ptr does not call it for a null pointer, so a failed open never reaches fclose.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// The whole file as lines, the way a text-mode reader hands them out: a carriage return
// right before a line feed is dropped, the line feed ends the line and is not part of it,
// and a last line without a line feed is still a line.
bool ReadLines(std::FILE* file, std::vector<std::string>& lines) {
    std::string line;
    // Lives outside the read loop, so a carriage return at the end of one block still pairs with a
    // line feed at the start of the next.
    bool pendingCr = false;
    // Tells an unfinished last line from no line at all: a file ending in a line feed gives no
    // extra empty line.
    bool any = false;
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        for (std::size_t i = 0; i < got; ++i) {
            const char c = buffer[i];
            if (pendingCr) {
                pendingCr = false;
                if (c != '\n') line += '\r';
            }
            // In "\r\r\n" the second return first flushes the earlier one into the line, so only
            // the last is dropped.
            if (c == '\r') {
                pendingCr = true;
            } else if (c == '\n') {
                lines.push_back(std::move(line));
                // A moved-from string has an unspecified value and must be cleared before reuse.
                line.clear();
                any = false;
            } else {
                line += c;
                any = true;
            }
        }
    }
    if (pendingCr) {
        line += '\r';
        any = true;
    }
    if (any) lines.push_back(std::move(line));
    // fread gives 0 at the end of the file and on an error alike; ferror tells them apart.
    return !std::ferror(file);
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Applies one line to the settings. The key has to start in the first column, because a leading
// space makes the line skipped just as ';' does, and it is compared with case.
void ApplyLine(const std::string& line, EngineSettings& settings) {
    if (line.empty()) return;  // matches no key
    const char first = line[0];
    if (first == ';' || first == '\n' || first == '\r' || first == ' ') return;

    // A key counts only when a space follows it directly: "fullscreen=true" and a bare
    // "vsync" have no key.
    const std::size_t space = line.find(' ');
    if (space == std::string::npos) return;
    const std::string key = line.substr(0, space);

    if (key == "fullscreen") {
        // The comparison is exact and GetValue keeps trailing blanks, so "true" followed by a
        // space reads as false.
        settings.fullscreen = GetValue(line) == "true";
    } else if (key == "resolution") {
        // "800x600" gives 800 and 600; a lone "512" gives 512 for both.
        const std::string value = GetValue(line);
        const std::size_t x = value.find('x');
        if (x == std::string::npos) {
            settings.width = ParseInteger(value);
            settings.height = settings.width;
        } else {
            settings.width = ParseInteger(value.substr(0, x));
            settings.height = ParseInteger(value.substr(x + 1));
        }
    } else if (key == "bpp") {
        settings.bpp = ParseInteger(GetValue(line));
    } else if (key == "zbufferdepth") {
        settings.zbufferdepth = ParseInteger(GetValue(line));
    } else if (key == "device") {
        settings.device = GetValue(line) == "ref" ? 2 : 1;
    } else if (key == "tnl") {
        // On unless the value is exactly "false", the reverse of fullscreen and vsync, which need
        // exactly "true".
        settings.tnl = GetValue(line) != "false";
    } else if (key == "refresh") {
        settings.refresh = ParseInteger(GetValue(line));
    } else if (key == "antialiasing") {
        const std::string value = GetValue(line);
        if (value == "none") {
            settings.antialiasing = false;
        } else if (value == "speed" || value == "low") {
            settings.antialiasing = true;
            settings.antialiasingBest = false;
        } else {
            // Any other word, and an empty value too, asks for the highest sample count.
            settings.antialiasing = true;
            settings.antialiasingBest = true;
        }
    } else if (key == "flipchain") {
        settings.flipchain = GetValue(line) == "triplebuffering" ? 2 : 1;
    } else if (key == "vsync") {
        settings.vsync = GetValue(line) == "true";
    } else if (key == "dontcareabout") {
        settings.dontcareabout = ParseDontCareList(GetValue(line));
    }
}

}  // namespace

// In "bpp = 32" the "=" is at index 4, so the value starts at index 6 and reads "32".
std::string GetValue(const std::string& line) {
    const std::size_t equals = line.find('=');
    // The character right after "=" is passed over whatever it is; without "=" the value
    // starts at the second character.
    std::size_t start = equals == std::string::npos ? 1 : equals + 2;
    while (start < line.size() && line[start] == ' ') ++start;
    // When "=" ends the line, start lies past the end, where substr would throw.
    if (start >= line.size()) return {};
    return line.substr(start);
}

std::int32_t ParseInteger(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Unsigned, because overflow of a signed integer would be undefined.
    std::uint32_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10u + static_cast<std::uint32_t>(text[i] - '0');
    }
    // Stays in unsigned arithmetic: for "-16" it gives 4294967280, which converts to -16.
    if (negative) value = 0u - value;
    return static_cast<std::int32_t>(value);
}

// "bpp, tnl" gives 0x01 | 0x10 = 0x11. Unknown words set nothing, and a repeated word sets the
// same bit again.
std::uint16_t ParseDontCareList(const std::string& value) {
    static const struct {
        const char* word;
        std::uint16_t bit;
    } words[] = {
        {"bpp", DontCareBpp},
        {"refresh", DontCareRefresh},
        {"alpha", DontCareAlpha},
        {"zbufferdepth", DontCareZBufferDepth},
        {"tnl", DontCareTnl},
        {"flipchain", DontCareFlipChain},
        {"aamode", DontCareAaMode},
        {"vsync", DontCareVsync},
    };
    std::uint16_t set = 0;
    std::size_t pos = 0;
    for (;;) {
        // Skips commas as well as spaces, so empty items as in "bpp,,tnl" are passed over.
        pos = value.find_first_not_of(", ", pos);
        if (pos == std::string::npos) break;
        // Blanks before a comma stay in the item, which then matches no word.
        const std::size_t comma = value.find(',', pos);
        const std::string item = value.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        for (const auto& w : words) {
            if (item == w.word) set |= w.bit;
        }
        const std::size_t next = value.find_first_of(",\n\r", pos);
        if (next == std::string::npos) break;
        pos = next + 1;
    }
    return set;
}

EngineSettings ReadConfiguration(const std::string& fileName) {
    static const char* const reason = "Could not open configuration file";
    // Binary mode hands over the bytes unchanged, which leaves the treatment of line ends to
    // ReadLines alone.
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(fileName.c_str(), "rb"));
    if (!file) throw EngineInitException(reason, fileName + ": " + std::strerror(errno));

    std::vector<std::string> lines;
    if (!ReadLines(file.get(), lines)) {
        throw EngineInitException(reason, fileName + ": " + std::strerror(errno));
    }

    EngineSettings settings;
    for (const std::string& line : lines) ApplyLine(line, settings);
    return settings;
}

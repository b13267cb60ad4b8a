#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "3deng_dx8/3dengine/EngineException.h"
#include "3deng_dx8/3dengine/EngineSettings.h"
#include "platform/files/InputFile.h"

namespace {

// The whole file as lines, the way a text-mode reader hands them out: a carriage return
// right before a line feed is dropped, the line feed ends the line and is not part of it,
// and a last line without a line feed is still a line.
std::vector<std::string> SplitLines(const std::vector<unsigned char>& bytes) {
    std::vector<std::string> lines;
    std::string line;
    bool any = false;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = static_cast<char>(bytes[i]);
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
        if (c == '\n') {
            lines.push_back(std::move(line));
            line.clear();
            any = false;
        } else {
            line += c;
            any = true;
        }
    }
    if (any) lines.push_back(std::move(line));
    return lines;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

const char* const kKeys[] = {"fullscreen", "resolution",   "bpp",       "zbufferdepth", "device",       "tnl",
                             "refresh",    "antialiasing", "flipchain", "vsync",        "dontcareabout"};

bool IsKey(const std::string& word) {
    for (const char* key : kKeys)
        if (word == key) return true;
    return false;
}

std::string Lowered(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool IsWordChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// The line as a message shows it: control characters spelled out, long lines cut.
std::string Shown(const std::string& line) {
    static const char* const hex = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        const auto u = static_cast<unsigned char>(c);
        if (c == '\t') {
            text += "\\t";
        } else if (c == '\r') {
            text += "\\r";
        } else if (u < 0x20 || u == 0x7F) {
            text += "\\x";
            text += hex[u >> 4];
            text += hex[u & 15];
        } else {
            text += c;
        }
        if (text.size() >= 60 && i + 1 < line.size()) return text + "...";
    }
    return text;
}

// Whether a line that sets nothing still looks like a setting someone wrote: a word, then "="
// or ":" (after blanks or not), or blanks and one more word ("windowed true"); a known key on
// its own counts too. Prose, binary junk and other formats do not.
bool LooksLikeSetting(const std::string& line) {
    std::size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos) return false;
    for (char c : line) {
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && c != '\t') || u == 0x7F) return false;
    }
    const std::size_t wordStart = i;
    if (!((line[i] >= 'a' && line[i] <= 'z') || (line[i] >= 'A' && line[i] <= 'Z'))) return false;
    while (i < line.size() && IsWordChar(line[i])) ++i;
    const std::string word = line.substr(wordStart, i - wordStart);
    const std::size_t afterWord = i;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i == line.size()) return IsKey(word);
    if (line[i] == '=' || line[i] == ':') return true;
    if (i == afterWord) return false;
    // key value: exactly one more token.
    const std::size_t tokenEnd = line.find_first_of(" \t", i);
    return tokenEnd == std::string::npos || line.find_first_not_of(" \t", tokenEnd) == std::string::npos;
}

// Why a line that looks like a setting sets nothing; empty when it does not look like one.
std::string WhyNotTaken(const std::string& line) {
    if (!LooksLikeSetting(line)) return {};
    if (line[0] == ' ') return "sets nothing: a line that starts with a space is skipped";
    if (line[0] == '\t') return "sets nothing: it starts with a tab, so its key is not a key word";
    std::size_t end = 0;
    while (end < line.size() && IsWordChar(line[end])) ++end;
    const std::string word = line.substr(0, end);
    const char next = end < line.size() ? line[end] : '\0';
    if (IsKey(word)) {
        if (next == '\0') return "sets nothing: a key word must be followed by a space";
        if (next == '\t') return "sets nothing: a tab follows the key, and only a space ends a key word";
        if (next == '=') return "sets nothing: there is no space between the key and \"=\"";
        return "sets nothing: the key word is not followed directly by a space";
    }
    if (IsKey(Lowered(word))) return "sets nothing: keys are lower case (\"" + Lowered(word) + "\")";
    return "sets nothing: \"" + Shown(word) + "\" is not a key";
}

// For a line of a known key: what is read differently from how it looks; empty when nothing is.
std::string OddValue(const std::string& line) {
    const std::size_t equals = line.find('=');
    const std::string value = GetValue(line);
    if (equals == std::string::npos)
        return "has its value read as \"" + Shown(value) +
               "\": with no \"=\", it starts at the line's second character";
    if (equals + 1 < line.size() && line[equals + 1] != ' ')
        return "has its value read as \"" + Shown(value) + "\": the character right after \"=\" is passed over";
    return {};
}

// The number ParseInteger reads from `text`, as written (sign and digits), when it does not
// fit a signed 32-bit field; empty when it fits.
std::string WrittenIfTooLarge(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    const std::size_t start = i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    std::uint64_t value = 0;
    bool fits = true;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
        if (value > std::uint64_t{INT32_MAX} + 1) {
            fits = false;
            value = std::uint64_t{INT32_MAX} + 2;  // stays out of range, never overflows
        }
    }
    if (fits && value <= (negative ? std::uint64_t{INT32_MAX} + 1 : std::uint64_t{INT32_MAX})) return {};
    return text.substr(start, i - start);
}

void Note(ConfigurationNotes* notes, int number, const std::string& line, std::string what) {
    if (!notes || what.empty()) return;
    if (notes->lines.size() < ConfigurationNotes::kMaxLines)
        notes->lines.push_back({number, Shown(line), std::move(what)});
    else
        ++notes->moreLines;
}

void ApplyLine(const std::string& line, int number, EngineSettings& settings, ConfigurationNotes* notes) {
    if (line.empty()) return;  // matches no key
    const char first = line[0];
    if (first == ';' || first == '\n' || first == '\r') return;
    if (first == ' ') {
        Note(notes, number, line, WhyNotTaken(line));
        return;
    }

    // A key counts only when a space follows it directly: "fullscreen=true" and a bare
    // "vsync" have no key.
    const std::size_t space = line.find(' ');
    if (space == std::string::npos || !IsKey(line.substr(0, space))) {
        Note(notes, number, line, WhyNotTaken(line));
        return;
    }
    const std::string key = line.substr(0, space);
    Note(notes, number, line, OddValue(line));

    if (key == "fullscreen") {
        settings.fullscreen = GetValue(line) == "true";
    } else if (key == "resolution") {
        const std::string value = GetValue(line);
        const std::size_t x = value.find('x');
        const std::string widthText = x == std::string::npos ? value : value.substr(0, x);
        const std::string heightText = x == std::string::npos ? value : value.substr(x + 1);
        settings.width = ParseInteger(widthText);
        settings.height = ParseInteger(heightText);
        if (notes) {
            notes->widthText = WrittenIfTooLarge(widthText);
            notes->heightText = WrittenIfTooLarge(heightText);
        }
    } else if (key == "bpp") {
        settings.bpp = ParseInteger(GetValue(line));
        if (notes) notes->bppText = WrittenIfTooLarge(GetValue(line));
    } else if (key == "zbufferdepth") {
        settings.zbufferdepth = ParseInteger(GetValue(line));
    } else if (key == "device") {
        settings.device = GetValue(line) == "ref" ? 2 : 1;
    } else if (key == "tnl") {
        settings.tnl = GetValue(line) != "false";
    } else if (key == "refresh") {
        settings.refresh = ParseInteger(GetValue(line));
        if (notes) notes->refreshText = WrittenIfTooLarge(GetValue(line));
    } else if (key == "antialiasing") {
        const std::string value = GetValue(line);
        if (value == "none") {
            settings.antialiasing = false;
        } else if (value == "speed" || value == "low") {
            settings.antialiasing = true;
            settings.antialiasingBest = false;
        } else {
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

std::uint16_t ParseDontCareList(const std::string& value) {
    static const struct {
        const char* word;
        std::uint16_t bit;
    } words[] = {
        {"bpp", DontCareBpp},       {"refresh", DontCareRefresh},
        {"alpha", DontCareAlpha},   {"zbufferdepth", DontCareZBufferDepth},
        {"tnl", DontCareTnl},       {"flipchain", DontCareFlipChain},
        {"aamode", DontCareAaMode}, {"vsync", DontCareVsync},
    };
    std::uint16_t set = 0;
    std::size_t pos = 0;
    for (;;) {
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

EngineSettings ReadConfiguration(const std::string& fileName, ConfigurationNotes* notes) {
    static const char* const reason = "Could not open configuration file";
    std::vector<unsigned char> bytes;
    std::string problem;
    if (!ReadInputFile(fileName, kMaxConfigurationBytes, bytes, problem))
        throw EngineInitException(reason, fileName + ": " + problem);

    if (notes) *notes = ConfigurationNotes{};
    EngineSettings settings;
    const std::vector<std::string> lines = SplitLines(bytes);
    for (std::size_t i = 0; i < lines.size(); ++i) ApplyLine(lines[i], static_cast<int>(i + 1), settings, notes);
    return settings;
}

std::string DescribeConfigurationNotes(const std::string& fileName, const ConfigurationNotes& notes) {
    std::string text;
    for (const ConfigurationNotes::Line& line : notes.lines)
        text += "\n" + fileName + " line " + std::to_string(line.number) + " \"" + line.text + "\" " + line.what;
    if (notes.moreLines > 0)
        text += "\n" + fileName + ": " + std::to_string(notes.moreLines) + " more line" +
                (notes.moreLines == 1 ? "" : "s") + " like these";
    return text;
}

#pragma once
// The display settings read from the engine configuration file, and the reader.
//
// Every field starts at zero or false; a key missing from the file leaves its field so.
// `CreateContext` checks the record against the adapter and may adjust `tnl` and
// `zbufferdepth` in place.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3d8/d3d8types.h"

// Requirements that `CreateContext` may relax, set by the words of a dontcareabout list.
enum DontCare : std::uint16_t {
    DontCareBpp = 0x01,           // bpp
    DontCareRefresh = 0x02,       // refresh
    DontCareAlpha = 0x04,         // alpha
    DontCareZBufferDepth = 0x08,  // zbufferdepth
    DontCareTnl = 0x10,           // tnl
    DontCareFlipChain = 0x20,     // flipchain
    DontCareAaMode = 0x40,        // aamode
    DontCareVsync = 0x80,         // vsync: stored, never consulted
};

struct EngineSettings {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t bpp = 0;           // 8, 16, 24 or 32
    std::int32_t refresh = 0;       // hertz
    bool alpha = false;             // a display mode with alpha bits is required; never set by the file
    std::int32_t zbufferdepth = 0;  // 16, 24 or 32; 0 means 32
    DWORD device = 0;               // device type: 1 hardware, 2 reference rasteriser, 0 when absent
    bool tnl = false;               // hardware vertex processing
    bool fullscreen = false;
    bool antialiasing = false;
    bool antialiasingBest = false;  // highest accepted sample count, else exactly 2
    bool vsync = false;
    std::int32_t flipchain = 0;       // back buffers: 1, or 2 for triple buffering; 0 when absent
    std::uint16_t dontcareabout = 0;  // DontCare bits

    friend bool operator==(const EngineSettings&, const EngineSettings&) = default;
};

// What a configuration file holds that the reader does not take as its writer probably meant
// it: lines that look like a setting but set nothing (no space after the key, a tab, an
// unknown or capitalised key, an indented line) or whose value is read other than it looks,
// and numbers too large for their field. Only for the message shown when the settings cannot
// be honoured: a show that runs says nothing about its configuration.
struct ConfigurationNotes {
    struct Line {
        int number = 0;    // from 1
        std::string text;  // as written, shortened, with control characters spelled out
        std::string what;  // what the reader made of it, for instance "sets nothing: ..."
    };
    static constexpr std::size_t kMaxLines = 8;
    std::vector<Line> lines;    // the first kMaxLines of them
    std::size_t moreLines = 0;  // and how many more there were
    // A number as written where it does not fit its 32-bit field, which then holds the
    // wrapped value the format gives; empty when it fits. From the line that set the field.
    std::string widthText, heightText, bppText, refreshText;
};

// Largest configuration file read: it is a screenful of text.
inline constexpr std::uint64_t kMaxConfigurationBytes = 64 * 1024;

// Reads a configuration file of "key = value" lines. The only failure is a file that cannot
// be read (missing, not a regular file, larger than kMaxConfigurationBytes):
// EngineInitException "Could not open configuration file", its detail naming the file and
// the problem. Nothing inside the file is an error; unknown keys and malformed values read as
// the format's rules give, and `notes`, when given, collects what the reader did not take.
EngineSettings ReadConfiguration(const std::string& fileName, ConfigurationNotes* notes = nullptr);

// The notes as lines for a message, each starting with a line feed and naming the file and
// the line; empty when there are none.
std::string DescribeConfigurationNotes(const std::string& fileName, const ConfigurationNotes& notes);

// The value part of one configuration line: from two characters past the first "=" (from
// the second character when there is none), leading spaces skipped, to the end of the line.
std::string GetValue(const std::string& line);

// Leading blanks, an optional sign, decimal digits up to the first other character; 0 when
// there are none. Digits wrap in 32-bit unsigned arithmetic.
std::int32_t ParseInteger(const std::string& text);

// The DontCare bits named by a comma-separated list of words.
std::uint16_t ParseDontCareList(const std::string& value);

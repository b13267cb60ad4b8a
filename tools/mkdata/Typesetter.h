#pragma once
// Lines of text set with FreeType glyphs, placed and kerned by HarfBuzz, drawn as coverage
// into a Mask. Fonts come from a Debian package at a fixed path, so every build sets the same
// shapes.
#include <memory>
#include <string>

#include "tools/mkdata/Image.h"

struct Font;

// The fonts the show's pictures use (package fonts-ebgaramond).
inline constexpr const char* kRegularFont = "/usr/share/fonts/opentype/ebgaramond/EBGaramond12-Regular.otf";
inline constexpr const char* kItalicFont = "/usr/share/fonts/opentype/ebgaramond/EBGaramond12-Italic.otf";
// The cut drawn for small sizes: sturdier hairlines and a little more room, for text that the
// screen shows only twenty pixels high.
inline constexpr const char* kSmallRegularFont = "/usr/share/fonts/opentype/ebgaramond/EBGaramond08-Regular.otf";
inline constexpr const char* kSmallItalicFont = "/usr/share/fonts/opentype/ebgaramond/EBGaramond08-Italic.otf";

class Typesetter {
public:
    Typesetter();
    ~Typesetter();
    Typesetter(const Typesetter&) = delete;
    Typesetter& operator=(const Typesetter&) = delete;

    // Ends the program with a message naming the file: with its package when it is missing,
    // with the problem when it is no regular file or larger than a font can be.
    Font& Load(const std::string& path);

    // Pixel size is the em height; xScale squeezes glyphs sideways (for pictures whose texels
    // are shown wider than tall); tracking adds space between letters, in pixels.
    struct Style {
        Font* font = nullptr;
        float size = 48;
        float xScale = 1;
        float tracking = 0;
    };
    // Width of the line in pixels.
    float Measure(const std::string& utf8, const Style& style);
    // Draws the line with its baseline at y, starting at x; returns its width.
    float Draw(Mask& into, float x, float y, const std::string& utf8, const Style& style);
    float DrawCentred(Mask& into, float centreX, float y, const std::string& utf8, const Style& style);

private:
    struct Library;
    std::unique_ptr<Library> library_;
};

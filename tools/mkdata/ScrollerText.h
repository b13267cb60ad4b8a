#pragma once
// The words of the night's scroller and where they sit in its texture.
//
// The scroller plane shows texture rows v/3 + 0.01 s of its 0..1 height at the night's second s,
// so the texture moves 0.68 of its height in the 68 seconds of the night and a row r crosses
// the middle of the screen at s = (r - 1/6) / 0.01. The words start low enough to rise from
// the bottom once the sky has darkened (r = 0.385: in sight from about s = 8) and the last line
// reaches the middle of the screen a second before the show ends (r = 0.8367 at s = 67). It
// comes alone, a gap of kScrollerLastGap after the others, which the mask has faded out by
// then: the show ends on it. The rows above and below stay black, so the texture's
// wrap-around shows no seam.
#include <string>
#include <vector>

inline constexpr int kScrollerWidth = 2048, kScrollerHeight = 4096;
inline constexpr float kScrollerFirstRow = 0.385f, kScrollerLastRow = 0.8367f, kScrollerLastGap = 0.105f;
// The 4 x 3 plane shows the full width (512 texels a unit) but a third of the height (455
// texels a unit): glyphs are drawn that much wider so they look right on screen.
inline constexpr float kScrollerGlyphStretch = 512.0f / 455.111f;

enum class LineKind { Heading, Name, Body };
struct ScrollerLine {
    LineKind kind;
    std::string text;  // empty: a blank line
};

// Evenly spaced from the first row, the last one alone after the gap.
std::vector<ScrollerLine> ScrollerLines();

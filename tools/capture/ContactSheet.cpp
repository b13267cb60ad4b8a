/*
 * Lays stills out as a grid of reduced copies with their times beneath. MakeContactSheet takes the
 * reduction factor and the cell size from the first still; then, entry by entry, it averages the
 * picture down with Reduce, copies it row by row into its cell and centres the TimeLabel text
 * below through DrawText. The letters come from a small bitmap font built into the code.
 */
#include "tools/capture/ContactSheet.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;
constexpr int kColumns = 4;
constexpr int kMaxThumbWidth = 320;
constexpr int kMargin = 8;
constexpr int kTextScale = 2;
const std::uint8_t kBackground[3] = {24, 24, 28};
const std::uint8_t kInk[3] = {235, 235, 235};

// Rows of five pixels, the leftmost in bit 4.
struct Glyph {
    char c;
    std::uint8_t rows[kGlyphHeight];
};
// A character without an entry here leaves no ink. The top row of '1' is 0x04, binary 00100, which
// sets the middle pixel.
constexpr Glyph kFont[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}}, {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}},
    {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}}, {'s', {0x00, 0x00, 0x0E, 0x10, 0x0E, 0x01, 0x1E}},
    {'x', {0x00, 0x00, 0x11, 0x0A, 0x04, 0x0A, 0x11}},
};

const Glyph* Find(char c) {
    for (const Glyph& g : kFont) {
        if (g.c == c) return &g;
    }
    return nullptr;
}

void Fill(RgbImage& image, const std::uint8_t rgb[3]) {
    for (std::size_t i = 0; i < image.pixels.size(); i += 3) {
        std::copy(rgb, rgb + 3, image.pixels.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

// Each pixel of the copy is the average of a factor x factor block.
RgbImage Reduce(const RgbImage& source, int factor) {
    // Whole division drops what is left over at the right and bottom edges: 800 pixels at factor 3
    // give 266 columns, and the last 2 pixels go unused.
    RgbImage out(source.width / factor, source.height / factor);
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            unsigned sum[3] = {0, 0, 0};
            for (int dy = 0; dy < factor; ++dy) {
                for (int dx = 0; dx < factor; ++dx) {
                    const std::uint8_t* p = source.At(x * factor + dx, y * factor + dy);
                    for (int c = 0; c < 3; ++c) sum[c] += p[c];
                }
            }
            const unsigned n = static_cast<unsigned>(factor * factor);
            // Adding n / 2 rounds to nearest: a sum of 10 over 4 pixels gives (10 + 2) / 4 = 3,
            // where plain division would give 2.
            for (int c = 0; c < 3; ++c) out.At(x, y)[c] = static_cast<std::uint8_t>((sum[c] + n / 2) / n);
        }
    }
    return out;
}

}  // namespace

std::string TimeLabel(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f s", seconds);
    return text;
}

void DrawText(RgbImage& image, int x, int y, const std::string& text, int scale, const std::uint8_t rgb[3]) {
    for (char c : text) {
        if (const Glyph* g = Find(c)) {
            for (int row = 0; row < kGlyphHeight; ++row) {
                for (int col = 0; col < kGlyphWidth; ++col) {
                    if (!(g->rows[row] & (0x10 >> col))) continue;
                    for (int sy = 0; sy < scale; ++sy) {
                        for (int sx = 0; sx < scale; ++sx) {
                            const int px = x + col * scale + sx, py = y + row * scale + sy;
                            // Clipping is done pixel by pixel, so text may begin outside the image
                            // and still show the part that falls inside.
                            if (px >= 0 && py >= 0 && px < image.width && py < image.height) {
                                std::copy(rgb, rgb + 3, image.At(px, py));
                            }
                        }
                    }
                }
            }
        }
        // Steps over five columns and a blank one, also for characters without a glyph, which is
        // how a blank gets its width. At scale 2 the step is 12 pixels.
        x += (kGlyphWidth + 1) * scale;
    }
}

RgbImage MakeContactSheet(const std::vector<SheetEntry>& entries) {
    if (entries.empty()) return RgbImage();
    const RgbImage& first = entries.front().still;
    // Rounds up so the copy stays within the limit: 1920 gives factor 6 and width 320, 800 gives
    // factor 3 and width 266. Narrower stills keep factor 1 and are not enlarged.
    const int factor = std::max(1, (first.width + kMaxThumbWidth - 1) / kMaxThumbWidth);
    const int thumbW = first.width / factor, thumbH = first.height / factor;
    const int labelH = kGlyphHeight * kTextScale + 2 * kMargin;
    const int columns = std::min<int>(kColumns, static_cast<int>(entries.size()));
    // Rounds up: five entries in four columns need (5 + 3) / 4 = 2 rows.
    const int rows = (static_cast<int>(entries.size()) + columns - 1) / columns;
    // labelH already holds the space before the next row, so vertically just the top margin is
    // added. Four thumbs of 320 make a sheet 8 + 4 * 328 = 1320 pixels wide.
    RgbImage sheet(kMargin + columns * (thumbW + kMargin), kMargin + rows * (thumbH + labelH));
    Fill(sheet, kBackground);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const int cx = kMargin + static_cast<int>(i) % columns * (thumbW + kMargin);
        const int cy = kMargin + static_cast<int>(i) / columns * (thumbH + labelH);
        const RgbImage thumb = Reduce(entries[i].still, factor);
        // A copy larger than the first still's is cropped to the cell, and a smaller one leaves
        // background showing.
        for (int y = 0; y < std::min(thumbH, thumb.height); ++y) {
            std::copy_n(thumb.At(0, y), std::min(thumbW, thumb.width) * 3, sheet.At(cx, cy + y));
        }
        const std::string label = TimeLabel(entries[i].seconds);
        // Takes off the blank column after the last character so the visible text is centred:
        // "12.500 s" is 8 * 12 - 2 = 94 pixels wide and starts 113 pixels into a 320-pixel thumb.
        const int textW = static_cast<int>(label.size()) * (kGlyphWidth + 1) * kTextScale - kTextScale;
        DrawText(sheet, cx + (thumbW - textW) / 2, cy + thumbH + kMargin - 2, label, kTextScale, kInk);
    }
    return sheet;
}

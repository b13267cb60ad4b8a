#pragma once
// One picture of many stills: a grid of reduced copies, each with its time written under it.
#include <string>
#include <vector>

#include "tools/capture/Image.h"

struct SheetEntry {
    double seconds = 0.0;
    RgbImage still;
};

// Up to four columns; stills are reduced by a whole factor to at most 320 pixels wide.
RgbImage MakeContactSheet(const std::vector<SheetEntry>& entries);

// "12.500 s": the label written under a still.
std::string TimeLabel(double seconds);

// Writes `text` (digits, '.', ':', '-', 's', 'x' and blanks) with the built-in 5 x 7 font,
// each font pixel `scale` x `scale` pixels, its top-left corner at (x, y); clipped to the image.
void DrawText(RgbImage& image, int x, int y, const std::string& text, int scale, const std::uint8_t rgb[3]);

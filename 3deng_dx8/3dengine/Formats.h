#pragma once
// The display and depth formats the engine knows, and their bit counts.
#include <cstdint>

#include "platform/d3d8/d3d8.h"

struct FormatBitCounts {
    std::uint32_t bpp = 0;
    std::uint32_t colorBits = 0;
    std::uint32_t alphaBits = 0;
};

// (bpp, colorBits, alphaBits) of a display format; (0, 0, 0) for every format not in the table.
FormatBitCounts FormatBits(D3DFORMAT format);

// The inverse of FormatBits. With displayFormat the alpha formats give their X variants (a
// display mode has no alpha); a triple not in the table gives D3DFMT_UNKNOWN.
D3DFORMAT FormatFromBits(std::uint32_t bpp, std::uint32_t colorBits, std::uint32_t alphaBits, bool displayFormat);

// The depth-stencil format for a depth of 16, 24 or 32 bits, with or without stencil; 32 bits
// with stencil is D24S8. D3DFMT_UNKNOWN for any other depth.
D3DFORMAT DepthFormat(std::int32_t bits, bool stencil);

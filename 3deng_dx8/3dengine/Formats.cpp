/*
 * Translates between Direct3D formats and bit counts by searching one table in both directions,
 * and picks depth formats by a separate switch. Anything unlisted gives zero counts or
 * D3DFMT_UNKNOWN, not an error.
 */
#include "3deng_dx8/3dengine/Formats.h"

namespace {

const struct {
    D3DFORMAT format;
    FormatBitCounts bits;
} kFormats[] = {
    {D3DFMT_R8G8B8, {24, 24, 0}}, {D3DFMT_A8R8G8B8, {32, 24, 8}}, {D3DFMT_X8R8G8B8, {32, 24, 0}},
    {D3DFMT_R5G6B5, {16, 16, 0}}, {D3DFMT_X1R5G5B5, {16, 15, 0}}, {D3DFMT_A1R5G5B5, {16, 15, 1}},
    {D3DFMT_P8, {8, 8, 0}},
};

}  // namespace

FormatBitCounts FormatBits(D3DFORMAT format) {
    for (const auto& entry : kFormats) {
        if (entry.format == format) return entry.bits;
    }
    return {};
}

D3DFORMAT FormatFromBits(std::uint32_t bpp, std::uint32_t colorBits, std::uint32_t alphaBits, bool displayFormat) {
    for (const auto& entry : kFormats) {
        if (entry.bits.bpp == bpp && entry.bits.colorBits == colorBits && entry.bits.alphaBits == alphaBits) {
            // Swaps an alpha format for its alpha-less twin of equal size: (32, 24, 8) gives
            // X8R8G8B8 here, but A8R8G8B8 when displayFormat is false.
            if (displayFormat && entry.format == D3DFMT_A8R8G8B8) return D3DFMT_X8R8G8B8;
            if (displayFormat && entry.format == D3DFMT_A1R5G5B5) return D3DFMT_X1R5G5B5;
            return entry.format;
        }
    }
    return D3DFMT_UNKNOWN;
}

D3DFORMAT DepthFormat(std::int32_t bits, bool stencil) {
    switch (bits) {
        case 16: return stencil ? D3DFMT_D15S1 : D3DFMT_D16;
        case 24: return stencil ? D3DFMT_D24S8 : D3DFMT_D24X8;
        // With stencil, 32 gives the same D24S8 as 24.
        case 32: return stencil ? D3DFMT_D24S8 : D3DFMT_D32;
        default: return D3DFMT_UNKNOWN;
    }
}

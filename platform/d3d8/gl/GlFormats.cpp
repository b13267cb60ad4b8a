/*
 * Converts texels between the device's memory layout and the layouts GL accepts, one pixel at a
 * time. TexelsForGl serves uploads, following the Repack value in the format, and PackReadBack
 * serves read-backs, following the device format itself. Both treat pixels as tightly packed, with
 * no gap between rows. The 16-bit paths share Load16 and Store16, and read-backs shrink channels
 * through Narrow.
 */
#include "platform/d3d8/gl/GlFormats.h"

#include <cstring>

namespace d3d8gl {
namespace {

// memcpy lets p sit at any byte address, where a cast to a 16-bit pointer would need alignment.
std::uint16_t Load16(const std::uint8_t* p) {
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

void Store16(std::uint8_t* p, std::uint16_t v) { std::memcpy(p, &v, 2); }

// An 8-bit channel back to the `bits` it was expanded from (GL expands by rounding c x 255 / max,
// so rounding back is exact).
unsigned Narrow(unsigned v, unsigned bits) {
    const unsigned max = (1u << bits) - 1;
    // Adding 127 before dividing rounds to nearest. A 5-bit 16 expands to 132, and (132 * 31 +
    // 127) / 255 gives 16 again.
    return (v * max + 127) / 255;
}

}  // namespace

const void* TexelsForGl(const GlFormat& f, const void* texels, std::size_t pixels, std::vector<std::uint8_t>& scratch) {
    // Null texels pass through as null, which lets TexImage allocate storage without contents.
    if (f.repack == Repack::None || texels == nullptr) return texels;
    const auto* in = static_cast<const std::uint8_t*>(texels);
    switch (f.repack) {
        case Repack::None: break;
        case Repack::SwapRedBlue:
            scratch.resize(pixels * 4);
            for (std::size_t i = 0; i < pixels; ++i) {
                const std::uint8_t* s = in + i * 4;
                std::uint8_t* d = scratch.data() + i * 4;
                d[0] = s[2], d[1] = s[1], d[2] = s[0], d[3] = s[3];
            }
            break;
        case Repack::BgrxToRgb:
            scratch.resize(pixels * 3);
            for (std::size_t i = 0; i < pixels; ++i) {
                const std::uint8_t* s = in + i * 4;
                std::uint8_t* d = scratch.data() + i * 3;
                d[0] = s[2], d[1] = s[1], d[2] = s[0];
            }
            break;
        case Repack::RotateLeft1:
        case Repack::RotateLeft4: {
            const unsigned shift = f.repack == Repack::RotateLeft1 ? 1 : 4;
            // The rotation brings alpha from the top bits to the bottom, so these are the bits to
            // set for X formats. With a shift of 1, opaque red 0xFC00 becomes 0xF801: red in the
            // top five bits, alpha in bit 0.
            const unsigned opaque = f.forceOpaque ? (1u << shift) - 1 : 0;
            scratch.resize(pixels * 2);
            for (std::size_t i = 0; i < pixels; ++i) {
                const unsigned v = Load16(in + i * 2);
                const unsigned r = ((v << shift) | (v >> (16 - shift)) | opaque) & 0xFFFF;
                Store16(scratch.data() + i * 2, static_cast<std::uint16_t>(r));
            }
            break;
        }
    }
    return scratch.data();
}

void PackReadBack(D3DFORMAT format, const std::uint8_t* rgba, std::size_t pixels, std::uint8_t* out) {
    for (std::size_t i = 0; i < pixels; ++i) {
        const std::uint8_t* s = rgba + i * 4;
        const unsigned r = s[0], g = s[1], b = s[2], a = s[3];
        switch (format) {
            case D3DFMT_A8R8G8B8:
            case D3DFMT_X8R8G8B8: {
                std::uint8_t* d = out + i * 4;
                d[0] = static_cast<std::uint8_t>(b), d[1] = static_cast<std::uint8_t>(g);
                d[2] = static_cast<std::uint8_t>(r);
                d[3] = format == D3DFMT_X8R8G8B8 ? 0xFF : static_cast<std::uint8_t>(a);
                break;
            }
            case D3DFMT_R5G6B5:
                Store16(out + i * 2, static_cast<std::uint16_t>(Narrow(r, 5) << 11 | Narrow(g, 6) << 5 | Narrow(b, 5)));
                break;
            case D3DFMT_A1R5G5B5:
            case D3DFMT_X1R5G5B5: {
                // One bit of alpha is kept, split at the midpoint: 127 gives 0 and 128 gives 1.
                const unsigned alpha = format == D3DFMT_X1R5G5B5 || a >= 128 ? 1 : 0;
                Store16(out + i * 2, static_cast<std::uint16_t>(alpha << 15 | Narrow(r, 5) << 10 | Narrow(g, 5) << 5 |
                                                                Narrow(b, 5)));
                break;
            }
            case D3DFMT_A4R4G4B4:
            case D3DFMT_X4R4G4B4: {
                const unsigned alpha = format == D3DFMT_X4R4G4B4 ? 15 : Narrow(a, 4);
                Store16(out + i * 2,
                        static_cast<std::uint16_t>(alpha << 12 | Narrow(r, 4) << 8 | Narrow(g, 4) << 4 | Narrow(b, 4)));
                break;
            }
            // Other formats leave out untouched.
            default: return;
        }
    }
}

}  // namespace d3d8gl

#pragma once
// How the device's surface formats live in GL. Texel data keeps the device's memory layout
// (A8R8G8B8 is the bytes B, G, R, A). Desktop GL takes that layout as it stands; OpenGL ES
// (and WebGL2) has neither BGRA nor the reversed 16-bit packings, so there each format names
// the repacking its texels go through on upload, and read-backs come as RGBA bytes that are
// packed back into the device's layout.
#include "platform/d3d8/d3d8types.h"
#include "platform/d3d8/gl/GlApi.h"
#include "platform/d3d8/gl/GlDialect.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace d3d8gl {

// From the device's layout to the one GL is given.
enum class Repack : std::uint8_t {
    None,
    SwapRedBlue,  // B, G, R, A bytes to R, G, B, A
    BgrxToRgb,    // B, G, R, X bytes to R, G, B
    RotateLeft1,  // A1 R5 G5 B5 to R5 G5 B5 A1 (X: alpha set)
    RotateLeft4,  // A4 R4 G4 B4 to R4 G4 B4 A4 (X: alpha set)
};

struct GlFormat {
    GLenum internalFormat = 0;  // 0: not usable
    GLenum format = 0;
    GLenum type = 0;
    bool forceOpaque = false;  // X formats: alpha reads as 1
    bool depth = false;
    bool stencil = false;
    Repack repack = Repack::None;
};

inline GlFormat GlFormatOf(D3DFORMAT f) {
    switch (f) {
        case D3DFMT_A8R8G8B8: return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, false};
        case D3DFMT_X8R8G8B8: return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, true};
        case D3DFMT_R5G6B5: return {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, false};
        case D3DFMT_A1R5G5B5: return {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, false};
        case D3DFMT_X1R5G5B5: return {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, true};
        case D3DFMT_A4R4G4B4: return {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, false};
        case D3DFMT_X4R4G4B4: return {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, true};
        case D3DFMT_D16:
        case D3DFMT_D16_LOCKABLE:
            return {GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, false, true, false};
        case D3DFMT_D24X8: return {GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, false, true, false};
        case D3DFMT_D32: return {GL_DEPTH_COMPONENT32, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, false, true, false};
        // No GL format has 1 or 4 stencil bits; the nearest with stencil stands in.
        case D3DFMT_D24S8:
        case D3DFMT_D15S1:
        case D3DFMT_D24X4S4: return {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, false, true, true};
        default: return {};
    }
}

// The same formats where the dialect lacks what the rows above use (on OpenGL ES 3.0, only the
// combinations its texture table allows).
inline GlFormat GlFormatOf(D3DFORMAT f, const GlDialect& d) {
    switch (f) {
        case D3DFMT_A8R8G8B8:
            if (!d.bgra) return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, false, false, false, Repack::SwapRedBlue};
            break;
        // No alpha in the storage, so sampling reads 1 without a swizzle (WebGL2 has none).
        case D3DFMT_X8R8G8B8:
            if (!d.bgra || !d.textureSwizzle)
                return {GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE, true, false, false, Repack::BgrxToRgb};
            break;
        case D3DFMT_A1R5G5B5:
        case D3DFMT_X1R5G5B5:
            if (!d.reversedPackings || !d.textureSwizzle)
                return {GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, f == D3DFMT_X1R5G5B5,
                        false,      false,   Repack::RotateLeft1};
            break;
        case D3DFMT_A4R4G4B4:
        case D3DFMT_X4R4G4B4:
            if (!d.reversedPackings || !d.textureSwizzle)
                return {GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, f == D3DFMT_X4R4G4B4,
                        false,    false,   Repack::RotateLeft4};
            break;
        case D3DFMT_D32:
            if (!d.integerDepth32) return {GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, false, true, false};
            break;
        default: break;
    }
    return GlFormatOf(f);
}

// Storage for a renderbuffer of the format: colour renderbuffers keep four channels, so the
// back buffer and its multisample resolve agree, as ES's resolving blit requires.
inline GLenum RenderbufferFormatOf(const GlFormat& f) {
    return f.internalFormat == GL_RGB8 ? GL_RGBA8 : f.internalFormat;
}

inline bool IsColorTextureFormat(D3DFORMAT f) {
    const GlFormat g = GlFormatOf(f);
    return g.internalFormat != 0 && !g.depth;
}

// `pixels` texels in the device's layout as GL takes them for `f`: the memory itself when no
// repacking is needed, otherwise `scratch` filled with the repacked texels.
const void* TexelsForGl(const GlFormat& f, const void* texels, std::size_t pixels, std::vector<std::uint8_t>& scratch);

// RGBA bytes read back from a colour buffer, packed into the device's layout of `format`.
void PackReadBack(D3DFORMAT format, const std::uint8_t* rgba, std::size_t pixels, std::uint8_t* out);

}  // namespace d3d8gl

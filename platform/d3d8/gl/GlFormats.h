#pragma once
// How the device's surface formats live in GL. Texel data keeps the device's memory layout
// (A8R8G8B8 is the bytes B, G, R, A), so locked memory is uploaded as it stands.
#include "platform/d3d8/d3d8types.h"
#include "platform/d3d8/gl/GlApi.h"

namespace d3d8gl {

struct GlFormat {
    GLenum internalFormat = 0;  // 0: not usable
    GLenum format = 0;
    GLenum type = 0;
    bool forceOpaque = false;  // X formats: alpha reads as 1
    bool depth = false;
    bool stencil = false;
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

inline bool IsColorTextureFormat(D3DFORMAT f) {
    const GlFormat g = GlFormatOf(f);
    return g.internalFormat != 0 && !g.depth;
}

}  // namespace d3d8gl

#pragma once
// Sizes the devices derive from formats and vertex format codes: bytes per pixel of a surface
// format and the stride and element offsets of a flexible vertex format. Not part of the
// original API; both device libraries share them so they agree on memory layouts.
#include "platform/d3d8/d3d8types.h"

// Bits per pixel of an uncompressed format; 4 or 8 for the DXT block formats (per pixel, on
// average); 0 for formats that have no pixels (UNKNOWN, VERTEXDATA, unknown values).
constexpr UINT D3DFormatBitsPerPixel(D3DFORMAT format) {
    switch (format) {
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8:
        case D3DFMT_D32:
        case D3DFMT_D24S8:
        case D3DFMT_D24X8:
        case D3DFMT_D24X4S4:
        case D3DFMT_INDEX32: return 32;
        case D3DFMT_R8G8B8: return 24;
        case D3DFMT_R5G6B5:
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A1R5G5B5:
        case D3DFMT_A4R4G4B4:
        case D3DFMT_X4R4G4B4:
        case D3DFMT_A8P8:
        case D3DFMT_A8L8:
        case D3DFMT_D16_LOCKABLE:
        case D3DFMT_D15S1:
        case D3DFMT_D16:
        case D3DFMT_INDEX16: return 16;
        case D3DFMT_R3G3B2:
        case D3DFMT_A8:
        case D3DFMT_P8:
        case D3DFMT_L8: return 8;
        case D3DFMT_DXT1: return 4;
        case D3DFMT_DXT2:
        case D3DFMT_DXT3:
        case D3DFMT_DXT4:
        case D3DFMT_DXT5: return 8;
        default: return 0;
    }
}

constexpr bool D3DFormatIsBlockCompressed(D3DFORMAT format) {
    return format == D3DFMT_DXT1 || format == D3DFMT_DXT2 || format == D3DFMT_DXT3 || format == D3DFMT_DXT4 ||
           format == D3DFMT_DXT5;
}

constexpr bool D3DFormatIsDepth(D3DFORMAT format) {
    return format == D3DFMT_D16_LOCKABLE || format == D3DFMT_D32 || format == D3DFMT_D15S1 || format == D3DFMT_D24S8 ||
           format == D3DFMT_D24X8 || format == D3DFMT_D24X4S4 || format == D3DFMT_D16;
}

// Bytes from one row to the next in a tightly packed surface (a row of 4x4 blocks for DXT).
constexpr UINT D3DFormatRowPitch(D3DFORMAT format, UINT width) {
    if (D3DFormatIsBlockCompressed(format)) {
        return ((width + 3) / 4) * (format == D3DFMT_DXT1 ? 8u : 16u);
    }
    return width * (D3DFormatBitsPerPixel(format) / 8);
}

// Rows of pitch-sized data a surface of this height holds.
constexpr UINT D3DFormatRowCount(D3DFORMAT format, UINT height) {
    return D3DFormatIsBlockCompressed(format) ? (height + 3) / 4 : height;
}

// Where each element of a flexible-vertex-format vertex sits, in bytes from its start; -1 for
// an element the format does not have.
struct D3DFvfLayout {
    int position = 0;
    int blendWeights = -1;
    int blendWeightCount = 0;  // floats, after the indices were taken out
    int blendIndices = -1;     // 4 unsigned bytes (LASTBETA_UBYTE4)
    int normal = -1;
    int pointSize = -1;
    int diffuse = -1;
    int specular = -1;
    int texCoordCount = 0;
    int texCoord[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    int texCoordSize[8] = {0, 0, 0, 0, 0, 0, 0, 0};  // floats per set
    int stride = 0;
};

constexpr D3DFvfLayout D3DFvfLayoutOf(DWORD fvf) {
    D3DFvfLayout layout;
    int offset = 0;
    int betas = 0;
    switch (fvf & D3DFVF_POSITION_MASK) {
        case D3DFVF_XYZ: offset = 12; break;
        case D3DFVF_XYZRHW: offset = 16; break;
        case D3DFVF_XYZB1:
            offset = 12;
            betas = 1;
            break;
        case D3DFVF_XYZB2:
            offset = 12;
            betas = 2;
            break;
        case D3DFVF_XYZB3:
            offset = 12;
            betas = 3;
            break;
        case D3DFVF_XYZB4:
            offset = 12;
            betas = 4;
            break;
        case D3DFVF_XYZB5:
            offset = 12;
            betas = 5;
            break;
        default: break;
    }
    if (betas > 0) {
        const bool lastIsIndices = (fvf & D3DFVF_LASTBETA_UBYTE4) != 0;
        layout.blendWeightCount = lastIsIndices ? betas - 1 : betas;
        if (layout.blendWeightCount > 0) {
            layout.blendWeights = offset;
        }
        offset += 4 * layout.blendWeightCount;
        if (lastIsIndices) {
            layout.blendIndices = offset;
            offset += 4;
        }
    }
    if (fvf & D3DFVF_NORMAL) {
        layout.normal = offset;
        offset += 12;
    }
    if (fvf & D3DFVF_PSIZE) {
        layout.pointSize = offset;
        offset += 4;
    }
    if (fvf & D3DFVF_DIFFUSE) {
        layout.diffuse = offset;
        offset += 4;
    }
    if (fvf & D3DFVF_SPECULAR) {
        layout.specular = offset;
        offset += 4;
    }
    int sets = static_cast<int>((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
    if (sets > 8) {
        sets = 8;
    }
    layout.texCoordCount = sets;
    for (int i = 0; i < sets; ++i) {
        const DWORD code = (fvf >> (16 + 2 * i)) & 3u;
        const int floats = code == D3DFVF_TEXTUREFORMAT1   ? 1
                           : code == D3DFVF_TEXTUREFORMAT3 ? 3
                           : code == D3DFVF_TEXTUREFORMAT4 ? 4
                                                           : 2;
        layout.texCoord[i] = offset;
        layout.texCoordSize[i] = floats;
        offset += 4 * floats;
    }
    layout.stride = offset;
    return layout;
}

constexpr UINT D3DFvfStride(DWORD fvf) { return static_cast<UINT>(D3DFvfLayoutOf(fvf).stride); }

static_assert(D3DFvfStride(0x1458) == 68, "the engine's vertex is 68 bytes");
static_assert(D3DFvfLayoutOf(0x1458).normal == 20 && D3DFvfLayoutOf(0x1458).diffuse == 32 &&
                  D3DFvfLayoutOf(0x1458).texCoord[0] == 36 && D3DFvfLayoutOf(0x1458).blendIndices == 16,
              "0x1458 layout");
static_assert(D3DFvfStride(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1) == 24, "position, colour, one set");
static_assert(D3DFvfStride(D3DFVF_XYZRHW | D3DFVF_DIFFUSE) == 20, "pre-transformed, coloured");

/*
 * Defines the record in which a device describes what it can do, together with bit flags for some
 * of its DWORD fields. FrontDevice copies such a record out in GetDeviceCaps, passes one to
 * DefaultRenderStates in ResetState, and takes the number of streams from it in CreateStateBlock.
 * Flag values repeat from group to group, so a flag has a meaning only against the field it
 * belongs to: 0x00000004 is a line pattern bit, a clamp bit and the SELECTARG2 bit, depending on
 * the field.
 */
#pragma once
// The capabilities record of a device type on an adapter (IDirect3D8::GetDeviceCaps,
// IDirect3DDevice8::GetDeviceCaps). Only a few fields are consulted by the engine (DevCaps,
// MaxSimultaneousTextures); the rest are kept so a device can describe itself completely.
#include "platform/d3d8/d3d8types.h"

// These bits are tested against DevCaps with a bitwise and; several may be set in one value, so
// comparing the whole field for equality would miss them.
inline constexpr DWORD D3DDEVCAPS_HWTRANSFORMANDLIGHT = 0x00010000;
inline constexpr DWORD D3DDEVCAPS_PUREDEVICE = 0x00100000;

inline constexpr DWORD D3DPTEXTURECAPS_POW2 = 0x00000002;  // texture sizes must be powers of two

// PrimitiveMiscCaps
inline constexpr DWORD D3DPMISCCAPS_MASKZ = 0x00000002;  // ZWRITEENABLE is honoured
inline constexpr DWORD D3DPMISCCAPS_LINEPATTERNREP = 0x00000004;
inline constexpr DWORD D3DPMISCCAPS_CULLNONE = 0x00000010;
inline constexpr DWORD D3DPMISCCAPS_CULLCW = 0x00000020;
inline constexpr DWORD D3DPMISCCAPS_CULLCCW = 0x00000040;
inline constexpr DWORD D3DPMISCCAPS_COLORWRITEENABLE = 0x00000080;
inline constexpr DWORD D3DPMISCCAPS_CLIPPLANESCALEDPOINTS = 0x00000100;
inline constexpr DWORD D3DPMISCCAPS_CLIPTLVERTS = 0x00000200;  // pre-transformed vertices are clipped
inline constexpr DWORD D3DPMISCCAPS_TSSARGTEMP = 0x00000400;   // D3DTA_TEMP and RESULTARG
inline constexpr DWORD D3DPMISCCAPS_BLENDOP = 0x00000800;      // BLENDOP other than ADD
inline constexpr DWORD D3DPMISCCAPS_NULLREFERENCE = 0x00001000;

// TextureAddressCaps
inline constexpr DWORD D3DPTADDRESSCAPS_WRAP = 0x00000001;
// One bit for each addressing mode, so a device that wraps and clamps but does not mirror reports
// 0x1 | 0x4 = 0x5 for these three.
inline constexpr DWORD D3DPTADDRESSCAPS_MIRROR = 0x00000002;
inline constexpr DWORD D3DPTADDRESSCAPS_CLAMP = 0x00000004;
inline constexpr DWORD D3DPTADDRESSCAPS_BORDER = 0x00000008;
inline constexpr DWORD D3DPTADDRESSCAPS_INDEPENDENTUV = 0x00000010;
inline constexpr DWORD D3DPTADDRESSCAPS_MIRRORONCE = 0x00000020;

// TextureOpCaps: one bit per D3DTEXTUREOP, the operation's value minus one.
inline constexpr DWORD D3DTEXOPCAPS_DISABLE = 0x00000001;
inline constexpr DWORD D3DTEXOPCAPS_SELECTARG1 = 0x00000002;
inline constexpr DWORD D3DTEXOPCAPS_SELECTARG2 = 0x00000004;
// Worked example of the rule above: D3DTOP_MODULATE has the value 4, so its bit is 1 << (4 - 1) =
// 0x8. The last entry, LERP, has the value 26 and so takes bit 25, 0x02000000.
inline constexpr DWORD D3DTEXOPCAPS_MODULATE = 0x00000008;
inline constexpr DWORD D3DTEXOPCAPS_MODULATE2X = 0x00000010;
inline constexpr DWORD D3DTEXOPCAPS_MODULATE4X = 0x00000020;
inline constexpr DWORD D3DTEXOPCAPS_ADD = 0x00000040;
inline constexpr DWORD D3DTEXOPCAPS_ADDSIGNED = 0x00000080;
inline constexpr DWORD D3DTEXOPCAPS_ADDSIGNED2X = 0x00000100;
inline constexpr DWORD D3DTEXOPCAPS_SUBTRACT = 0x00000200;
inline constexpr DWORD D3DTEXOPCAPS_ADDSMOOTH = 0x00000400;
inline constexpr DWORD D3DTEXOPCAPS_BLENDDIFFUSEALPHA = 0x00000800;
inline constexpr DWORD D3DTEXOPCAPS_BLENDTEXTUREALPHA = 0x00001000;
inline constexpr DWORD D3DTEXOPCAPS_BLENDFACTORALPHA = 0x00002000;
inline constexpr DWORD D3DTEXOPCAPS_BLENDTEXTUREALPHAPM = 0x00004000;
inline constexpr DWORD D3DTEXOPCAPS_BLENDCURRENTALPHA = 0x00008000;
inline constexpr DWORD D3DTEXOPCAPS_PREMODULATE = 0x00010000;
inline constexpr DWORD D3DTEXOPCAPS_MODULATEALPHA_ADDCOLOR = 0x00020000;
inline constexpr DWORD D3DTEXOPCAPS_MODULATECOLOR_ADDALPHA = 0x00040000;
inline constexpr DWORD D3DTEXOPCAPS_MODULATEINVALPHA_ADDCOLOR = 0x00080000;
inline constexpr DWORD D3DTEXOPCAPS_MODULATEINVCOLOR_ADDALPHA = 0x00100000;
inline constexpr DWORD D3DTEXOPCAPS_BUMPENVMAP = 0x00200000;
inline constexpr DWORD D3DTEXOPCAPS_BUMPENVMAPLUMINANCE = 0x00400000;
inline constexpr DWORD D3DTEXOPCAPS_DOTPRODUCT3 = 0x00800000;
inline constexpr DWORD D3DTEXOPCAPS_MULTIPLYADD = 0x01000000;
inline constexpr DWORD D3DTEXOPCAPS_LERP = 0x02000000;

// A plain aggregate without initialisers: a local declared without braces holds indeterminate
// numbers. CreateStateBlock writes caps{} so that its fields are zero should the call that fills
// it leave them alone.
struct D3DCAPS8 {
    D3DDEVTYPE DeviceType;
    UINT AdapterOrdinal;

    DWORD Caps;
    DWORD Caps2;
    DWORD Caps3;
    DWORD PresentationIntervals;
    DWORD CursorCaps;
    DWORD DevCaps;  // D3DDEVCAPS_*

    DWORD PrimitiveMiscCaps;
    DWORD RasterCaps;
    DWORD ZCmpCaps;
    DWORD SrcBlendCaps;
    DWORD DestBlendCaps;
    DWORD AlphaCmpCaps;
    DWORD ShadeCaps;
    DWORD TextureCaps;  // D3DPTEXTURECAPS_*
    DWORD TextureFilterCaps;
    DWORD CubeTextureFilterCaps;
    DWORD VolumeTextureFilterCaps;
    DWORD TextureAddressCaps;
    DWORD VolumeTextureAddressCaps;
    DWORD LineCaps;

    DWORD MaxTextureWidth, MaxTextureHeight;
    DWORD MaxVolumeExtent;
    DWORD MaxTextureRepeat;
    DWORD MaxTextureAspectRatio;
    DWORD MaxAnisotropy;
    float MaxVertexW;

    float GuardBandLeft, GuardBandTop, GuardBandRight, GuardBandBottom;
    float ExtentsAdjust;
    DWORD StencilCaps;

    DWORD FVFCaps;
    DWORD TextureOpCaps;
    // Counts the stages of the blending cascade. It is separate from the number of textures bound
    // at once, because a stage can also combine arguments that come from no texture.
    DWORD MaxTextureBlendStages;
    DWORD MaxSimultaneousTextures;  // texture stages that can hold a texture at once

    DWORD VertexProcessingCaps;
    DWORD MaxActiveLights;
    DWORD MaxUserClipPlanes;
    DWORD MaxVertexBlendMatrices;
    DWORD MaxVertexBlendMatrixIndex;

    float MaxPointSize;  // largest point-sprite size in pixels

    DWORD MaxPrimitiveCount;
    DWORD MaxVertexIndex;
    // Read by CreateStateBlock, which makes one stream entry for each index from 0 to MaxStreams -
    // 1 in a block of all states.
    DWORD MaxStreams;
    DWORD MaxStreamStride;

    DWORD VertexShaderVersion;
    DWORD MaxVertexShaderConst;

    DWORD PixelShaderVersion;
    float MaxPixelShaderValue;
};

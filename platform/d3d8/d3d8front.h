#pragma once
// What both devices share in front of their own work: the state a new device starts with,
// the argument checks every creation, lock, set and draw call makes before it touches
// anything, and the small helpers they would otherwise each keep. Not part of the original
// API. A device calls the check first and returns its result when it is not D3D_OK; only
// what depends on the device itself (memory, what GL can hold) is decided afterwards.
//
// The checks answer D3DERR_INVALIDCALL for a caller's mistake; they never allocate, and they
// read no memory beyond what the arguments name (index memory, for the indexed draws).
#include "platform/d3d8/d3d8caps.h"
#include "platform/d3d8/d3d8types.h"

#include <bit>
#include <span>

namespace d3d8front {

// ---------------------------------------------------------------------------------------------
// Small helpers

constexpr D3DMATRIX Identity() {
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

// Float-valued states travel as the bit pattern of the float.
constexpr DWORD FloatBits(float value) { return std::bit_cast<DWORD>(value); }
constexpr float BitsFloat(DWORD bits) { return std::bit_cast<float>(bits); }

constexpr bool ValidPrimitiveType(D3DPRIMITIVETYPE type) {
    return type >= D3DPT_POINTLIST && type <= D3DPT_TRIANGLEFAN;
}

// Vertices (or indices) a draw of `primitives` primitives reads; 0 for an unknown type.
constexpr UINT ElementCount(D3DPRIMITIVETYPE type, UINT primitives) {
    if (primitives == 0) return 0;
    switch (type) {
        case D3DPT_POINTLIST: return primitives;
        case D3DPT_LINELIST: return primitives * 2;
        case D3DPT_LINESTRIP: return primitives + 1;
        case D3DPT_TRIANGLELIST: return primitives * 3;
        case D3DPT_TRIANGLESTRIP:
        case D3DPT_TRIANGLEFAN: return primitives + 2;
    }
    return 0;
}

// Levels of a full mip chain, down to 1x1.
constexpr UINT FullChainLevels(UINT width, UINT height) {
    UINT levels = 1;
    for (UINT size = width > height ? width : height; size > 1; size >>= 1) ++levels;
    return levels;
}

constexpr UINT LevelSize(UINT size, UINT level) {
    const UINT s = level < 32 ? size >> level : 0;
    return s > 0 ? s : 1;
}

// ---------------------------------------------------------------------------------------------
// State a new device starts with

// Every render state: the documented defaults, zero where none is documented. The depth test
// is on exactly when the device was created with an automatic depth-stencil surface; the
// largest point size is the device's own.
void DefaultRenderStates(std::span<DWORD, D3DRS_STATE_COUNT> states, const D3DPRESENT_PARAMETERS& presentation,
                         const D3DCAPS8& caps);
// The stage states of one stage (stage 0 modulates, the others are off).
void DefaultStageStates(DWORD stage, std::span<DWORD, D3DTSS_STATE_COUNT> states);
// What LightEnable gives a slot that SetLight never filled: white, directional, along +z.
D3DLIGHT8 DefaultLight();

// What the fixed-function pipeline does, as both devices report it in their caps: every texture
// operation but PREMODULATE and the two bump-mapping ones (they need data the devices do not
// keep), the TEMP register, culling either way, masked depth and colour writes and every blend
// operation. Pre-transformed vertices are not clipped (no CLIPTLVERTS): their depth is clamped.
inline constexpr DWORD kTextureOpCaps =
    D3DTEXOPCAPS_DISABLE | D3DTEXOPCAPS_SELECTARG1 | D3DTEXOPCAPS_SELECTARG2 | D3DTEXOPCAPS_MODULATE |
    D3DTEXOPCAPS_MODULATE2X | D3DTEXOPCAPS_MODULATE4X | D3DTEXOPCAPS_ADD | D3DTEXOPCAPS_ADDSIGNED |
    D3DTEXOPCAPS_ADDSIGNED2X | D3DTEXOPCAPS_SUBTRACT | D3DTEXOPCAPS_ADDSMOOTH | D3DTEXOPCAPS_BLENDDIFFUSEALPHA |
    D3DTEXOPCAPS_BLENDTEXTUREALPHA | D3DTEXOPCAPS_BLENDFACTORALPHA | D3DTEXOPCAPS_BLENDTEXTUREALPHAPM |
    D3DTEXOPCAPS_BLENDCURRENTALPHA | D3DTEXOPCAPS_MODULATEALPHA_ADDCOLOR | D3DTEXOPCAPS_MODULATECOLOR_ADDALPHA |
    D3DTEXOPCAPS_MODULATEINVALPHA_ADDCOLOR | D3DTEXOPCAPS_MODULATEINVCOLOR_ADDALPHA | D3DTEXOPCAPS_DOTPRODUCT3 |
    D3DTEXOPCAPS_MULTIPLYADD | D3DTEXOPCAPS_LERP;
inline constexpr DWORD kPrimitiveMiscCaps = D3DPMISCCAPS_MASKZ | D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW |
                                            D3DPMISCCAPS_CULLCCW | D3DPMISCCAPS_COLORWRITEENABLE |
                                            D3DPMISCCAPS_TSSARGTEMP | D3DPMISCCAPS_BLENDOP;

// Lights are addressed by any index up to this bound; the bound keeps what a bad index can
// cost a device that stores its slots in an array.
inline constexpr DWORD kLightIndexLimit = 4096;
inline constexpr DWORD kTransformSlots = 512;  // every D3DTRANSFORMSTATETYPE value below 512
// Surfaces (and back buffers) may be larger than textures (a back buffer of a large desktop),
// within reason.
inline constexpr DWORD kMaxSurfaceSide = 16384;

// ---------------------------------------------------------------------------------------------
// Argument checks

HRESULT CheckCreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                           const D3DCAPS8& caps);
HRESULT CheckCreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool);
HRESULT CheckCreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool);
enum class SurfaceKind { RenderTarget, DepthStencil, Image };
HRESULT CheckCreateSurface(SurfaceKind kind, UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                           const D3DCAPS8& caps);

// Buffer locks: size 0 means to the end; `size` comes back resolved.
HRESULT CheckBufferLock(UINT length, UINT offset, UINT& size, BYTE** data);
// Surface and texture-level locks. `rect` null is the whole surface.
HRESULT CheckRectLock(const D3DLOCKED_RECT* locked, const RECT* rect, UINT width, UINT height, bool lockable,
                      bool alreadyLocked);

HRESULT CheckTransformState(D3DTRANSFORMSTATETYPE state);
HRESULT CheckViewport(const D3DVIEWPORT8* viewport, UINT targetWidth, UINT targetHeight);
HRESULT CheckLight(DWORD index, const D3DLIGHT8* light);
HRESULT CheckLightIndex(DWORD index);
HRESULT CheckRenderState(D3DRENDERSTATETYPE state);
HRESULT CheckStage(DWORD stage);
HRESULT CheckStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type);
// Only textures the device can sample may be bound: not system-memory or scratch copies.
HRESULT CheckTextureBinding(DWORD stage, bool hasTexture, D3DPOOL pool);
HRESULT CheckVertexShader(DWORD handle);
HRESULT CheckPixelShader(DWORD handle);
HRESULT CheckStream(UINT stream, const D3DCAPS8& caps);
HRESULT CheckGetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, UINT backBufferCount);

// What every device asks of CreateDevice's request before anything of its own: exactly one way
// of processing vertices (hardware needs an adapter that transforms and lights), no refresh
// rate or presentation interval for a windowed device, a back buffer no larger than any
// surface may be, and a multisampled one only with the DISCARD swap effect. `caps`: the
// adapter's, for the device type asked for.
HRESULT CheckCreateDevice(D3DDEVTYPE type, DWORD behaviorFlags, const D3DPRESENT_PARAMETERS& presentation,
                          const D3DCAPS8& caps);

// The window a device presents into: the presentation's, else the focus window (null: none).
constexpr HWND DeviceWindow(const D3DPRESENT_PARAMETERS& presentation, HWND focusWindow) {
    return presentation.hDeviceWindow ? presentation.hDeviceWindow : focusWindow;
}

// What every device makes of the caller's record once CheckCreateDevice has passed it. More
// back buffers than `maxBackBuffers` lower the count in the caller's record and fail; a count of
// 0 is 1. Windowed, a format of UNKNOWN is the desktop's, and a width or height of 0 is the
// device window's client area (`clientWidth` by `clientHeight`, 0 by 0 when there is no window
// to measure: then it fails); full screen, both are the caller's to give. What comes back is a
// back buffer of a known format and a size that some surface may have.
HRESULT AcceptPresentation(D3DPRESENT_PARAMETERS& requested, D3DFORMAT desktopFormat, UINT clientWidth,
                           UINT clientHeight, UINT maxBackBuffers, D3DPRESENT_PARAMETERS& accepted);

// Flags must name something and nothing unknown; depth or stencil needs a depth-stencil
// surface, and without one nothing is cleared, not even the colour.
HRESULT CheckClear(DWORD flags, bool hasDepthStencil);
// Whether a valid Clear has anything to do: a count with no rectangles clears everything,
// rectangles with a count of 0 clear nothing.
bool ClearTouchesAnything(DWORD count, const D3DRECT* rects);

// color: the new target's description; depth: the new depth-stencil surface's, or null.
HRESULT CheckRenderTarget(const D3DSURFACE_DESC& color, const D3DSURFACE_DESC* depth);
HRESULT CheckCopyRects(const D3DSURFACE_DESC& source, const D3DSURFACE_DESC& destination, const RECT* sourceRects,
                       UINT rectCount, const POINT* destPoints);

struct TextureShape {
    D3DPOOL pool;
    D3DFORMAT format;
    UINT width, height, levels;
};
HRESULT CheckUpdateTexture(const TextureShape& source, const TextureShape& destination);

// What a draw from buffers reads.
struct StreamBinding {
    bool bound = false;
    UINT stride = 0;
    UINT length = 0;  // bytes
};
struct IndexBinding {
    bool bound = false;
    bool wide = false;  // 32-bit indices
    UINT length = 0;    // bytes
    const BYTE* memory = nullptr;
    UINT baseVertexIndex = 0;
};
HRESULT CheckDrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount, const StreamBinding& stream);
HRESULT CheckDrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount, UINT startIndex,
                                  UINT primitiveCount, const StreamBinding& stream, const IndexBinding& indices);
HRESULT CheckDrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride);
HRESULT CheckDrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount, UINT primitiveCount,
                                    const void* indices, D3DFORMAT indexFormat, const void* vertices, UINT stride);

}  // namespace d3d8front

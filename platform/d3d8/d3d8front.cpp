/*
 * Supplies the argument checks and starting values behind the device calls, as free functions that
 * keep no state: what they judge comes in as arguments and the answer goes out as an HRESULT, a
 * bool or filled-in values. Apart from the buffer lock and presentation checks, which also write
 * resolved values through their arguments, the checks only judge, so a caller can refuse a call
 * before changing anything. Draw checks go from cheap to costly: primitive type and bindings or
 * pointers first, then ranges, and last a scan of the index values. Size and format rules rest on
 * the shared format helpers, where zero bits per pixel marks a format without pixels.
 */
#include "platform/d3d8/d3d8front.h"

#include "platform/d3d8/d3d8format.h"
#include "platform/d3d8/d3d8states.h"

#include <cstring>
#include <utility>

namespace d3d8front {
namespace {

// Either target bit is enough; CheckCreateTexture uses this to tie such textures to the default
// pool.
bool IsTargetUsage(DWORD usage) { return (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) != 0; }

// Reads index number i, counted in indices rather than bytes. Copying through memcpy lets the
// caller's memory have any alignment.
DWORD IndexAt(const BYTE* indices, bool wide, std::size_t i) {
    if (wide) {
        DWORD v;
        std::memcpy(&v, indices + i * 4, 4);
        return v;
    }
    WORD v;
    std::memcpy(&v, indices + i * 2, 2);
    return v;
}

// Every index names a vertex in [first, first + count).
bool IndicesWithin(const BYTE* indices, bool wide, std::size_t n, UINT first, UINT count) {
    // An empty list passes, while a count of 0 fails on the first index there is.
    for (std::size_t i = 0; i < n; ++i) {
        const DWORD index = IndexAt(indices, wide, i);
        // The lower bound is tested first so that the subtraction cannot wrap, and subtracting
        // avoids first + count, which could overflow. With first 4 and count 8, index 11 gives 7
        // and passes, index 12 gives 8 and fails.
        if (index < first || index - first >= count) return false;
    }
    return true;
}

// Right and bottom are exclusive, so {0, 0, 640, 480} just fits a 640 x 480 surface. Empty and
// inverted rectangles are refused. The casts come after the tests that make right and bottom
// positive, so no negative value is widened.
bool RectInside(const RECT& r, UINT width, UINT height) {
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom &&
           static_cast<unsigned long long>(r.right) <= width && static_cast<unsigned long long>(r.bottom) <= height;
}

}  // namespace

// Fills the whole array from the table, with two kinds of row that depend on the device: one
// follows the presentation parameters, the other the caps.
void DefaultRenderStates(std::span<DWORD, D3DRS_STATE_COUNT> states, const D3DPRESENT_PARAMETERS& presentation,
                         const D3DCAPS8& caps) {
    // Zeroing first gives states without a table row a defined value.
    for (DWORD& s : states) s = 0;
    for (const RenderStateInfo& row : kRenderStates) {
        switch (row.from) {
            case FirstValue::AutoDepthStencil:
                states[row.state] = presentation.EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
                break;
            // Render states are DWORDs, so a float travels as its bit pattern: 64.0f is stored as
            // 0x42800000.
            case FirstValue::MaxPointSize: states[row.state] = FloatBits(caps.MaxPointSize); break;
            case FirstValue::Table:
            // A render state belongs to no stage, so a StageNumber row falls back to its table
            // value here.
            case FirstValue::StageNumber: states[row.state] = row.first; break;
        }
    }
}

// Must be called once per stage, since the result depends on the stage number.
void DefaultStageStates(DWORD stage, std::span<DWORD, D3DTSS_STATE_COUNT> states) {
    for (DWORD& v : states) v = 0;
    for (const StageStateInfo& row : kStageStates) {
        // A StageNumber row yields the stage itself (3 on stage 3). Other rows have one value for
        // stage 0 and another shared by the later stages.
        states[row.type] = row.from == FirstValue::StageNumber ? stage : stage == 0 ? row.first : row.others;
    }
}

// A white directional light shining along +z; the fields not set here stay zero from the
// initialiser, and diffuse alpha is zero too.
D3DLIGHT8 DefaultLight() {
    D3DLIGHT8 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 0.0f};
    light.Direction = D3DVECTOR{0.0f, 0.0f, 1.0f};
    return light;
}

// ---------------------------------------------------------------------------------------------
// Creation

HRESULT CheckCreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                           const D3DCAPS8& caps) {
    // The zero test comes before FullChainLevels is asked about the size below.
    if (width == 0 || height == 0 || width > caps.MaxTextureWidth || height > caps.MaxTextureHeight) {
        return D3DERR_INVALIDCALL;
    }
    // A level count of 0 passes, as the request for a full chain; the caller has to resolve it
    // before building a ResourceRequest, whose levels are never 0.
    if (D3DFormatBitsPerPixel(format) == 0 || levels > FullChainLevels(width, height) || pool > D3DPOOL_SCRATCH) {
        return D3DERR_INVALIDCALL;
    }
    // Textures that serve as render target or depth-stencil must live in the default pool.
    return IsTargetUsage(usage) && pool != D3DPOOL_DEFAULT ? D3DERR_INVALIDCALL : D3D_OK;
}

// The usage is not looked at. With format 0x1458, whose stride is 68, a length of 67 is refused; a
// format code of 0 sets no minimum beyond one byte.
HRESULT CheckCreateVertexBuffer(UINT length, DWORD, DWORD fvf, D3DPOOL pool) {
    // A buffer of a vertex format holds at least one vertex; scratch memory is for images only.
    if (length == 0 || pool > D3DPOOL_SYSTEMMEM || (fvf != 0 && length < D3DFvfStride(fvf))) return D3DERR_INVALIDCALL;
    return D3D_OK;
}

HRESULT CheckCreateIndexBuffer(UINT length, DWORD, D3DFORMAT format, D3DPOOL pool) {
    if (length == 0 || pool > D3DPOOL_SYSTEMMEM || (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32)) {
        return D3DERR_INVALIDCALL;
    }
    return D3D_OK;
}

HRESULT CheckCreateSurface(SurfaceKind kind, UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                           const D3DCAPS8& caps) {
    // The limit on each side is the larger of the texture limit and kMaxSurfaceSide, so a surface
    // may be larger than the biggest texture.
    const DWORD maxWidth = caps.MaxTextureWidth > kMaxSurfaceSide ? caps.MaxTextureWidth : kMaxSurfaceSide;
    const DWORD maxHeight = caps.MaxTextureHeight > kMaxSurfaceSide ? caps.MaxTextureHeight : kMaxSurfaceSide;
    if (width == 0 || height == 0 || width > maxWidth || height > maxHeight || D3DFormatBitsPerPixel(format) == 0) {
        return D3DERR_INVALIDCALL;
    }
    // Works both ways: a depth-stencil surface needs a depth format, and the other kinds must not
    // have one.
    if (D3DFormatIsDepth(format) != (kind == SurfaceKind::DepthStencil)) return D3DERR_INVALIDCALL;
    // 1 is not a sample count in this API; 2..16 are.
    if (multiSample == 1 || static_cast<DWORD>(multiSample) > 16) return D3DERR_INVALIDCALL;
    return D3D_OK;
}

// ---------------------------------------------------------------------------------------------
// Locks

HRESULT CheckBufferLock(UINT length, UINT offset, UINT& size, BYTE** data) {
    // The out pointer is cleared before the range is judged, so a refused lock leaves the caller
    // with null rather than a stale address.
    if (!data) return D3DERR_INVALIDCALL;
    *data = nullptr;
    // This test has to come first: it keeps length - offset from wrapping in the lines below.
    if (offset > length) return D3DERR_INVALIDCALL;
    // Size 0 means the rest of the buffer and is written back for the caller: length 100 and
    // offset 40 resolve to 60. An explicit 61 there would be refused.
    if (size == 0) size = length - offset;
    return size > length - offset ? D3DERR_INVALIDCALL : D3D_OK;
}

HRESULT CheckRectLock(const D3DLOCKED_RECT* locked, const RECT* rect, UINT width, UINT height, bool lockable,
                      bool alreadyLocked) {
    // A second lock of a surface already locked is refused. A null rect asks for the whole
    // surface, so it needs no bounds test.
    if (!locked || !lockable || alreadyLocked) return D3DERR_INVALIDCALL;
    return rect && !RectInside(*rect, width, height) ? D3DERR_INVALIDCALL : D3D_OK;
}

// ---------------------------------------------------------------------------------------------
// State

HRESULT CheckCreateDevice(D3DDEVTYPE type, DWORD behaviorFlags, const D3DPRESENT_PARAMETERS& presentation,
                          const D3DCAPS8& caps) {
    const DWORD vertexProcessing =
        behaviorFlags &
        (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MIXED_VERTEXPROCESSING);
    // Exactly one vertex processing mode must be set. Clearing the lowest bit leaves something
    // only when two or more are set: 0x60 & 0x5F is 0x40, so software plus hardware is refused.
    if (vertexProcessing == 0 || (vertexProcessing & (vertexProcessing - 1)) != 0) return D3DERR_INVALIDCALL;
    // Only a HAL device is held to the transform-and-light cap.
    if ((behaviorFlags & D3DCREATE_HARDWARE_VERTEXPROCESSING) && type == D3DDEVTYPE_HAL &&
        (caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) == 0) {
        return D3DERR_INVALIDCALL;
    }
    if (presentation.Windowed &&
        (presentation.FullScreen_RefreshRateInHz != 0 || presentation.FullScreen_PresentationInterval != 0)) {
        return D3DERR_INVALIDCALL;
    }
    // Only the upper limit is tested: a size of 0 may still be filled in by AcceptPresentation.
    if (presentation.BackBufferWidth > kMaxSurfaceSide || presentation.BackBufferHeight > kMaxSurfaceSide) {
        return D3DERR_INVALIDCALL;
    }
    if (presentation.MultiSampleType != D3DMULTISAMPLE_NONE && presentation.SwapEffect != D3DSWAPEFFECT_DISCARD) {
        return D3DERR_INVALIDCALL;
    }
    return D3D_OK;
}

HRESULT AcceptPresentation(D3DPRESENT_PARAMETERS& requested, D3DFORMAT desktopFormat, UINT clientWidth,
                           UINT clientHeight, UINT maxBackBuffers, D3DPRESENT_PARAMETERS& accepted) {
    // The caller's structure is corrected to the largest count allowed, so a retry with it can
    // succeed; accepted is left untouched on this path.
    if (requested.BackBufferCount > maxBackBuffers) {
        requested.BackBufferCount = maxBackBuffers;
        return D3DERR_INVALIDCALL;
    }
    accepted = requested;
    if (accepted.BackBufferCount == 0) accepted.BackBufferCount = 1;
    // Only a windowed device may leave format and size open. In full screen, a zero size or
    // unknown format stays as it is and fails the final test.
    if (accepted.Windowed) {
        if (accepted.BackBufferFormat == D3DFMT_UNKNOWN) accepted.BackBufferFormat = desktopFormat;
        if (accepted.BackBufferWidth == 0) accepted.BackBufferWidth = clientWidth;
        if (accepted.BackBufferHeight == 0) accepted.BackBufferHeight = clientHeight;
    }
    // Tested after the defaults are in, because the client area itself can be empty or too large.
    // On this failure accepted has already been written, so callers must go by the result.
    const bool sized = accepted.BackBufferWidth > 0 && accepted.BackBufferHeight > 0 &&
                       accepted.BackBufferWidth <= kMaxSurfaceSide && accepted.BackBufferHeight <= kMaxSurfaceSide;
    return sized && D3DFormatBitsPerPixel(accepted.BackBufferFormat) != 0 ? D3D_OK : D3DERR_INVALIDCALL;
}

// The valid values have gaps between them, so a single upper bound would not do. World matrices
// stop at kTransformSlots, the size of the device's transform array.
HRESULT CheckTransformState(D3DTRANSFORMSTATETYPE state) {
    const bool valid = state == D3DTS_VIEW || state == D3DTS_PROJECTION ||
                       (state >= D3DTS_TEXTURE0 && state <= D3DTS_TEXTURE7) ||
                       (state >= D3DTS_WORLD && state < kTransformSlots);
    return valid ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT CheckViewport(const D3DVIEWPORT8* viewport, UINT targetWidth, UINT targetHeight) {
    if (!viewport || viewport->Width == 0 || viewport->Height == 0) return D3DERR_INVALIDCALL;
    // The leading 0ull makes the sums 64-bit. In 32 bits, X 0xFFFFFFFF plus Width 2 would wrap to
    // 1 and pass.
    if (0ull + viewport->X + viewport->Width > targetWidth || 0ull + viewport->Y + viewport->Height > targetHeight) {
        return D3DERR_INVALIDCALL;
    }
    // Written as conditions that must hold, so a NaN depth fails as well.
    const bool depthRange = viewport->MinZ >= 0.0f && viewport->MaxZ <= 1.0f && viewport->MinZ <= viewport->MaxZ;
    return depthRange ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT CheckLightIndex(DWORD index) { return index < kLightIndexLimit ? D3D_OK : D3DERR_INVALIDCALL; }

HRESULT CheckLight(DWORD index, const D3DLIGHT8* light) {
    if (!light || CheckLightIndex(index) != D3D_OK) return D3DERR_INVALIDCALL;
    // The three light types are consecutive values. Type 0 is refused, which lets LightSlot use it
    // for a light never set.
    return light->Type >= D3DLIGHT_POINT && light->Type <= D3DLIGHT_DIRECTIONAL ? D3D_OK : D3DERR_INVALIDCALL;
}

// The bound is the size of the device's state array, so numbers below it are accepted even if they
// name no state.
HRESULT CheckRenderState(D3DRENDERSTATETYPE state) { return state < D3DRS_STATE_COUNT ? D3D_OK : D3DERR_INVALIDCALL; }

HRESULT CheckStage(DWORD stage) { return stage < D3DTSS_STAGE_COUNT ? D3D_OK : D3DERR_INVALIDCALL; }

HRESULT CheckStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type) {
    return stage < D3DTSS_STAGE_COUNT && type > 0 && type < D3DTSS_STATE_COUNT ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT CheckTextureBinding(DWORD stage, bool hasTexture, D3DPOOL pool) {
    if (CheckStage(stage) != D3D_OK) return D3DERR_INVALIDCALL;
    // The pool counts only when there is a texture; unbinding with null passes on a valid stage
    // whatever pool is given.
    return hasTexture && (pool == D3DPOOL_SYSTEMMEM || pool == D3DPOOL_SCRATCH) ? D3DERR_INVALIDCALL : D3D_OK;
}

// A handle with the lowest bit set names a created shader, and none can be created here.
HRESULT CheckVertexShader(DWORD handle) { return (handle & 1u) ? D3DERR_INVALIDCALL : D3D_OK; }

// Only 0, meaning no pixel shader, is accepted.
HRESULT CheckPixelShader(DWORD handle) { return handle != 0 ? D3DERR_INVALIDCALL : D3D_OK; }

HRESULT CheckStream(UINT stream, const D3DCAPS8& caps) {
    // Caps that report no streams still leave stream 0 usable.
    const DWORD streams = caps.MaxStreams > 0 ? caps.MaxStreams : 1;
    return stream < streams ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT CheckGetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, UINT backBufferCount) {
    // A count of 0 is read as one back buffer, matching what AcceptPresentation resolves it to.
    const UINT count = backBufferCount > 0 ? backBufferCount : 1;
    return index < count && type <= D3DBACKBUFFER_TYPE_RIGHT ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT CheckClear(DWORD flags, bool hasDepthStencil) {
    constexpr DWORD known = D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL;
    // A clear that names no buffer is an error, as is an unknown flag bit.
    if (flags == 0 || (flags & ~known) != 0) return D3DERR_INVALIDCALL;
    if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) != 0 && !hasDepthStencil) return D3DERR_INVALIDCALL;
    return D3D_OK;
}

// A rectangle list with a count of 0 clears nothing, while a null list stands for the whole
// target.
bool ClearTouchesAnything(DWORD count, const D3DRECT* rects) { return !(count == 0 && rects != nullptr); }

HRESULT CheckRenderTarget(const D3DSURFACE_DESC& color, const D3DSURFACE_DESC* depth) {
    if ((color.Usage & D3DUSAGE_RENDERTARGET) == 0 || D3DFormatIsDepth(color.Format)) return D3DERR_INVALIDCALL;
    if (!depth) return D3D_OK;
    if ((depth->Usage & D3DUSAGE_DEPTHSTENCIL) == 0 || !D3DFormatIsDepth(depth->Format)) return D3DERR_INVALIDCALL;
    // The depth surface may be larger than the colour target but not smaller in either direction.
    return depth->Width < color.Width || depth->Height < color.Height ? D3DERR_INVALIDCALL : D3D_OK;
}

HRESULT CheckCopyRects(const D3DSURFACE_DESC& source, const D3DSURFACE_DESC& destination, const RECT* sourceRects,
                       UINT rectCount, const POINT* destPoints) {
    if (source.Format != destination.Format || D3DFormatIsDepth(source.Format) ||
        D3DFormatIsBlockCompressed(source.Format)) {
        return D3DERR_INVALIDCALL;
    }
    const RECT whole{0, 0, static_cast<LONG>(source.Width), static_cast<LONG>(source.Height)};
    // Without source rectangles the whole source is copied once and rectCount is ignored.
    const UINT count = sourceRects ? rectCount : 1;
    // Every rectangle is checked before any is copied, so a bad one leaves the destination alone.
    for (UINT i = 0; i < count; ++i) {
        const RECT& r = sourceRects ? sourceRects[i] : whole;
        if (!RectInside(r, source.Width, source.Height)) return D3DERR_INVALIDCALL;
        const LONG x = destPoints ? destPoints[i].x : r.left;
        const LONG y = destPoints ? destPoints[i].y : r.top;
        // The copy keeps its size and only moves: {10, 10, 30, 20} sent to point (100, 50) lands
        // on {100, 50, 120, 60}. Without points it keeps its source position.
        const RECT at{x, y, x + (r.right - r.left), y + (r.bottom - r.top)};
        if (!RectInside(at, destination.Width, destination.Height)) return D3DERR_INVALIDCALL;
    }
    return D3D_OK;
}

HRESULT CheckUpdateTexture(const TextureShape& source, const TextureShape& destination) {
    // Updates go from system memory to the default pool only, and the source needs at least as
    // many levels as the destination.
    if (source.pool != D3DPOOL_SYSTEMMEM || destination.pool != D3DPOOL_DEFAULT ||
        source.format != destination.format || source.levels < destination.levels) {
        return D3DERR_INVALIDCALL;
    }
    // Levels line up from the smallest end.
    const UINT skip = source.levels - destination.levels;
    for (UINT i = 0; i < destination.levels; ++i) {
        // For example, a 256 x 256 source with 9 levels and a 64 x 64 destination with 7 give skip
        // 2, and source level 2 is 64 x 64 like destination level 0.
        if (LevelSize(source.width, i + skip) != LevelSize(destination.width, i) ||
            LevelSize(source.height, i + skip) != LevelSize(destination.height, i)) {
            return D3DERR_INVALIDCALL;
        }
    }
    return D3D_OK;
}

// ---------------------------------------------------------------------------------------------
// Draws

namespace {

HRESULT CheckVertexRange(const StreamBinding& stream, UINT firstVertex, UINT count) {
    if (!stream.bound || stream.stride == 0) return D3DERR_INVALIDCALL;
    // The end of the last vertex must lie within the buffer: vertices 2 to 5 at stride 20 need 120
    // bytes. The sum is taken in 64 bits so that it cannot wrap.
    return (0ull + firstVertex + count) * stream.stride <= stream.length ? D3D_OK : D3DERR_INVALIDCALL;
}

}  // namespace

HRESULT CheckDrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount, const StreamBinding& stream) {
    if (!ValidPrimitiveType(type)) return D3DERR_INVALIDCALL;
    return CheckVertexRange(stream, startVertex, ElementCount(type, primitiveCount));
}

HRESULT CheckDrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount, UINT startIndex,
                                  UINT primitiveCount, const StreamBinding& stream, const IndexBinding& indices) {
    if (!ValidPrimitiveType(type) || !indices.bound) return D3DERR_INVALIDCALL;
    // The base index shifts the vertices but not the index values. With base 100, minIndex 4 and
    // vertexCount 8, the stream must hold vertices 104 to 111, while the indices themselves must
    // lie in 4 to 11.
    if (CheckVertexRange(stream, indices.baseVertexIndex + minIndex, vertexCount) != D3D_OK) {
        return D3DERR_INVALIDCALL;
    }
    const UINT size = indices.wide ? 4 : 2;
    const UINT count = ElementCount(type, primitiveCount);
    // Has to precede the scan below, which reads count indices from startIndex on.
    if ((0ull + startIndex + count) * size > indices.length) return D3DERR_INVALIDCALL;
    // Missing index memory matters only when there is something to read.
    if (count > 0 && !indices.memory) return D3DERR_INVALIDCALL;
    // Reads through all the indices of the draw, so the cost grows with the index count.
    return count == 0 || IndicesWithin(indices.memory + static_cast<std::size_t>(startIndex) * size, indices.wide,
                                       count, minIndex, vertexCount)
               ? D3D_OK
               : D3DERR_INVALIDCALL;
}

// The length of the caller's memory is unknown here, so only a missing pointer can be refused, and
// an empty draw may pass null.
HRESULT CheckDrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride) {
    if (!ValidPrimitiveType(type) || stride == 0) return D3DERR_INVALIDCALL;
    return primitiveCount > 0 && !vertices ? D3DERR_INVALIDCALL : D3D_OK;
}

HRESULT CheckDrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount, UINT primitiveCount,
                                    const void* indices, D3DFORMAT indexFormat, const void* vertices, UINT stride) {
    const bool wide = indexFormat == D3DFMT_INDEX32;
    if (!ValidPrimitiveType(type) || stride == 0 || (indexFormat != D3DFMT_INDEX16 && !wide)) {
        return D3DERR_INVALIDCALL;
    }
    const UINT count = ElementCount(type, primitiveCount);
    // An empty draw succeeds without its pointers being looked at, but only after type, stride and
    // index format have passed.
    if (count == 0) return D3D_OK;
    if (!indices || !vertices) return D3DERR_INVALIDCALL;
    // Holds the indices to the range the caller declared; whether the vertex memory really covers
    // that range cannot be told from a bare pointer.
    return IndicesWithin(static_cast<const BYTE*>(indices), wide, count, minIndex, vertexCount) ? D3D_OK
                                                                                                : D3DERR_INVALIDCALL;
}

}  // namespace d3d8front

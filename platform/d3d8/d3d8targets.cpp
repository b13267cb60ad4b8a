// The front's resource and target calls: creation with its checks, copies between surfaces and
// textures, and the render targets with their references. The back end makes the objects,
// holds their memory and draws into the targets; what a call may ask is decided here, once.
#include <cstring>

#include "platform/d3d8/d3d8device.h"
#include "platform/d3d8/d3d8format.h"

namespace d3d8front {

// The flag decides once, at construction, whether this child keeps its device alive. It is stored
// because the destructor must undo exactly what was done here.
DeviceChild::DeviceChild(FrontDevice* device, bool holdsDevice) : device_(device), holdsDevice_(holdsDevice) {
    if (holdsDevice_) device_->AddRef();
}

// A base destructor runs after those of the derived classes, so they can still use the device that
// this child holds.
DeviceChild::~DeviceChild() {
    // This may be the last reference, in which case the device goes away inside the call; nothing
    // may touch `device_` after it.
    if (holdsDevice_) device_->Release();
}

// The reference added here belongs to the caller, who releases it, and it is added even when the
// child itself holds none. A null `device` is refused before any count changes.
HRESULT DeviceChild::HandOutDevice(IDirect3DDevice8** device) const {
    if (!device) return D3DERR_INVALIDCALL;
    device_->AddRef();
    *device = device_;
    return D3D_OK;
}

// Tells whether an object came from this very device. The cast gives null for a null pointer and
// for an object that is no DeviceChild, and the owner comparison turns away children of another
// device. Null therefore answers false, and callers that allow null must test for it first.
bool FrontDevice::Made(IUnknown* object) const {
    const auto* child = dynamic_cast<const DeviceChild*>(object);
    return child && child->OwnerDevice() == this;
}

HRESULT FrontDevice::GetDisplayMode(D3DDISPLAYMODE* mode) {
    // The null test sits inside the traced body, so a refused call goes through the trace like any
    // other.
    return Traced(RecordOp::GetDisplayMode,
                  [&]() -> HRESULT { return mode ? DisplayMode(*mode) : D3DERR_INVALIDCALL; });
}

// Every Create* call: its checks (`check`, the shared checks' answer), then the back end's
// memory; the log has the arguments (`logged`, in the call's order) and what was made.
template <class Interface>
HRESULT FrontDevice::Create(RecordOp op, HRESULT check, const ResourceRequest& request, Interface** out,
                            std::initializer_list<DWORD> logged) {
    // Cleared before the trace is entered: a hook may fail the call without the body running, and
    // the caller must still find null.
    if (out) *out = nullptr;
    return Traced(
        op,
        [&]() -> HRESULT {
            if (!out) return D3DERR_INVALIDCALL;
            // The shared checks have already run when the arguments were evaluated; their answer
            // waits until here so that it is returned from within the traced call. A null `out`
            // takes precedence over it.
            if (check != D3D_OK) return check;
            IUnknown* made = nullptr;
            const HRESULT hr = Make(request, &made);
            // The cast is unchecked, so the kind in `request` and the `Interface` type have to
            // agree at each caller. On other results `out` stays null.
            if (hr == D3D_OK) *out = static_cast<Interface*>(made);
            return hr;
        },
        [&](RecordedCall& c) {
            c.With(logged);
            // Because `out` was cleared at entry, a refused call logs null and not whatever the
            // caller's variable held before.
            c.created = out ? *out : nullptr;
        });
}

HRESULT FrontDevice::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                   IDirect3DTexture8** texture) {
    // Zero levels asks for the full chain down to 1 by 1, so 256 by 64 means nine levels. Only the
    // back end's request gets the resolved number; the check and the log see the caller's zero.
    // The size has not been checked yet at this point.
    const UINT resolved = levels == 0 ? FullChainLevels(width, height) : levels;
    return Create(RecordOp::CreateTexture, CheckCreateTexture(width, height, levels, usage, format, pool, Caps()),
                  {.kind = ResourceKind::Texture,
                   .width = width,
                   .height = height,
                   .levels = resolved,
                   .usage = usage,
                   .format = format,
                   .pool = pool},
                  texture, {width, height, levels, usage, DWORD(format), DWORD(pool)});
}

HRESULT FrontDevice::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                        IDirect3DVertexBuffer8** buffer) {
    // Vertex buffers are described by length and `fvf`; the request's size and format fields keep
    // their defaults.
    return Create(RecordOp::CreateVertexBuffer, CheckCreateVertexBuffer(length, usage, fvf, pool),
                  {.kind = ResourceKind::VertexBuffer, .length = length, .usage = usage, .fvf = fvf, .pool = pool},
                  buffer, {length, usage, fvf, DWORD(pool)});
}

HRESULT FrontDevice::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                       IDirect3DIndexBuffer8** buffer) {
    // An index buffer differs from a vertex buffer in carrying a format in place of `fvf`, both in
    // the request and in the third logged number.
    return Create(RecordOp::CreateIndexBuffer, CheckCreateIndexBuffer(length, usage, format, pool),
                  {.kind = ResourceKind::IndexBuffer, .length = length, .usage = usage, .format = format, .pool = pool},
                  buffer, {length, usage, DWORD(format), DWORD(pool)});
}

namespace {

// Common request for the three standalone surface calls, which take no usage, pool or level count;
// those fields keep the request's defaults.
ResourceRequest SurfaceRequest(ResourceKind kind, UINT width, UINT height, D3DFORMAT format,
                               D3DMULTISAMPLE_TYPE multiSample, bool lockable) {
    return {.kind = kind,
            .width = width,
            .height = height,
            .format = format,
            .multiSample = multiSample,
            .lockable = lockable};
}

}  // namespace

HRESULT FrontDevice::CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                        BOOL lockable, IDirect3DSurface8** surface) {
    // Any nonzero `lockable` counts as true for the request, while the log keeps the number as it
    // was passed.
    return Create(RecordOp::CreateRenderTarget,
                  CheckCreateSurface(SurfaceKind::RenderTarget, width, height, format, multiSample, Caps()),
                  SurfaceRequest(ResourceKind::RenderTarget, width, height, format, multiSample, lockable != FALSE),
                  surface, {width, height, DWORD(format), DWORD(multiSample), DWORD(lockable)});
}

// Only the one lockable depth format can be locked.
HRESULT FrontDevice::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                               D3DMULTISAMPLE_TYPE multiSample, IDirect3DSurface8** surface) {
    return Create(
        RecordOp::CreateDepthStencilSurface,
        CheckCreateSurface(SurfaceKind::DepthStencil, width, height, format, multiSample, Caps()),
        SurfaceRequest(ResourceKind::DepthStencil, width, height, format, multiSample, format == D3DFMT_D16_LOCKABLE),
        surface, {width, height, DWORD(format), DWORD(multiSample)});
}

HRESULT FrontDevice::CreateImageSurface(UINT width, UINT height, D3DFORMAT format, IDirect3DSurface8** surface) {
    // Image surfaces are requested as lockable and without multisampling. The call has no
    // arguments for either, so the log holds just three numbers.
    return Create(RecordOp::CreateImageSurface,
                  CheckCreateSurface(SurfaceKind::Image, width, height, format, D3DMULTISAMPLE_NONE, Caps()),
                  SurfaceRequest(ResourceKind::Image, width, height, format, D3DMULTISAMPLE_NONE, true), surface,
                  {width, height, DWORD(format)});
}

// ---------------------------------------------------------------------------------------------
// Copies

// Copies run between two objects of this device, neither of them locked nor both the same.
template <class Interface, class Facts>
bool FrontDevice::Copyable(Interface* source, Interface* destination, Facts& from, Facts& to) const {
    // Ownership is settled before FactsOf is called, so it is never asked about null or a foreign
    // object. When this line refuses, `from` and `to` are left as they were.
    if (!Made(source) || !Made(destination) || source == destination) return false;
    from = FactsOf(source);
    to = FactsOf(destination);
    return !from.locked && !to.locked;
}

// Copies on the CPU: both surfaces are mapped, then each rectangle is moved row by row. All checks
// come before the first mapping, so a refused call has nothing to undo.
HRESULT FrontDevice::CopyRects(IDirect3DSurface8* source, const RECT* sourceRects, UINT rectCount,
                               IDirect3DSurface8* destination, const POINT* destPoints) {
    return Traced(
        RecordOp::CopyRects,
        [&]() -> HRESULT {
            SurfaceFacts from, to;
            if (!Copyable(source, destination, from, to)) return D3DERR_INVALIDCALL;
            // The copy loop below does no bounds tests of its own and relies on this check having
            // passed.
            if (const HRESULT hr = CheckCopyRects(from.desc, to.desc, sourceRects, rectCount, destPoints);
                hr != D3D_OK) {
                return hr;
            }
            SurfaceMemory src, dst;
            if (const HRESULT hr = MapSurface(source, false, src); hr != D3D_OK) return hr;
            if (const HRESULT hr = MapSurface(destination, true, dst); hr != D3D_OK) {
                // The source is already mapped here and would stay so if only the error were
                // returned.
                UnmapSurface(source);
                return hr;
            }
            const RECT whole{0, 0, static_cast<LONG>(from.desc.Width), static_cast<LONG>(from.desc.Height)};
            // Without rectangles the whole source is copied once, and `rectCount` plays no part in
            // the loop.
            const UINT count = sourceRects ? rectCount : 1;
            const std::size_t bytesPerPixel = D3DFormatBitsPerPixel(from.desc.Format) / 8;
            for (UINT i = 0; i < count; ++i) {
                const RECT& r = sourceRects ? sourceRects[i] : whole;
                // Without points each rectangle lands at the coordinates it has in the source.
                const POINT at = destPoints ? destPoints[i] : POINT{r.left, r.top};
                // The right and bottom edges are exclusive: left 10 and right 26 make 16 pixels,
                // or 64 bytes at 32 bits per pixel. An empty rectangle copies nothing.
                const std::size_t rowBytes = static_cast<std::size_t>(r.right - r.left) * bytesPerPixel;
                for (LONG y = 0; y < r.bottom - r.top; ++y) {
                    // Rows are stepped by each surface's own pitch, which may exceed the bytes of
                    // a row. With top 2, `y` 1, left 10, pitch 1024 and 4 bytes per pixel, the
                    // source offset is 3 * 1024 + 40 = 3112.
                    const BYTE* row =
                        src.bits + static_cast<std::size_t>(r.top + y) * src.pitch + r.left * bytesPerPixel;
                    std::memmove(dst.bits + static_cast<std::size_t>(at.y + y) * dst.pitch + at.x * bytesPerPixel, row,
                                 rowBytes);
                }
            }
            UnmapSurface(destination);
            UnmapSurface(source);
            return D3D_OK;
        },
        [&](RecordedCall& c) {
            // The rectangle and point arrays are logged as addresses only; their contents are not
            // copied into the record.
            c.With({rectCount}, {source, sourceRects, destination, destPoints});
        });
}

HRESULT FrontDevice::UpdateTexture(IDirect3DBaseTexture8* source, IDirect3DBaseTexture8* destination) {
    return Traced(
        RecordOp::UpdateTexture,
        [&]() -> HRESULT {
            TextureFacts from, to;
            if (!Copyable(source, destination, from, to)) return D3DERR_INVALIDCALL;
            if (const HRESULT hr = CheckUpdateTexture(from.shape, to.shape); hr != D3D_OK) return hr;
            // The last argument is how many more levels the source has than the destination: 8
            // against 5 gives 3.
            return CopyTextureLevels(source, destination, from.shape.levels - to.shape.levels);
        },
        [&](RecordedCall& c) {
            c.With({}, {source, destination});
        });
}

// ---------------------------------------------------------------------------------------------
// Targets

void FrontDevice::Retarget(TargetSlot& slot, IDirect3DSurface8* surface, bool deviceOwned) {
    // Surfaces owned by the device are kept in the slot without a reference. The slot remembers
    // which case applied, so a later change releases only what was counted.
    const bool hold = surface && !deviceOwned;
    // The new reference comes before the old one is dropped. If the same surface is set again and
    // the slot has its only reference, the count goes 1, 2, 1; the other order would destroy it.
    if (hold) surface->AddRef();
    if (slot.held) slot.surface->Release();
    slot = {surface, hold};
}

// Drawing into a new target starts with a viewport that covers it.
void FrontDevice::UseTargets(IDirect3DSurface8* color, const SurfaceFacts& colorFacts, IDirect3DSurface8* depth,
                             const SurfaceFacts& depthFacts) {
    // Both slots change together. A null depth surface simply empties the second one, and of
    // `depthFacts` only the ownership flag is read.
    Retarget(target_, color, colorFacts.deviceOwned);
    Retarget(depthTarget_, depth, depthFacts.deviceOwned);
    targetWidth_ = colorFacts.desc.Width;
    targetHeight_ = colorFacts.desc.Height;
    // A 640 by 480 target gets the viewport 0, 0, 640, 480 with depth 0 to 1, replacing whatever
    // viewport was set before. The marks on the next line are added to those already pending.
    viewport_ = D3DVIEWPORT8{0, 0, targetWidth_, targetHeight_, 0.0f, 1.0f};
    dirty_ |= kChangedViewport | kChangedBlock;
}

HRESULT FrontDevice::StartTargets(IDirect3DSurface8* backBuffer, IDirect3DSurface8* depthStencil) {
    SurfaceFacts facts = FactsOf(backBuffer);
    // Both starting surfaces are treated as the device's own, so neither slot takes a reference.
    // The back buffer's facts can stand in for the depth surface because UseTargets takes nothing
    // but this flag from them.
    facts.deviceOwned = true;
    UseTargets(backBuffer, facts, depthStencil, facts);
    return BindTargets(backBuffer, depthStencil);
}

HRESULT FrontDevice::GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface8** surface) {
    if (surface) *surface = nullptr;
    return Traced(
        RecordOp::GetBackBuffer,
        [&]() -> HRESULT {
            if (!surface) return D3DERR_INVALIDCALL;
            // The index is only validated and does not select a surface.
            if (const HRESULT hr = CheckGetBackBuffer(index, type, presentation_.BackBufferCount); hr != D3D_OK) {
                return hr;
            }
            // Every back buffer of the chain is the one surface the device presents.
            *surface = BackBufferSurface();
            (*surface)->AddRef();
            return D3D_OK;
        },
        [&](RecordedCall& c) {
            c.With({index, DWORD(type)});
        });
}

HRESULT FrontDevice::SetRenderTarget(IDirect3DSurface8* renderTarget, IDirect3DSurface8* depthStencil) {
    return Traced(
        RecordOp::SetRenderTarget,
        [&]() -> HRESULT {
            // A null colour surface keeps the current one, whereas a null depth surface means
            // drawing without depth. The viewport is reset in either case.
            IDirect3DSurface8* color = renderTarget ? renderTarget : target_.surface;
            // Made answers false for null, so the permitted null depth surface has to be let
            // through separately.
            if (!Made(color) || (depthStencil && !Made(depthStencil))) return D3DERR_INVALIDCALL;
            const SurfaceFacts colorFacts = FactsOf(color);
            const SurfaceFacts depthFacts = depthStencil ? FactsOf(depthStencil) : SurfaceFacts{};
            if (const HRESULT hr = CheckRenderTarget(colorFacts.desc, depthStencil ? &depthFacts.desc : nullptr);
                hr != D3D_OK) {
                return hr;
            }
            // Binding comes first: if it fails, the slots, the target size and the viewport still
            // describe the previous targets.
            if (const HRESULT hr = BindTargets(color, depthStencil); hr != D3D_OK) return hr;
            UseTargets(color, colorFacts, depthStencil, depthFacts);
            return D3D_OK;
        },
        [&](RecordedCall& c) {
            // The arguments are logged as given, so a null colour surface appears as null and not
            // as the target it stood for.
            c.With({}, {renderTarget, depthStencil});
        });
}

// Returns a counted reference that the caller must release. The slot's surface is used directly,
// so StartTargets has to have filled it.
HRESULT FrontDevice::GetRenderTarget(IDirect3DSurface8** surface) {
    if (surface) *surface = nullptr;
    return Traced(RecordOp::GetRenderTarget, [&]() -> HRESULT {
        if (!surface) return D3DERR_INVALIDCALL;
        *surface = target_.surface;
        (*surface)->AddRef();
        return D3D_OK;
    });
}

HRESULT FrontDevice::GetDepthStencilSurface(IDirect3DSurface8** surface) {
    if (surface) *surface = nullptr;
    return Traced(RecordOp::GetDepthStencilSurface, [&]() -> HRESULT {
        if (!surface) return D3DERR_INVALIDCALL;
        // Having no depth surface is a normal state with its own answer, distinct from the invalid
        // call for a null argument; the caller's pointer is null by then.
        if (!depthTarget_.surface) return D3DERR_NOTFOUND;
        *surface = depthTarget_.surface;
        (*surface)->AddRef();
        return D3D_OK;
    });
}

}  // namespace d3d8front

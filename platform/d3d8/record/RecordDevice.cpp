/*
 * Stands in for a graphics card with plain memory: the front base class takes the Direct3D calls
 * and reaches the overrides here for what is left to do. Make creates the resources, the FactsOf
 * pair and the stream and index getters give the front what its checks need, and CopyTextureLevels
 * and FillTarget write pixels. Draws and presents only advance counters that tests read. Logging
 * and injected failures go through one trace hook shared by the devices, which looks at the
 * process-wide RecordConfig() instead of keeping settings of its own.
 */
#include "platform/d3d8/record/RecordDevice.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/d3d8/d3d8format.h"
#include "platform/d3d8/d3d8front.h"
#include "platform/d3d8/record/RecordDirect3D.h"
#include "platform/d3d8/record/RecordEmit.h"

namespace front = d3d8front;

namespace {

// Owns nothing: the constructor sets it and the destructor of the same device clears it, so it
// does not outlive the device it names.
RecordDevice* lastDevice = nullptr;

// The log and the configured faults, as the front's trace hook.
class RecordTrace final : public D3D8TraceHook {
public:
    bool Fails(RecordOp op, HRESULT& result) override { return RecordFaulted(op, result); }
    // Read from the configuration each time instead of cached, so a test can switch logging while
    // a device is alive.
    bool Keeping() override { return RecordConfig().logging; }
    void Keep(RecordedCall&& call) override { RecordCalls().Append(std::move(call)); }
};
// One object serves all devices, since it has no fields. Each device hands its address to the
// front, so it has to live longer than they do.
RecordTrace recordTrace;

// Surfaces and textures of up to the configured size; guards every allocation the device makes.
bool WithinResourceLimit(D3DFORMAT format, UINT width, UINT height) {
    // The row size is widened before it is multiplied by the row count, so the product is not cut
    // to 32 bits. A 1024 by 1024 X8R8G8B8 surface without padding takes 4096 * 1024 = 4194304
    // bytes, under the default limit of 268435456. For a texture this measures the top level, not
    // the sum of its levels.
    const unsigned long long bytes =
        static_cast<unsigned long long>(D3DFormatRowPitch(format, width) + RecordConfig().pitchPadding) *
        D3DFormatRowCount(format, height);
    return bytes <= RecordConfig().maxResourceBytes;
}

front::TextureShape ShapeOf(const RecordTexture& texture) {
    const RecordSurface& top = texture.LevelSurface(0);
    return {texture.Pool(), texture.Format(), top.Width(), top.Height(), texture.Levels()};
}

}  // namespace

RecordDevice* LastRecordDevice() { return lastDevice; }

RecordDevice::RecordDevice(RecordDirect3D* direct3d, UINT adapter, D3DDEVTYPE type, HWND focusWindow,
                           DWORD behaviorFlags, const D3DPRESENT_PARAMETERS& presentation, const D3DCAPS8& caps,
                           const D3DDISPLAYMODE& displayMode)
    : FrontDevice(direct3d, &recordTrace),
      adapter_(adapter),
      type_(type),
      focusWindow_(focusWindow),
      behaviorFlags_(behaviorFlags),
      caps_(caps),
      displayMode_(displayMode) {
    ++RecordLive().devices;
    const D3DPRESENT_PARAMETERS& pp = presentation;
    const bool lockableBackBuffer = (pp.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) != 0;
    // The device's own surfaces: their references are the device's.
    backBuffer_ =
        new RecordSurface(this, pp.BackBufferWidth, pp.BackBufferHeight, pp.BackBufferFormat, D3DUSAGE_RENDERTARGET,
                          D3DPOOL_DEFAULT, pp.MultiSampleType, lockableBackBuffer, nullptr, 0, true);
    // Without this request autoDepthStencil_ stays null, and the device starts with no
    // depth-stencil target.
    if (pp.EnableAutoDepthStencil) {
        autoDepthStencil_ = new RecordSurface(this, pp.BackBufferWidth, pp.BackBufferHeight, pp.AutoDepthStencilFormat,
                                              D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT, pp.MultiSampleType,
                                              pp.AutoDepthStencilFormat == D3DFMT_D16_LOCKABLE, nullptr, 0, true);
    }
    ResetState(pp, caps_);
    // Both surfaces must exist by now, because their pointers become the first targets.
    StartTargets(backBuffer_, autoDepthStencil_);
    lastDevice = this;
}

RecordDevice::~RecordDevice() {
    // State blocks and bindings are let go while the device's own surfaces still exist, since a
    // binding may refer to one of them. The surfaces are then deleted outright rather than
    // released, and deleting a null autoDepthStencil_ does nothing.
    ReleaseStateBlocks();
    ReleaseBindings();
    delete backBuffer_;
    delete autoDepthStencil_;
    --RecordLive().devices;
    // With devices A and then B created, destroying A leaves the pointer at B. Destroying B leaves
    // null; there is no falling back to A.
    if (lastDevice == this) {
        lastDevice = nullptr;
    }
}

front::TextureFacts RecordDevice::FactsOf(IDirect3DBaseTexture8* texture) const {
    // Every base texture this device makes is a RecordTexture.
    const auto* t = static_cast<const RecordTexture*>(texture);
    front::TextureFacts facts{ShapeOf(*t), false};
    // One locked level is enough to mark the whole texture as locked.
    for (UINT i = 0; i < t->Levels(); ++i) {
        facts.locked = facts.locked || t->LevelSurface(i).IsLocked();
    }
    return facts;
}

front::SurfaceFacts RecordDevice::FactsOf(IDirect3DSurface8* surface) const {
    const auto* s = static_cast<const RecordSurface*>(surface);
    // The last value is true just for the two surfaces the device made for itself, recognised by
    // address.
    return {s->Desc(), s->IsLocked(), s == backBuffer_ || s == autoDepthStencil_};
}

// ---------------------------------------------------------------------------------------------

HRESULT RecordDevice::DisplayMode(D3DDISPLAYMODE& mode) {
    // The mode settled by CreateDevice: the desktop's for a windowed device, the matched list
    // entry for a full-screen one.
    mode = displayMode_;
    return D3D_OK;
}

// Only the colour is kept (FillTarget); presenting shows nothing.
HRESULT RecordDevice::ClearTargets(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float, DWORD) {
    if (flags & D3DCLEAR_TARGET) {
        // A count of zero means the whole viewport, even if the caller passed a rectangle pointer
        // with it.
        FillTarget(count, count > 0 ? rects : nullptr, color);
    }
    return D3D_OK;
}

HRESULT RecordDevice::PresentFrame(const RECT*, const RECT*) {
    ++presentCount_;
    return D3D_OK;
}

void RecordDevice::FillTarget(DWORD count, const D3DRECT* rects, D3DCOLOR color) {
    // Only the colour of a 32-bit target is kept: the viewport, or each rectangle within it.
    if (D3DFormatBitsPerPixel(renderTarget_->Format()) != 32) {
        return;
    }
    // Edges are signed because rectangles may have negative coordinates, and the right and bottom
    // edges are exclusive.
    const LONG vx0 = static_cast<LONG>(viewport_.X);
    const LONG vy0 = static_cast<LONG>(viewport_.Y);
    const LONG vx1 = static_cast<LONG>(viewport_.X + viewport_.Width);
    const LONG vy1 = static_cast<LONG>(viewport_.Y + viewport_.Height);
    // Clips to the viewport, then fills. With a viewport of 640 by 480 at the origin, the
    // rectangle (-10, 20, 100, 600) becomes (0, 20, 100, 480). One wholly outside ends up with a
    // start at or past its end, so a loop runs zero times. The viewport is the sole bound here, so
    // it must lie within the target.
    auto fill = [&](LONG x0, LONG y0, LONG x1, LONG y1) {
        x0 = std::max(x0, vx0);
        y0 = std::max(y0, vy0);
        x1 = std::min(x1, vx1);
        y1 = std::min(y1, vy1);
        for (LONG y = y0; y < y1; ++y) {
            // Rows are found by pitch, not by width times 4, because pitchPadding may lengthen
            // them.
            BYTE* row = renderTarget_->Bits() + static_cast<std::size_t>(y) * renderTarget_->Pitch();
            for (LONG x = x0; x < x1; ++x) {
                std::memcpy(row + static_cast<std::size_t>(x) * 4, &color, 4);
            }
        }
    };
    if (rects == nullptr) {
        fill(vx0, vy0, vx1, vy1);
        return;
    }
    for (DWORD i = 0; i < count; ++i) {
        fill(rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2);
    }
}

// ---------------------------------------------------------------------------------------------
// Resources

// Within the configured limits; an allocation that fails is a refusal, not a crash.
HRESULT RecordDevice::Make(const front::ResourceRequest& r, IUnknown** object) {
    using Kind = front::ResourceKind;
    const bool buffer = r.kind == Kind::VertexBuffer || r.kind == Kind::IndexBuffer;
    // Buffers are measured by their byte length alone, as they have no rows to pad.
    if (buffer ? r.length > RecordConfig().maxResourceBytes : !WithinResourceLimit(r.format, r.width, r.height)) {
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    HRESULT hr = D3D_OK;
    // Read only by the shared RenderTarget and DepthStencil case below; the other kinds ignore it.
    const DWORD targetUsage = r.kind == Kind::RenderTarget ? D3DUSAGE_RENDERTARGET : D3DUSAGE_DEPTHSTENCIL;
    switch (r.kind) {
        case Kind::Texture:
            *object = RecordCreate<RecordTexture>(hr, this, r.width, r.height, r.levels, r.usage, r.format, r.pool);
            break;
        case Kind::VertexBuffer:
            *object = RecordCreate<RecordVertexBuffer>(hr, this, r.length, r.usage, r.fvf, r.pool);
            break;
        case Kind::IndexBuffer:
            *object = RecordCreate<RecordIndexBuffer>(hr, this, r.length, r.usage, r.format, r.pool);
            break;
        case Kind::RenderTarget:
        case Kind::DepthStencil:
            *object = RecordCreate<RecordSurface>(hr, this, r.width, r.height, r.format, targetUsage, D3DPOOL_DEFAULT,
                                                  r.multiSample, r.lockable, nullptr, 0U, false);
            break;
        case Kind::Image:
            *object = RecordCreate<RecordSurface>(hr, this, r.width, r.height, r.format, DWORD{0}, D3DPOOL_SYSTEMMEM,
                                                  D3DMULTISAMPLE_NONE, true, nullptr, 0U, false);
            break;
    }
    return hr;
}

HRESULT RecordDevice::MapSurface(IDirect3DSurface8* surface, bool, front::SurfaceMemory& memory) {
    auto* s = static_cast<RecordSurface*>(surface);
    // Hands out the surface's own memory rather than a copy, so writes land at once and
    // UnmapSurface has nothing to do.
    memory = {s->Bits(), s->Pitch()};
    return D3D_OK;
}

HRESULT RecordDevice::CopyTextureLevels(IDirect3DBaseTexture8* source, IDirect3DBaseTexture8* destination, UINT skip) {
    auto* src = static_cast<RecordTexture*>(source);
    auto* dst = static_cast<RecordTexture*>(destination);
    for (UINT i = 0; i < dst->Levels(); ++i) {
        // The destination's level count drives the loop, so the source needs at least that many
        // levels plus skip. With a source 256 wide, a destination 64 wide and skip 2, destination
        // level 0 takes source level 2.
        const RecordSurface& from = src->LevelSurface(i + skip);
        RecordSurface& to = dst->LevelSurface(i);
        const UINT rowBytes = D3DFormatRowPitch(from.Format(), from.Width());
        const UINT rows = D3DFormatRowCount(from.Format(), from.Height());
        // Each side advances by its own pitch while only the unpadded row bytes are copied.
        for (UINT y = 0; y < rows; ++y) {
            std::memcpy(to.Bits() + static_cast<std::size_t>(y) * to.Pitch(),
                        from.Bits() + static_cast<std::size_t>(y) * from.Pitch(), rowBytes);
        }
    }
    return D3D_OK;
}

HRESULT RecordDevice::BindTargets(IDirect3DSurface8* color, IDirect3DSurface8* depth) {
    // Plain pointers without AddRef, as the front holds the references. The casts rely on both
    // surfaces having been made by this device.
    renderTarget_ = static_cast<RecordSurface*>(color);
    depthStencil_ = static_cast<RecordSurface*>(depth);
    return D3D_OK;
}

// ---------------------------------------------------------------------------------------------
// Streams and drawing

d3d8front::StreamBinding RecordDevice::StreamZero() const {
    const StreamSlot& stream = streams_[0];
    const auto* buffer = static_cast<const RecordVertexBuffer*>(stream.buffer);
    // An unbound stream reports length 0, so the buffer is not touched when it is null.
    return {buffer != nullptr, stream.stride, buffer ? buffer->Length() : 0};
}

front::IndexBinding RecordDevice::BoundIndexMemory() const {
    front::IndexBinding binding;
    if (const auto* ib = static_cast<const RecordIndexBuffer*>(indices_)) {
        binding = {true, ib->Desc().Format == D3DFMT_INDEX32, ib->Length(), ib->Bytes(), baseVertexIndex_};
    }
    return binding;
}

// Nothing is drawn: the front has checked the draw, and the log has it.
HRESULT RecordDevice::Draw(const front::DrawCall&) {
    ++drawCount_;
    return D3D_OK;
}

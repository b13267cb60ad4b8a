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

RecordDevice* lastDevice = nullptr;

// The log and the configured faults, as the front's trace hook.
class RecordTrace final : public D3D8TraceHook {
public:
    bool Fails(RecordOp op, HRESULT& result) override { return RecordFaulted(op, result); }
    bool Keeping() override { return RecordConfig().logging; }
    void Keep(RecordedCall&& call) override { RecordCalls().Append(std::move(call)); }
};
RecordTrace recordTrace;

// Surfaces and textures of up to the configured size; guards every allocation the device makes.
bool WithinResourceLimit(D3DFORMAT format, UINT width, UINT height) {
    const unsigned long long bytes =
        static_cast<unsigned long long>(D3DFormatRowPitch(format, width) + RecordConfig().pitchPadding) *
        D3DFormatRowCount(format, height);
    return bytes <= RecordConfig().maxResourceBytes;
}

template <class T>
void Rebind(T*& slot, T* object) {
    if (object) {
        object->AddRef();
    }
    if (slot) {
        slot->Release();
    }
    slot = object;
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
      presentation_(presentation),
      caps_(caps),
      displayMode_(displayMode) {
    ++RecordLive().devices;
    const bool lockableBackBuffer = (presentation_.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) != 0;
    backBuffer_ = new RecordSurface(this, presentation_.BackBufferWidth, presentation_.BackBufferHeight,
                                    presentation_.BackBufferFormat, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT,
                                    presentation_.MultiSampleType, lockableBackBuffer, nullptr, 0);
    Rebind(renderTarget_, backBuffer_);
    if (presentation_.EnableAutoDepthStencil) {
        autoDepthStencil_ = new RecordSurface(this, presentation_.BackBufferWidth, presentation_.BackBufferHeight,
                                              presentation_.AutoDepthStencilFormat, D3DUSAGE_DEPTHSTENCIL,
                                              D3DPOOL_DEFAULT, presentation_.MultiSampleType,
                                              presentation_.AutoDepthStencilFormat == D3DFMT_D16_LOCKABLE, nullptr, 0);
        Rebind(depthStencil_, autoDepthStencil_);
    }
    ResetState(presentation_, caps_);
    ResetViewportTo(*backBuffer_);
    lastDevice = this;
}

RecordDevice::~RecordDevice() {
    ReleaseStateBlocks();
    Unbind();
    if (backBuffer_) {
        backBuffer_->Release();
    }
    if (autoDepthStencil_) {
        autoDepthStencil_->Release();
    }
    // Whatever the application still holds outlives the device, detached from it.
    for (RecordDeviceChild* child : children_) {
        child->DetachFromDevice();
    }
    children_.clear();
    --RecordLive().devices;
    if (lastDevice == this) {
        lastDevice = nullptr;
    }
}

void RecordDevice::Unbind() {
    ReleaseBindings();
    Rebind(renderTarget_, static_cast<RecordSurface*>(nullptr));
    Rebind(depthStencil_, static_cast<RecordSurface*>(nullptr));
}

// Objects of another device, or of another device library, are the caller's mistake.
bool RecordDevice::Owns(const RecordDeviceChild* child) const { return child && child->OwnerDevice() == this; }

bool RecordDevice::OwnsTexture(IDirect3DBaseTexture8* texture, D3DPOOL& pool) const {
    const auto* t = dynamic_cast<const RecordTexture*>(texture);
    if (!Owns(t)) {
        return false;
    }
    pool = t->Pool();
    return true;
}

bool RecordDevice::OwnsBuffer(IDirect3DVertexBuffer8* buffer) const {
    return Owns(dynamic_cast<const RecordVertexBuffer*>(buffer));
}

bool RecordDevice::OwnsBuffer(IDirect3DIndexBuffer8* buffer) const {
    return Owns(dynamic_cast<const RecordIndexBuffer*>(buffer));
}

void RecordDevice::TargetSize(UINT& width, UINT& height) const {
    width = renderTarget_->Width();
    height = renderTarget_->Height();
}

void RecordDevice::ResetViewportTo(const RecordSurface& target) {
    viewport_ = D3DVIEWPORT8{0, 0, target.Width(), target.Height(), 0.0f, 1.0f};
}

// ---------------------------------------------------------------------------------------------

HRESULT RecordDevice::GetDisplayMode(D3DDISPLAYMODE* mode) {
    return RecordGetCopy(RecordOp::GetDisplayMode, this, displayMode_, mode);
}

// Only the colour is kept (FillTarget); presenting shows nothing.
HRESULT RecordDevice::ClearTargets(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float, DWORD) {
    if (flags & D3DCLEAR_TARGET) {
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
    const LONG vx0 = static_cast<LONG>(viewport_.X);
    const LONG vy0 = static_cast<LONG>(viewport_.Y);
    const LONG vx1 = static_cast<LONG>(viewport_.X + viewport_.Width);
    const LONG vy1 = static_cast<LONG>(viewport_.Y + viewport_.Height);
    auto fill = [&](LONG x0, LONG y0, LONG x1, LONG y1) {
        x0 = std::max(x0, vx0);
        y0 = std::max(y0, vy0);
        x1 = std::min(x1, vx1);
        y1 = std::min(y1, vy1);
        for (LONG y = y0; y < y1; ++y) {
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

HRESULT RecordDevice::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                    IDirect3DTexture8** texture) {
    RecordTexture* created = nullptr;
    const HRESULT hr = RecordCall(
        RecordOp::CreateTexture, this,
        [&]() -> HRESULT {
            if (!texture) {
                return D3DERR_INVALIDCALL;
            }
            if (const HRESULT hr = front::CheckCreateTexture(width, height, levels, usage, format, pool, caps_);
                hr != D3D_OK) {
                return hr;
            }
            if (!WithinResourceLimit(format, width, height)) {
                return D3DERR_OUTOFVIDEOMEMORY;
            }
            HRESULT made = D3D_OK;
            created = RecordCreate<RecordTexture>(made, this, width, height,
                                                  levels == 0 ? front::FullChainLevels(width, height) : levels, usage,
                                                  format, pool);
            *texture = created;
            return made;
        },
        [&](RecordedCall& c) {
            c.args[0] = width;
            c.args[1] = height;
            c.args[2] = levels;
            c.args[3] = usage;
            c.args[4] = format;
            c.args[5] = pool;
            c.created = created;
        });
    if (texture && FAILED(hr)) {
        *texture = nullptr;
    }
    return hr;
}

namespace {

// Vertex and index buffers are made alike: the shared check, the configured size limit, then
// the memory; the call is logged with what it made.
template <class Buffer, class Interface, class Kind>
HRESULT CreateBuffer(RecordDevice* device, RecordOp op, HRESULT check, UINT length, DWORD usage, Kind kind,
                     D3DPOOL pool, Interface** buffer) {
    Buffer* created = nullptr;
    const HRESULT hr = RecordCall(
        op, device,
        [&]() -> HRESULT {
            if (!buffer) {
                return D3DERR_INVALIDCALL;
            }
            if (check != D3D_OK) {
                return check;
            }
            if (length > RecordConfig().maxResourceBytes) {
                return D3DERR_OUTOFVIDEOMEMORY;
            }
            HRESULT made = D3D_OK;
            created = RecordCreate<Buffer>(made, device, length, usage, kind, pool);
            *buffer = created;
            return made;
        },
        [&](RecordedCall& c) {
            c.args[0] = length;
            c.args[1] = usage;
            c.args[2] = static_cast<DWORD>(kind);
            c.args[3] = pool;
            c.created = created;
        });
    if (buffer && FAILED(hr)) {
        *buffer = nullptr;
    }
    return hr;
}

}  // namespace

HRESULT RecordDevice::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                         IDirect3DVertexBuffer8** buffer) {
    return CreateBuffer<RecordVertexBuffer>(this, RecordOp::CreateVertexBuffer,
                                            front::CheckCreateVertexBuffer(length, usage, fvf, pool), length, usage,
                                            fvf, pool, buffer);
}

HRESULT RecordDevice::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                        IDirect3DIndexBuffer8** buffer) {
    return CreateBuffer<RecordIndexBuffer>(this, RecordOp::CreateIndexBuffer,
                                           front::CheckCreateIndexBuffer(length, usage, format, pool), length, usage,
                                           format, pool, buffer);
}

HRESULT RecordDevice::MakeSurface(front::SurfaceKind kind, UINT width, UINT height, D3DFORMAT format,
                                  D3DMULTISAMPLE_TYPE multiSample, bool lockable, IDirect3DSurface8** surface,
                                  RecordSurface*& created) {
    created = nullptr;
    if (!surface) {
        return D3DERR_INVALIDCALL;
    }
    if (const HRESULT hr = front::CheckCreateSurface(kind, width, height, format, multiSample, caps_); hr != D3D_OK) {
        return hr;
    }
    if (!WithinResourceLimit(format, width, height)) {
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    const DWORD usage = kind == front::SurfaceKind::RenderTarget   ? D3DUSAGE_RENDERTARGET
                        : kind == front::SurfaceKind::DepthStencil ? D3DUSAGE_DEPTHSTENCIL
                                                                   : 0;
    const D3DPOOL pool = kind == front::SurfaceKind::Image ? D3DPOOL_SYSTEMMEM : D3DPOOL_DEFAULT;
    HRESULT hr = D3D_OK;
    created =
        RecordCreate<RecordSurface>(hr, this, width, height, format, usage, pool, multiSample, lockable, nullptr, 0U);
    *surface = created;
    return hr;
}

HRESULT RecordDevice::CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                         BOOL lockable, IDirect3DSurface8** surface) {
    RecordSurface* created = nullptr;
    if (surface) {
        *surface = nullptr;
    }
    return RecordCall(
        RecordOp::CreateRenderTarget, this,
        [&]() -> HRESULT {
            return MakeSurface(front::SurfaceKind::RenderTarget, width, height, format, multiSample, lockable != FALSE,
                               surface, created);
        },
        [&](RecordedCall& c) {
            c.args[0] = width;
            c.args[1] = height;
            c.args[2] = format;
            c.args[3] = multiSample;
            c.args[4] = static_cast<DWORD>(lockable);
            c.created = created;
        });
}

HRESULT RecordDevice::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                                D3DMULTISAMPLE_TYPE multiSample, IDirect3DSurface8** surface) {
    RecordSurface* created = nullptr;
    if (surface) {
        *surface = nullptr;
    }
    return RecordCall(
        RecordOp::CreateDepthStencilSurface, this,
        [&]() -> HRESULT {
            return MakeSurface(front::SurfaceKind::DepthStencil, width, height, format, multiSample,
                               format == D3DFMT_D16_LOCKABLE, surface, created);
        },
        [&](RecordedCall& c) {
            c.args[0] = width;
            c.args[1] = height;
            c.args[2] = format;
            c.args[3] = multiSample;
            c.created = created;
        });
}

HRESULT RecordDevice::CreateImageSurface(UINT width, UINT height, D3DFORMAT format, IDirect3DSurface8** surface) {
    RecordSurface* created = nullptr;
    if (surface) {
        *surface = nullptr;
    }
    return RecordCall(
        RecordOp::CreateImageSurface, this,
        [&]() -> HRESULT {
            return MakeSurface(front::SurfaceKind::Image, width, height, format, D3DMULTISAMPLE_NONE, true, surface,
                               created);
        },
        [&](RecordedCall& c) {
            c.args[0] = width;
            c.args[1] = height;
            c.args[2] = format;
            c.created = created;
        });
}

HRESULT RecordDevice::CopyRects(IDirect3DSurface8* source, const RECT* sourceRects, UINT rectCount,
                                IDirect3DSurface8* destination, const POINT* destPoints) {
    return RecordCall(
        RecordOp::CopyRects, this,
        [&]() -> HRESULT {
            auto* src = dynamic_cast<RecordSurface*>(source);
            auto* dst = dynamic_cast<RecordSurface*>(destination);
            if (!src || !dst || src == dst || src->OwnerDevice() != this || dst->OwnerDevice() != this ||
                src->IsLocked() || dst->IsLocked()) {
                return D3DERR_INVALIDCALL;
            }
            if (const HRESULT hr = front::CheckCopyRects(src->Desc(), dst->Desc(), sourceRects, rectCount, destPoints);
                hr != D3D_OK) {
                return hr;
            }
            const RECT whole{0, 0, static_cast<LONG>(src->Width()), static_cast<LONG>(src->Height())};
            const UINT count = sourceRects ? rectCount : 1;
            const UINT bytesPerPixel = D3DFormatBitsPerPixel(src->Format()) / 8;
            for (UINT i = 0; i < count; ++i) {
                const RECT& r = sourceRects ? sourceRects[i] : whole;
                const LONG dx = destPoints ? destPoints[i].x : r.left;
                const LONG dy = destPoints ? destPoints[i].y : r.top;
                const LONG w = r.right - r.left;
                for (LONG y = 0; y < r.bottom - r.top; ++y) {
                    const BYTE* from = src->Bits() + static_cast<std::size_t>(r.top + y) * src->Pitch() +
                                       static_cast<std::size_t>(r.left) * bytesPerPixel;
                    BYTE* to = dst->Bits() + static_cast<std::size_t>(dy + y) * dst->Pitch() +
                               static_cast<std::size_t>(dx) * bytesPerPixel;
                    std::memmove(to, from, static_cast<std::size_t>(w) * bytesPerPixel);
                }
            }
            return D3D_OK;
        },
        [&](RecordedCall& c) {
            c.args[0] = rectCount;
            c.objects[0] = source;
            c.objects[1] = sourceRects;
            c.objects[2] = destination;
            c.objects[3] = destPoints;
        });
}

HRESULT RecordDevice::UpdateTexture(IDirect3DBaseTexture8* source, IDirect3DBaseTexture8* destination) {
    return RecordCall(
        RecordOp::UpdateTexture, this,
        [&]() -> HRESULT {
            // Every base texture this device makes is a RecordTexture.
            auto* src = dynamic_cast<RecordTexture*>(source);
            auto* dst = dynamic_cast<RecordTexture*>(destination);
            if (!src || !dst || src == dst || src->OwnerDevice() != this || dst->OwnerDevice() != this) {
                return D3DERR_INVALIDCALL;
            }
            if (const HRESULT hr = front::CheckUpdateTexture(ShapeOf(*src), ShapeOf(*dst)); hr != D3D_OK) {
                return hr;
            }
            const UINT skip = src->Levels() - dst->Levels();
            for (UINT i = 0; i < dst->Levels(); ++i) {
                if (src->LevelSurface(i + skip).IsLocked() || dst->LevelSurface(i).IsLocked()) {
                    return D3DERR_INVALIDCALL;
                }
            }
            for (UINT i = 0; i < dst->Levels(); ++i) {
                const RecordSurface& from = src->LevelSurface(i + skip);
                RecordSurface& to = dst->LevelSurface(i);
                const UINT rowBytes = D3DFormatRowPitch(from.Format(), from.Width());
                const UINT rows = D3DFormatRowCount(from.Format(), from.Height());
                for (UINT y = 0; y < rows; ++y) {
                    std::memcpy(to.Bits() + static_cast<std::size_t>(y) * to.Pitch(),
                                from.Bits() + static_cast<std::size_t>(y) * from.Pitch(), rowBytes);
                }
            }
            return D3D_OK;
        },
        [&](RecordedCall& c) {
            c.objects[0] = source;
            c.objects[1] = destination;
        });
}

// ---------------------------------------------------------------------------------------------
// Render targets

HRESULT RecordDevice::GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface8** surface) {
    RecordHandOut(surface, static_cast<RecordSurface*>(nullptr));
    return RecordCall(
        RecordOp::GetBackBuffer, this,
        [&]() -> HRESULT {
            if (!surface) {
                return D3DERR_INVALIDCALL;
            }
            if (const HRESULT hr = front::CheckGetBackBuffer(index, type, presentation_.BackBufferCount);
                hr != D3D_OK) {
                return hr;
            }
            RecordHandOut(surface, backBuffer_);
            return D3D_OK;
        },
        [&](RecordedCall& c) {
            c.args[0] = index;
            c.args[1] = type;
        });
}

HRESULT RecordDevice::SetRenderTarget(IDirect3DSurface8* renderTarget, IDirect3DSurface8* depthStencil) {
    return RecordCall(
        RecordOp::SetRenderTarget, this,
        [&]() -> HRESULT {
            auto* target = renderTarget ? dynamic_cast<RecordSurface*>(renderTarget) : renderTarget_;
            auto* depth = dynamic_cast<RecordSurface*>(depthStencil);
            if (!target || target->OwnerDevice() != this ||
                (depthStencil && (!depth || depth->OwnerDevice() != this))) {
                return D3DERR_INVALIDCALL;
            }
            if (const HRESULT hr = front::CheckRenderTarget(target->Desc(), depth ? &depth->Desc() : nullptr);
                hr != D3D_OK) {
                return hr;
            }
            Rebind(renderTarget_, target);
            Rebind(depthStencil_, depth);
            ResetViewportTo(*renderTarget_);
            return D3D_OK;
        },
        [&](RecordedCall& c) {
            c.objects[0] = renderTarget;
            c.objects[1] = depthStencil;
        });
}

HRESULT RecordDevice::GetRenderTarget(IDirect3DSurface8** surface) {
    RecordHandOut(surface, static_cast<RecordSurface*>(nullptr));
    return RecordCall(RecordOp::GetRenderTarget, this, [&]() -> HRESULT {
        if (!surface) {
            return D3DERR_INVALIDCALL;
        }
        RecordHandOut(surface, renderTarget_);
        return D3D_OK;
    });
}

HRESULT RecordDevice::GetDepthStencilSurface(IDirect3DSurface8** surface) {
    RecordHandOut(surface, static_cast<RecordSurface*>(nullptr));
    return RecordCall(RecordOp::GetDepthStencilSurface, this, [&]() -> HRESULT {
        if (!surface) {
            return D3DERR_INVALIDCALL;
        }
        if (!depthStencil_) {
            return D3DERR_NOTFOUND;
        }
        RecordHandOut(surface, depthStencil_);
        return D3D_OK;
    });
}

// ---------------------------------------------------------------------------------------------
// Fixed-function state

// ---------------------------------------------------------------------------------------------
// Streams and drawing

d3d8front::StreamBinding RecordDevice::StreamZero() const {
    const StreamSlot& stream = streams_[0];
    const auto* buffer = static_cast<const RecordVertexBuffer*>(stream.buffer);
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

#include "platform/d3d8/record/RecordDevice.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "platform/d3d8/d3d8format.h"
#include "platform/d3d8/record/RecordDirect3D.h"
#include "platform/d3d8/record/RecordEmit.h"

namespace {

RecordDevice* lastDevice = nullptr;

DWORD FloatBits(float value) { return std::bit_cast<DWORD>(value); }

D3DMATRIX Identity() {
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

bool ValidPrimitiveType(D3DPRIMITIVETYPE type) { return type >= D3DPT_POINTLIST && type <= D3DPT_TRIANGLEFAN; }

// Vertices (or indices) a draw of `count` primitives reads.
UINT ElementCount(D3DPRIMITIVETYPE type, UINT count) {
    if (count == 0) {
        return 0;
    }
    switch (type) {
        case D3DPT_POINTLIST: return count;
        case D3DPT_LINELIST: return count * 2;
        case D3DPT_LINESTRIP: return count + 1;
        case D3DPT_TRIANGLELIST: return count * 3;
        case D3DPT_TRIANGLESTRIP:
        case D3DPT_TRIANGLEFAN: return count + 2;
    }
    return 0;
}

bool ValidTransformSlot(DWORD state) {
    return state == D3DTS_VIEW || state == D3DTS_PROJECTION || (state >= D3DTS_TEXTURE0 && state <= D3DTS_TEXTURE7) ||
           (state >= D3DTS_WORLD && state < RecordDevice::kTransformSlots);
}

// The index at position i of 16- or 32-bit index memory.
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

bool IndicesWithin(const BYTE* indices, bool wide, std::size_t count, UINT first, UINT vertexCount) {
    for (std::size_t i = 0; i < count; ++i) {
        const DWORD index = IndexAt(indices, wide, i);
        if (index < first || index - first >= vertexCount) {
            return false;
        }
    }
    return true;
}

// Surfaces and textures of up to the configured size; guards every allocation the device makes.
bool WithinResourceLimit(D3DFORMAT format, UINT width, UINT height) {
    const unsigned long long bytes =
        static_cast<unsigned long long>(D3DFormatRowPitch(format, width) + RecordConfig().pitchPadding) *
        D3DFormatRowCount(format, height);
    return bytes <= RecordConfig().maxResourceBytes;
}

UINT FullChainLevels(UINT width, UINT height) {
    UINT levels = 1;
    for (UINT size = std::max(width, height); size > 1; size >>= 1) {
        ++levels;
    }
    return levels;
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

}  // namespace

RecordDevice* LastRecordDevice() { return lastDevice; }

RecordDevice::RecordDevice(RecordDirect3D* direct3d, UINT adapter, D3DDEVTYPE type, HWND focusWindow,
                           DWORD behaviorFlags, const D3DPRESENT_PARAMETERS& presentation, const D3DCAPS8& caps,
                           const D3DDISPLAYMODE& displayMode)
    : direct3d_(direct3d),
      adapter_(adapter),
      type_(type),
      focusWindow_(focusWindow),
      behaviorFlags_(behaviorFlags),
      presentation_(presentation),
      caps_(caps),
      displayMode_(displayMode) {
    direct3d_->AddRef();
    ++RecordLive().devices;
    const bool lockableBackBuffer = (presentation_.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) != 0;
    backBuffer_ = new RecordSurface(this, presentation_.BackBufferWidth, presentation_.BackBufferHeight,
                                    presentation_.BackBufferFormat, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT,
                                    presentation_.MultiSampleType, lockableBackBuffer, nullptr, 0);
    Rebind(renderTarget_, backBuffer_);
    if (presentation_.EnableAutoDepthStencil) {
        autoDepthStencil_ = new RecordSurface(
            this, presentation_.BackBufferWidth, presentation_.BackBufferHeight, presentation_.AutoDepthStencilFormat,
            D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT, presentation_.MultiSampleType,
            presentation_.AutoDepthStencilFormat == D3DFMT_D16_LOCKABLE, nullptr, 0);
        Rebind(depthStencil_, autoDepthStencil_);
    }
    ResetStates();
    ResetViewportTo(*backBuffer_);
    lastDevice = this;
}

RecordDevice::~RecordDevice() {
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
    direct3d_->Release();
    --RecordLive().devices;
    if (lastDevice == this) {
        lastDevice = nullptr;
    }
}

ULONG RecordDevice::Release() { return RecordRelease(this, refs_); }

void RecordDevice::Unbind() {
    for (IDirect3DBaseTexture8*& texture : textures_) {
        Rebind(texture, static_cast<IDirect3DBaseTexture8*>(nullptr));
    }
    for (Stream& stream : streams_) {
        Rebind(stream.buffer, static_cast<IDirect3DVertexBuffer8*>(nullptr));
    }
    Rebind(indices_, static_cast<IDirect3DIndexBuffer8*>(nullptr));
    Rebind(renderTarget_, static_cast<RecordSurface*>(nullptr));
    Rebind(depthStencil_, static_cast<RecordSurface*>(nullptr));
}

void RecordDevice::ResetStates() {
    // The platform's documented defaults.
    renderStates_.fill(0);
    renderStates_[D3DRS_ZENABLE] = presentation_.EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
    renderStates_[D3DRS_FILLMODE] = D3DFILL_SOLID;
    renderStates_[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
    renderStates_[D3DRS_ZWRITEENABLE] = TRUE;
    renderStates_[D3DRS_LASTPIXEL] = TRUE;
    renderStates_[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    renderStates_[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    renderStates_[D3DRS_CULLMODE] = D3DCULL_CCW;
    renderStates_[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    renderStates_[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
    renderStates_[D3DRS_FOGSTART] = FloatBits(0.0f);
    renderStates_[D3DRS_FOGEND] = FloatBits(1.0f);
    renderStates_[D3DRS_FOGDENSITY] = FloatBits(1.0f);
    renderStates_[D3DRS_STENCILFAIL] = D3DSTENCILOP_KEEP;
    renderStates_[D3DRS_STENCILZFAIL] = D3DSTENCILOP_KEEP;
    renderStates_[D3DRS_STENCILPASS] = D3DSTENCILOP_KEEP;
    renderStates_[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
    renderStates_[D3DRS_STENCILMASK] = 0xFFFFFFFFu;
    renderStates_[D3DRS_STENCILWRITEMASK] = 0xFFFFFFFFu;
    renderStates_[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFFu;
    renderStates_[D3DRS_CLIPPING] = TRUE;
    renderStates_[D3DRS_LIGHTING] = TRUE;
    renderStates_[D3DRS_COLORVERTEX] = TRUE;
    renderStates_[D3DRS_LOCALVIEWER] = TRUE;
    renderStates_[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
    renderStates_[D3DRS_SPECULARMATERIALSOURCE] = D3DMCS_COLOR2;
    renderStates_[D3DRS_AMBIENTMATERIALSOURCE] = D3DMCS_MATERIAL;
    renderStates_[D3DRS_EMISSIVEMATERIALSOURCE] = D3DMCS_MATERIAL;
    renderStates_[D3DRS_POINTSIZE] = FloatBits(1.0f);
    renderStates_[D3DRS_POINTSIZE_MIN] = FloatBits(1.0f);
    renderStates_[D3DRS_POINTSCALE_A] = FloatBits(1.0f);
    renderStates_[D3DRS_POINTSIZE_MAX] = FloatBits(caps_.MaxPointSize);
    renderStates_[D3DRS_MULTISAMPLEANTIALIAS] = TRUE;
    renderStates_[D3DRS_MULTISAMPLEMASK] = 0xFFFFFFFFu;
    renderStates_[D3DRS_PATCHSEGMENTS] = FloatBits(1.0f);
    renderStates_[D3DRS_COLORWRITEENABLE] = 0xF;
    renderStates_[D3DRS_BLENDOP] = D3DBLENDOP_ADD;

    for (DWORD stage = 0; stage < D3DTSS_STAGE_COUNT; ++stage) {
        auto& s = stageStates_[stage];
        s.fill(0);
        s[D3DTSS_COLOROP] = stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        s[D3DTSS_ALPHAOP] = stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        s[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        s[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        s[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        s[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        s[D3DTSS_COLORARG0] = D3DTA_CURRENT;
        s[D3DTSS_ALPHAARG0] = D3DTA_CURRENT;
        s[D3DTSS_RESULTARG] = D3DTA_CURRENT;
        s[D3DTSS_TEXCOORDINDEX] = stage;
        s[D3DTSS_ADDRESSU] = D3DTADDRESS_WRAP;
        s[D3DTSS_ADDRESSV] = D3DTADDRESS_WRAP;
        s[D3DTSS_ADDRESSW] = D3DTADDRESS_WRAP;
        s[D3DTSS_MAGFILTER] = D3DTEXF_POINT;
        s[D3DTSS_MINFILTER] = D3DTEXF_POINT;
        s[D3DTSS_MIPFILTER] = D3DTEXF_NONE;
        s[D3DTSS_MAXANISOTROPY] = 1;
        s[D3DTSS_TEXTURETRANSFORMFLAGS] = D3DTTFF_DISABLE;
    }
    transforms_.fill(Identity());
}

void RecordDevice::ResetViewportTo(const RecordSurface& target) {
    viewport_ = D3DVIEWPORT8{0, 0, target.Width(), target.Height(), 0.0f, 1.0f};
}

// ---------------------------------------------------------------------------------------------

HRESULT RecordDevice::TestCooperativeLevel() {
    HRESULT hr = D3D_OK;
    RecordFaulted(RecordOp::TestCooperativeLevel, hr);
    RecordEmitPlain(RecordOp::TestCooperativeLevel, this, hr);
    return hr;
}

HRESULT RecordDevice::GetDirect3D(IDirect3D8** direct3d) {
    HRESULT hr = D3D_OK;
    if (!RecordFaulted(RecordOp::GetDirect3D, hr)) {
        hr = direct3d ? D3D_OK : D3DERR_INVALIDCALL;
    }
    RecordHandOut(direct3d, SUCCEEDED(hr) ? direct3d_ : nullptr);
    RecordEmitPlain(RecordOp::GetDirect3D, this, hr);
    return hr;
}

HRESULT RecordDevice::GetDeviceCaps(D3DCAPS8* caps) { return RecordGetCopy(RecordOp::GetDeviceCaps, this, caps_, caps); }

HRESULT RecordDevice::GetDisplayMode(D3DDISPLAYMODE* mode) { return RecordGetCopy(RecordOp::GetDisplayMode, this, displayMode_, mode); }

HRESULT RecordDevice::BeginScene() {
    HRESULT hr = D3D_OK;
    if (!RecordFaulted(RecordOp::BeginScene, hr)) {
        hr = inScene_ ? D3DERR_INVALIDCALL : D3D_OK;
        inScene_ = true;
    }
    RecordEmitPlain(RecordOp::BeginScene, this, hr);
    return hr;
}

HRESULT RecordDevice::EndScene() {
    HRESULT hr = D3D_OK;
    if (!RecordFaulted(RecordOp::EndScene, hr)) {
        hr = inScene_ ? D3D_OK : D3DERR_INVALIDCALL;
        inScene_ = false;
    }
    RecordEmitPlain(RecordOp::EndScene, this, hr);
    return hr;
}

HRESULT RecordDevice::Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride,
                              const RGNDATA* dirtyRegion) {
    HRESULT hr = D3D_OK;
    if (!RecordFaulted(RecordOp::Present, hr)) {
        ++presentCount_;
    }
    RecordEmit(RecordOp::Present, this, hr, [&](RecordedCall& c) {
        c.objects[0] = sourceRect;
        c.objects[1] = destRect;
        c.objects[2] = destWindowOverride;
        c.objects[3] = dirtyRegion;
        if (sourceRect) {
            c.payload.rect = *sourceRect;
        }
    });
    return hr;
}

HRESULT RecordDevice::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) {
    HRESULT hr = D3D_OK;
    if (!RecordFaulted(RecordOp::Clear, hr)) {
        const bool depth = (flags & D3DCLEAR_ZBUFFER) != 0;
        const bool stencilWanted = (flags & D3DCLEAR_STENCIL) != 0;
        const D3DFORMAT depthFormat = depthStencil_ ? depthStencil_->Format() : D3DFMT_UNKNOWN;
        const bool hasStencil =
            depthFormat == D3DFMT_D24S8 || depthFormat == D3DFMT_D15S1 || depthFormat == D3DFMT_D24X4S4;
        if (flags == 0 || (flags & ~(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) != 0) {
            hr = D3DERR_INVALIDCALL;
        } else if ((depth || stencilWanted) && !depthStencil_) {
            hr = D3DERR_INVALIDCALL;  // nothing is cleared, not even the colour
        } else if (stencilWanted && !hasStencil) {
            hr = D3DERR_INVALIDCALL;
        } else if ((flags & D3DCLEAR_TARGET) && D3DFormatBitsPerPixel(renderTarget_->Format()) == 32) {
            // Fill the colour of a 32-bit target: the viewport, or each rectangle within it.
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
            if (count == 0 || rects == nullptr) {
                fill(vx0, vy0, vx1, vy1);
            } else {
                for (DWORD i = 0; i < count; ++i) {
                    fill(rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2);
                }
            }
        }
    }
    RecordEmit(RecordOp::Clear, this, hr, [&](RecordedCall& c) {
        c.args[0] = count;
        c.args[1] = flags;
        c.args[2] = color;
        c.args[3] = stencil;
        c.objects[0] = rects;
        c.value = z;
    });
    return hr;
}

// ---------------------------------------------------------------------------------------------
// Resources

HRESULT RecordDevice::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                    D3DPOOL pool, IDirect3DTexture8** texture) {
    HRESULT hr = D3D_OK;
    RecordTexture* created = nullptr;
    if (!RecordFaulted(RecordOp::CreateTexture, hr)) {
        const UINT fullChain = FullChainLevels(width, height);
        const bool targetUsage = (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) != 0;
        if (!texture || width == 0 || height == 0 || width > caps_.MaxTextureWidth ||
            height > caps_.MaxTextureHeight || D3DFormatBitsPerPixel(format) == 0 || levels > fullChain ||
            pool > D3DPOOL_SCRATCH || (targetUsage && pool != D3DPOOL_DEFAULT)) {
            hr = D3DERR_INVALIDCALL;
        } else if (!WithinResourceLimit(format, width, height)) {
            hr = D3DERR_OUTOFVIDEOMEMORY;
        } else {
            created = RecordCreate<RecordTexture>(hr, this, width, height, levels == 0 ? fullChain : levels, usage,
                                                  format, pool);
        }
    }
    if (texture) {
        *texture = created;
    }
    RecordEmit(RecordOp::CreateTexture, this, hr, [&](RecordedCall& c) {
        c.args[0] = width;
        c.args[1] = height;
        c.args[2] = levels;
        c.args[3] = usage;
        c.args[4] = format;
        c.args[5] = pool;
        c.created = created;
    });
    return hr;
}

HRESULT RecordDevice::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                         IDirect3DVertexBuffer8** buffer) {
    HRESULT hr = D3D_OK;
    RecordVertexBuffer* created = nullptr;
    if (!RecordFaulted(RecordOp::CreateVertexBuffer, hr)) {
        if (!buffer || length == 0 || pool > D3DPOOL_SYSTEMMEM || (fvf != 0 && length < D3DFvfStride(fvf))) {
            hr = D3DERR_INVALIDCALL;
        } else if (length > RecordConfig().maxResourceBytes) {
            hr = D3DERR_OUTOFVIDEOMEMORY;
        } else {
            created = RecordCreate<RecordVertexBuffer>(hr, this, length, usage, fvf, pool);
        }
    }
    if (buffer) {
        *buffer = created;
    }
    RecordEmit(RecordOp::CreateVertexBuffer, this, hr, [&](RecordedCall& c) {
        c.args[0] = length;
        c.args[1] = usage;
        c.args[2] = fvf;
        c.args[3] = pool;
        c.created = created;
    });
    return hr;
}

HRESULT RecordDevice::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                        IDirect3DIndexBuffer8** buffer) {
    HRESULT hr = D3D_OK;
    RecordIndexBuffer* created = nullptr;
    if (!RecordFaulted(RecordOp::CreateIndexBuffer, hr)) {
        if (!buffer || length == 0 || pool > D3DPOOL_SYSTEMMEM ||
            (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32)) {
            hr = D3DERR_INVALIDCALL;
        } else if (length > RecordConfig().maxResourceBytes) {
            hr = D3DERR_OUTOFVIDEOMEMORY;
        } else {
            created = RecordCreate<RecordIndexBuffer>(hr, this, length, usage, format, pool);
        }
    }
    if (buffer) {
        *buffer = created;
    }
    RecordEmit(RecordOp::CreateIndexBuffer, this, hr, [&](RecordedCall& c) {
        c.args[0] = length;
        c.args[1] = usage;
        c.args[2] = format;
        c.args[3] = pool;
        c.created = created;
    });
    return hr;
}

namespace {

// Shared by the three standalone-surface creators.
HRESULT MakeSurface(RecordDevice* device, const D3DCAPS8& caps, UINT width, UINT height, D3DFORMAT format,
                    DWORD usage, D3DPOOL pool, D3DMULTISAMPLE_TYPE multiSample, bool lockable, bool depth,
                    RecordSurface*& created) {
    created = nullptr;
    if (width == 0 || height == 0 || width > std::max<DWORD>(caps.MaxTextureWidth, 16384) ||
        height > std::max<DWORD>(caps.MaxTextureHeight, 16384) || D3DFormatBitsPerPixel(format) == 0 ||
        D3DFormatIsDepth(format) != depth || static_cast<DWORD>(multiSample) > 16 || multiSample == 1) {
        return D3DERR_INVALIDCALL;
    }
    if (!WithinResourceLimit(format, width, height)) {
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    HRESULT hr = D3D_OK;
    created = RecordCreate<RecordSurface>(hr, device, width, height, format, usage, pool, multiSample, lockable, nullptr,
                                          0U);
    return hr;
}

}  // namespace

HRESULT RecordDevice::CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                         BOOL lockable, IDirect3DSurface8** surface) {
    HRESULT hr = D3D_OK;
    RecordSurface* created = nullptr;
    if (!RecordFaulted(RecordOp::CreateRenderTarget, hr)) {
        hr = surface ? MakeSurface(this, caps_, width, height, format, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT,
                                   multiSample, lockable != FALSE, false, created)
                     : D3DERR_INVALIDCALL;
    }
    if (surface) {
        *surface = created;
    }
    RecordEmit(RecordOp::CreateRenderTarget, this, hr, [&](RecordedCall& c) {
        c.args[0] = width;
        c.args[1] = height;
        c.args[2] = format;
        c.args[3] = multiSample;
        c.args[4] = static_cast<DWORD>(lockable);
        c.created = created;
    });
    return hr;
}

HRESULT RecordDevice::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                                D3DMULTISAMPLE_TYPE multiSample, IDirect3DSurface8** surface) {
    HRESULT hr = D3D_OK;
    RecordSurface* created = nullptr;
    if (!RecordFaulted(RecordOp::CreateDepthStencilSurface, hr)) {
        hr = surface ? MakeSurface(this, caps_, width, height, format, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT,
                                   multiSample, format == D3DFMT_D16_LOCKABLE, true, created)
                     : D3DERR_INVALIDCALL;
    }
    if (surface) {
        *surface = created;
    }
    RecordEmit(RecordOp::CreateDepthStencilSurface, this, hr, [&](RecordedCall& c) {
        c.args[0] = width;
        c.args[1] = height;
        c.args[2] = format;
        c.args[3] = multiSample;
        c.created = created;
    });
    return hr;
}

HRESULT RecordDevice::CreateImageSurface(UINT width, UINT height, D3DFORMAT format, IDirect3DSurface8** surface) {
    HRESULT hr = D3D_OK;
    RecordSurface* created = nullptr;
    if (!RecordFaulted(RecordOp::CreateImageSurface, hr)) {
        hr = surface ? MakeSurface(this, caps_, width, height, format, 0, D3DPOOL_SYSTEMMEM, D3DMULTISAMPLE_NONE,
                                   true, false, created)
                     : D3DERR_INVALIDCALL;
    }
    if (surface) {
        *surface = created;
    }
    RecordEmit(RecordOp::CreateImageSurface, this, hr, [&](RecordedCall& c) {
        c.args[0] = width;
        c.args[1] = height;
        c.args[2] = format;
        c.created = created;
    });
    return hr;
}

HRESULT RecordDevice::CopyRects(IDirect3DSurface8* source, const RECT* sourceRects, UINT rectCount,
                                IDirect3DSurface8* destination, const POINT* destPoints) {
    HRESULT hr = D3D_OK;
    if (!RecordFaulted(RecordOp::CopyRects, hr)) {
        auto* src = static_cast<RecordSurface*>(source);
        auto* dst = static_cast<RecordSurface*>(destination);
        if (!src || !dst || src == dst || src->OwnerDevice() != this || dst->OwnerDevice() != this ||
            src->Format() != dst->Format() || D3DFormatIsDepth(src->Format()) ||
            D3DFormatIsBlockCompressed(src->Format()) || src->IsLocked() || dst->IsLocked()) {
            hr = D3DERR_INVALIDCALL;
        } else {
            const RECT whole{0, 0, static_cast<LONG>(src->Width()), static_cast<LONG>(src->Height())};
            const UINT count = sourceRects ? rectCount : 1;
            const UINT bytesPerPixel = D3DFormatBitsPerPixel(src->Format()) / 8;
            // Check every rectangle before copying any, so a bad one leaves the destination as it was.
            for (UINT pass = 0; pass < 2 && SUCCEEDED(hr); ++pass) {
                for (UINT i = 0; i < count; ++i) {
                    const RECT& r = sourceRects ? sourceRects[i] : whole;
                    const LONG dx = destPoints ? destPoints[i].x : r.left;
                    const LONG dy = destPoints ? destPoints[i].y : r.top;
                    const LONG w = r.right - r.left;
                    const LONG h = r.bottom - r.top;
                    if (pass == 0) {
                        if (r.left < 0 || r.top < 0 || w <= 0 || h <= 0 ||
                            r.right > static_cast<LONG>(src->Width()) || r.bottom > static_cast<LONG>(src->Height()) ||
                            dx < 0 || dy < 0 || dx + w > static_cast<LONG>(dst->Width()) ||
                            dy + h > static_cast<LONG>(dst->Height())) {
                            hr = D3DERR_INVALIDCALL;
                            break;
                        }
                        continue;
                    }
                    for (LONG y = 0; y < h; ++y) {
                        const BYTE* from = src->Bits() + static_cast<std::size_t>(r.top + y) * src->Pitch() +
                                           static_cast<std::size_t>(r.left) * bytesPerPixel;
                        BYTE* to = dst->Bits() + static_cast<std::size_t>(dy + y) * dst->Pitch() +
                                   static_cast<std::size_t>(dx) * bytesPerPixel;
                        std::memmove(to, from, static_cast<std::size_t>(w) * bytesPerPixel);
                    }
                }
            }
        }
    }
    RecordEmit(RecordOp::CopyRects, this, hr, [&](RecordedCall& c) {
        c.args[0] = rectCount;
        c.objects[0] = source;
        c.objects[1] = sourceRects;
        c.objects[2] = destination;
        c.objects[3] = destPoints;
    });
    return hr;
}

HRESULT RecordDevice::UpdateTexture(IDirect3DBaseTexture8* source, IDirect3DBaseTexture8* destination) {
    HRESULT hr = D3D_OK;
    if (!RecordFaulted(RecordOp::UpdateTexture, hr)) {
        // Every base texture this device makes is a RecordTexture.
        auto* src = static_cast<RecordTexture*>(source);
        auto* dst = static_cast<RecordTexture*>(destination);
        if (!src || !dst || src == dst || src->OwnerDevice() != this || dst->OwnerDevice() != this ||
            src->Pool() != D3DPOOL_SYSTEMMEM || dst->Pool() != D3DPOOL_DEFAULT || src->Format() != dst->Format() ||
            src->Levels() < dst->Levels()) {
            hr = D3DERR_INVALIDCALL;
        } else {
            // Levels line up from the smallest end.
            const UINT skip = src->Levels() - dst->Levels();
            for (UINT i = 0; i < dst->Levels() && SUCCEEDED(hr); ++i) {
                const RecordSurface& from = src->LevelSurface(i + skip);
                const RecordSurface& to = dst->LevelSurface(i);
                if (from.Width() != to.Width() || from.Height() != to.Height() || from.IsLocked() || to.IsLocked()) {
                    hr = D3DERR_INVALIDCALL;
                }
            }
            for (UINT i = 0; i < dst->Levels() && SUCCEEDED(hr); ++i) {
                const RecordSurface& from = src->LevelSurface(i + skip);
                RecordSurface& to = dst->LevelSurface(i);
                const UINT rowBytes = D3DFormatRowPitch(from.Format(), from.Width());
                const UINT rows = D3DFormatRowCount(from.Format(), from.Height());
                for (UINT y = 0; y < rows; ++y) {
                    std::memcpy(to.Bits() + static_cast<std::size_t>(y) * to.Pitch(),
                                from.Bits() + static_cast<std::size_t>(y) * from.Pitch(), rowBytes);
                }
            }
        }
    }
    RecordEmit(RecordOp::UpdateTexture, this, hr, [&](RecordedCall& c) {
        c.objects[0] = source;
        c.objects[1] = destination;
    });
    return hr;
}

// ---------------------------------------------------------------------------------------------
// Render targets

HRESULT RecordDevice::GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface8** surface) {
    HRESULT hr = D3D_OK;
    if (!RecordFaulted(RecordOp::GetBackBuffer, hr)) {
        const UINT count = presentation_.BackBufferCount ? presentation_.BackBufferCount : 1;
        hr = surface && index < count && type <= D3DBACKBUFFER_TYPE_RIGHT ? D3D_OK : D3DERR_INVALIDCALL;
    }
    RecordHandOut(surface, SUCCEEDED(hr) ? backBuffer_ : nullptr);
    RecordEmit(RecordOp::GetBackBuffer, this, hr, [&](RecordedCall& c) {
        c.args[0] = index;
        c.args[1] = type;
    });
    return hr;
}

HRESULT RecordDevice::SetRenderTarget(IDirect3DSurface8* renderTarget, IDirect3DSurface8* depthStencil) {
    HRESULT hr = D3D_OK;
    if (!RecordFaulted(RecordOp::SetRenderTarget, hr)) {
        auto* target = renderTarget ? static_cast<RecordSurface*>(renderTarget) : renderTarget_;
        auto* depth = static_cast<RecordSurface*>(depthStencil);
        if (!target || target->OwnerDevice() != this || (target->Desc().Usage & D3DUSAGE_RENDERTARGET) == 0) {
            hr = D3DERR_INVALIDCALL;
        } else if (depth && (depth->OwnerDevice() != this || (depth->Desc().Usage & D3DUSAGE_DEPTHSTENCIL) == 0 ||
                             depth->Width() < target->Width() || depth->Height() < target->Height())) {
            hr = D3DERR_INVALIDCALL;
        } else {
            Rebind(renderTarget_, target);
            Rebind(depthStencil_, depth);
            ResetViewportTo(*renderTarget_);
        }
    }
    RecordEmit(RecordOp::SetRenderTarget, this, hr, [&](RecordedCall& c) {
        c.objects[0] = renderTarget;
        c.objects[1] = depthStencil;
    });
    return hr;
}

HRESULT RecordDevice::GetRenderTarget(IDirect3DSurface8** surface) {
    HRESULT hr = D3D_OK;
    if (!RecordFaulted(RecordOp::GetRenderTarget, hr)) {
        hr = surface ? D3D_OK : D3DERR_INVALIDCALL;
    }
    RecordHandOut(surface, SUCCEEDED(hr) ? renderTarget_ : nullptr);
    RecordEmitPlain(RecordOp::GetRenderTarget, this, hr);
    return hr;
}

HRESULT RecordDevice::GetDepthStencilSurface(IDirect3DSurface8** surface) {
    HRESULT hr = D3D_OK;
    if (!RecordFaulted(RecordOp::GetDepthStencilSurface, hr)) {
        hr = !surface ? D3DERR_INVALIDCALL : depthStencil_ ? D3D_OK : D3DERR_NOTFOUND;
    }
    RecordHandOut(surface, SUCCEEDED(hr) ? depthStencil_ : nullptr);
    RecordEmitPlain(RecordOp::GetDepthStencilSurface, this, hr);
    return hr;
}

// ---------------------------------------------------------------------------------------------
// Fixed-function state

HRESULT RecordDevice::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    HRESULT hr = D3D_OK;
    if (!RecordFaulted(RecordOp::SetTransform, hr)) {
        if (matrix && ValidTransformSlot(state)) {
            transforms_[state] = *matrix;
        } else {
            hr = D3DERR_INVALIDCALL;
        }
    }
    RecordEmit(RecordOp::SetTransform, this, hr, [&](RecordedCall& c) {
        c.args[0] = state;
        if (matrix) {
            c.payload.matrix = *matrix;
        }
    });
    return hr;
}

HRESULT RecordDevice::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) {
    HRESULT hr = D3D_OK;
    if (!RecordFaulted(RecordOp::GetTransform, hr)) {
        if (matrix && ValidTransformSlot(state)) {
            *matrix = transforms_[state];
        } else {
            hr = D3DERR_INVALIDCALL;
        }
    }
    RecordEmit(RecordOp::GetTransform, this, hr, [&](RecordedCall& c) { c.args[0] = state; });
    return hr;
}

HRESULT RecordDevice::SetViewport(const D3DVIEWPORT8* viewport) {
    HRESULT hr = D3D_OK;
    if (!RecordFaulted(RecordOp::SetViewport, hr)) {
        const unsigned long long right = viewport ? 0ull + viewport->X + viewport->Width : 0;
        const unsigned long long bottom = viewport ? 0ull + viewport->Y + viewport->Height : 0;
        if (!viewport || right > renderTarget_->Width() || bottom > renderTarget_->Height() ||
            !(viewport->MinZ >= 0.0f && viewport->MaxZ <= 1.0f && viewport->MinZ <= viewport->MaxZ)) {
            hr = D3DERR_INVALIDCALL;
        } else {
            viewport_ = *viewport;
        }
    }
    RecordEmit(RecordOp::SetViewport, this, hr, [&](RecordedCall& c) {
        if (viewport) {
            c.payload.viewport = *viewport;
        }
    });
    return hr;
}

HRESULT RecordDevice::GetViewport(D3DVIEWPORT8* viewport) { return RecordGetCopy(RecordOp::GetViewport, this, viewport_, viewport); }

HRESULT RecordDevice::SetMaterial(const D3DMATERIAL8* material) {
    HRESULT hr = D3D_OK;
    if (!RecordFaulted(RecordOp::SetMaterial, hr)) {
        if (material) {
            material_ = *material;
        } else {
            hr = D3DERR_INVALIDCALL;
        }
    }
    RecordEmit(RecordOp::SetMaterial, this, hr, [&](RecordedCall& c) {
        if (material) {
            c.payload.material = *material;
        }
    });
    return hr;
}

HRESULT RecordDevice::GetMaterial(D3DMATERIAL8* material) { return RecordGetCopy(RecordOp::GetMaterial, this, material_, material); }

HRESULT RecordDevice::SetLight(DWORD index, const D3DLIGHT8* light) {
    HRESULT hr = D3D_OK;
    if (!RecordFaulted(RecordOp::SetLight, hr)) {
        if (light && light->Type >= D3DLIGHT_POINT && light->Type <= D3DLIGHT_DIRECTIONAL) {
            lights_[index].light = *light;
        } else {
            hr = D3DERR_INVALIDCALL;
        }
    }
    RecordEmit(RecordOp::SetLight, this, hr, [&](RecordedCall& c) {
        c.args[0] = index;
        if (light) {
            c.payload.light = *light;
        }
    });
    return hr;
}

HRESULT RecordDevice::GetLight(DWORD index, D3DLIGHT8* light) {
    HRESULT hr = D3D_OK;
    if (!RecordFaulted(RecordOp::GetLight, hr)) {
        const auto it = lights_.find(index);
        if (light && it != lights_.end()) {
            *light = it->second.light;
        } else {
            hr = D3DERR_INVALIDCALL;
        }
    }
    RecordEmit(RecordOp::GetLight, this, hr, [&](RecordedCall& c) { c.args[0] = index; });
    return hr;
}

HRESULT RecordDevice::LightEnable(DWORD index, BOOL enable) {
    HRESULT hr = D3D_OK;
    if (!RecordFaulted(RecordOp::LightEnable, hr)) {
        auto [it, inserted] = lights_.try_emplace(index);
        if (inserted) {
            // Enabling a light never set gives the platform's default: white, directional, along +z.
            it->second.light.Type = D3DLIGHT_DIRECTIONAL;
            it->second.light.Diffuse = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 0.0f};
            it->second.light.Direction = D3DVECTOR{0.0f, 0.0f, 1.0f};
        }
        it->second.enabled = enable ? TRUE : FALSE;
    }
    RecordEmit(RecordOp::LightEnable, this, hr, [&](RecordedCall& c) {
        c.args[0] = index;
        c.args[1] = static_cast<DWORD>(enable);
    });
    return hr;
}

HRESULT RecordDevice::GetLightEnable(DWORD index, BOOL* enable) {
    HRESULT hr = D3D_OK;
    if (!RecordFaulted(RecordOp::GetLightEnable, hr)) {
        const auto it = lights_.find(index);
        if (enable && it != lights_.end()) {
            *enable = it->second.enabled;
        } else {
            hr = D3DERR_INVALIDCALL;
        }
    }
    RecordEmit(RecordOp::GetLightEnable, this, hr, [&](RecordedCall& c) { c.args[0] = index; });
    return hr;
}

HRESULT RecordDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    HRESULT hr = D3D_OK;
    if (!RecordFaulted(RecordOp::SetRenderState, hr)) {
        if (state < D3DRS_STATE_COUNT) {
            renderStates_[state] = value;
        } else {
            hr = D3DERR_INVALIDCALL;
        }
    }
    RecordEmit(RecordOp::SetRenderState, this, hr, [&](RecordedCall& c) {
        c.args[0] = state;
        c.args[1] = value;
    });
    return hr;
}

HRESULT RecordDevice::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
    HRESULT hr = D3D_OK;
    if (!RecordFaulted(RecordOp::GetRenderState, hr)) {
        if (value && state < D3DRS_STATE_COUNT) {
            *value = renderStates_[state];
        } else {
            hr = D3DERR_INVALIDCALL;
        }
    }
    RecordEmit(RecordOp::GetRenderState, this, hr, [&](RecordedCall& c) { c.args[0] = state; });
    return hr;
}

HRESULT RecordDevice::SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) {
    HRESULT hr = D3D_OK;
    if (!RecordFaulted(RecordOp::SetTexture, hr)) {
        if (stage >= D3DTSS_STAGE_COUNT || (texture && static_cast<RecordTexture*>(texture)->OwnerDevice() != this)) {
            hr = D3DERR_INVALIDCALL;
        } else {
            Rebind(textures_[stage], texture);
        }
    }
    RecordEmit(RecordOp::SetTexture, this, hr, [&](RecordedCall& c) {
        c.args[0] = stage;
        c.objects[0] = texture;
    });
    return hr;
}

HRESULT RecordDevice::GetTexture(DWORD stage, IDirect3DBaseTexture8** texture) {
    HRESULT hr = D3D_OK;
    if (!RecordFaulted(RecordOp::GetTexture, hr)) {
        hr = texture && stage < D3DTSS_STAGE_COUNT ? D3D_OK : D3DERR_INVALIDCALL;
    }
    RecordHandOut(texture, SUCCEEDED(hr) ? textures_[stage] : nullptr);
    RecordEmit(RecordOp::GetTexture, this, hr, [&](RecordedCall& c) { c.args[0] = stage; });
    return hr;
}

HRESULT RecordDevice::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    HRESULT hr = D3D_OK;
    if (!RecordFaulted(RecordOp::SetTextureStageState, hr)) {
        if (stage < D3DTSS_STAGE_COUNT && type > 0 && type < D3DTSS_STATE_COUNT) {
            stageStates_[stage][type] = value;
        } else {
            hr = D3DERR_INVALIDCALL;
        }
    }
    RecordEmit(RecordOp::SetTextureStageState, this, hr, [&](RecordedCall& c) {
        c.args[0] = stage;
        c.args[1] = type;
        c.args[2] = value;
    });
    return hr;
}

HRESULT RecordDevice::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) {
    HRESULT hr = D3D_OK;
    if (!RecordFaulted(RecordOp::GetTextureStageState, hr)) {
        if (value && stage < D3DTSS_STAGE_COUNT && type > 0 && type < D3DTSS_STATE_COUNT) {
            *value = stageStates_[stage][type];
        } else {
            hr = D3DERR_INVALIDCALL;
        }
    }
    RecordEmit(RecordOp::GetTextureStageState, this, hr, [&](RecordedCall& c) {
        c.args[0] = stage;
        c.args[1] = type;
    });
    return hr;
}

// ---------------------------------------------------------------------------------------------
// Shaders: only vertex format codes and the fixed-function pixel path exist here.

HRESULT RecordDevice::SetVertexShader(DWORD handle) {
    HRESULT hr = D3D_OK;
    if (!RecordFaulted(RecordOp::SetVertexShader, hr)) {
        if (handle & 1u) {
            hr = D3DERR_INVALIDCALL;
        } else {
            vertexShader_ = handle;
        }
    }
    RecordEmit(RecordOp::SetVertexShader, this, hr, [&](RecordedCall& c) { c.args[0] = handle; });
    return hr;
}

HRESULT RecordDevice::GetVertexShader(DWORD* handle) {
    HRESULT hr = D3D_OK;
    if (!RecordFaulted(RecordOp::GetVertexShader, hr)) {
        if (handle) {
            *handle = vertexShader_;
        } else {
            hr = D3DERR_INVALIDCALL;
        }
    }
    RecordEmitPlain(RecordOp::GetVertexShader, this, hr);
    return hr;
}

HRESULT RecordDevice::DeleteVertexShader(DWORD handle) {
    HRESULT hr = D3DERR_INVALIDCALL;
    RecordFaulted(RecordOp::DeleteVertexShader, hr);
    RecordEmit(RecordOp::DeleteVertexShader, this, hr, [&](RecordedCall& c) { c.args[0] = handle; });
    return hr;
}

HRESULT RecordDevice::SetPixelShader(DWORD handle) {
    HRESULT hr = D3D_OK;
    if (!RecordFaulted(RecordOp::SetPixelShader, hr)) {
        if (handle != 0) {
            hr = D3DERR_INVALIDCALL;
        } else {
            pixelShader_ = handle;
        }
    }
    RecordEmit(RecordOp::SetPixelShader, this, hr, [&](RecordedCall& c) { c.args[0] = handle; });
    return hr;
}

HRESULT RecordDevice::GetPixelShader(DWORD* handle) {
    HRESULT hr = D3D_OK;
    if (!RecordFaulted(RecordOp::GetPixelShader, hr)) {
        if (handle) {
            *handle = pixelShader_;
        } else {
            hr = D3DERR_INVALIDCALL;
        }
    }
    RecordEmitPlain(RecordOp::GetPixelShader, this, hr);
    return hr;
}

HRESULT RecordDevice::DeletePixelShader(DWORD handle) {
    HRESULT hr = D3DERR_INVALIDCALL;
    RecordFaulted(RecordOp::DeletePixelShader, hr);
    RecordEmit(RecordOp::DeletePixelShader, this, hr, [&](RecordedCall& c) { c.args[0] = handle; });
    return hr;
}

// ---------------------------------------------------------------------------------------------
// Streams and drawing

HRESULT RecordDevice::SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) {
    HRESULT hr = D3D_OK;
    if (!RecordFaulted(RecordOp::SetStreamSource, hr)) {
        if (stream >= kStreamCount || (buffer && static_cast<RecordVertexBuffer*>(buffer)->OwnerDevice() != this)) {
            hr = D3DERR_INVALIDCALL;
        } else {
            Rebind(streams_[stream].buffer, buffer);
            streams_[stream].stride = stride;
        }
    }
    RecordEmit(RecordOp::SetStreamSource, this, hr, [&](RecordedCall& c) {
        c.args[0] = stream;
        c.args[1] = stride;
        c.objects[0] = buffer;
    });
    return hr;
}

HRESULT RecordDevice::GetStreamSource(UINT stream, IDirect3DVertexBuffer8** buffer, UINT* stride) {
    HRESULT hr = D3D_OK;
    if (!RecordFaulted(RecordOp::GetStreamSource, hr)) {
        hr = buffer && stride && stream < kStreamCount ? D3D_OK : D3DERR_INVALIDCALL;
    }
    RecordHandOut(buffer, SUCCEEDED(hr) ? streams_[stream].buffer : nullptr);
    if (stride && SUCCEEDED(hr)) {
        *stride = streams_[stream].stride;
    }
    RecordEmit(RecordOp::GetStreamSource, this, hr, [&](RecordedCall& c) { c.args[0] = stream; });
    return hr;
}

HRESULT RecordDevice::SetIndices(IDirect3DIndexBuffer8* buffer, UINT baseVertexIndex) {
    HRESULT hr = D3D_OK;
    if (!RecordFaulted(RecordOp::SetIndices, hr)) {
        if (buffer && static_cast<RecordIndexBuffer*>(buffer)->OwnerDevice() != this) {
            hr = D3DERR_INVALIDCALL;
        } else {
            Rebind(indices_, buffer);
            baseVertexIndex_ = baseVertexIndex;
        }
    }
    RecordEmit(RecordOp::SetIndices, this, hr, [&](RecordedCall& c) {
        c.args[0] = baseVertexIndex;
        c.objects[0] = buffer;
    });
    return hr;
}

HRESULT RecordDevice::GetIndices(IDirect3DIndexBuffer8** buffer, UINT* baseVertexIndex) {
    HRESULT hr = D3D_OK;
    if (!RecordFaulted(RecordOp::GetIndices, hr)) {
        hr = buffer && baseVertexIndex ? D3D_OK : D3DERR_INVALIDCALL;
    }
    RecordHandOut(buffer, SUCCEEDED(hr) ? indices_ : nullptr);
    if (baseVertexIndex && SUCCEEDED(hr)) {
        *baseVertexIndex = baseVertexIndex_;
    }
    RecordEmitPlain(RecordOp::GetIndices, this, hr);
    return hr;
}

// Vertices [firstVertex, firstVertex + count) must lie inside the buffer bound to stream 0.
HRESULT RecordDevice::ValidateVertexRange(UINT firstVertex, UINT count) const {
    const Stream& stream = streams_[0];
    if (!stream.buffer || stream.stride == 0) {
        return D3DERR_INVALIDCALL;
    }
    const auto* buffer = static_cast<const RecordVertexBuffer*>(stream.buffer);
    const unsigned long long end = (0ull + firstVertex + count) * stream.stride;
    return end <= buffer->Length() ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT RecordDevice::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
    HRESULT hr = D3D_OK;
    if (!RecordFaulted(RecordOp::DrawPrimitive, hr)) {
        hr = ValidPrimitiveType(type) ? ValidateVertexRange(startVertex, ElementCount(type, primitiveCount))
                                      : D3DERR_INVALIDCALL;
        if (SUCCEEDED(hr) && primitiveCount > 0) {
            ++drawCount_;
        }
    }
    RecordEmit(RecordOp::DrawPrimitive, this, hr, [&](RecordedCall& c) {
        c.args[0] = type;
        c.args[1] = startVertex;
        c.args[2] = primitiveCount;
    });
    return hr;
}

HRESULT RecordDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount, UINT startIndex,
                                           UINT primitiveCount) {
    HRESULT hr = D3D_OK;
    if (!RecordFaulted(RecordOp::DrawIndexedPrimitive, hr)) {
        if (!ValidPrimitiveType(type) || !indices_) {
            hr = D3DERR_INVALIDCALL;
        } else {
            hr = ValidateVertexRange(baseVertexIndex_ + minIndex, vertexCount);
        }
        if (SUCCEEDED(hr)) {
            const auto* ib = static_cast<const RecordIndexBuffer*>(indices_);
            const bool wide = ib->Desc().Format == D3DFMT_INDEX32;
            const UINT size = wide ? 4 : 2;
            const UINT count = ElementCount(type, primitiveCount);
            if ((0ull + startIndex + count) * size > ib->Length() ||
                !IndicesWithin(ib->Bytes() + static_cast<std::size_t>(startIndex) * size, wide, count, minIndex,
                               vertexCount)) {
                hr = D3DERR_INVALIDCALL;
            }
        }
        if (SUCCEEDED(hr) && primitiveCount > 0) {
            ++drawCount_;
        }
    }
    RecordEmit(RecordOp::DrawIndexedPrimitive, this, hr, [&](RecordedCall& c) {
        c.args[0] = type;
        c.args[1] = minIndex;
        c.args[2] = vertexCount;
        c.args[3] = startIndex;
        c.args[4] = primitiveCount;
    });
    return hr;
}

HRESULT RecordDevice::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices,
                                      UINT stride) {
    HRESULT hr = D3D_OK;
    const UINT count = ValidPrimitiveType(type) ? ElementCount(type, primitiveCount) : 0;
    if (!RecordFaulted(RecordOp::DrawPrimitiveUP, hr)) {
        if (!ValidPrimitiveType(type) || stride == 0 || (count > 0 && !vertices)) {
            hr = D3DERR_INVALIDCALL;
        } else if (primitiveCount > 0) {
            ++drawCount_;
        }
        // The platform leaves stream 0 unbound after a draw from user memory.
        Rebind(streams_[0].buffer, static_cast<IDirect3DVertexBuffer8*>(nullptr));
        streams_[0].stride = 0;
    }
    RecordEmit(RecordOp::DrawPrimitiveUP, this, hr, [&](RecordedCall& c) {
        c.args[0] = type;
        c.args[1] = primitiveCount;
        c.args[2] = stride;
        c.objects[0] = vertices;
        if (SUCCEEDED(hr) && vertices) {
            const auto* bytes = static_cast<const BYTE*>(vertices);
            c.vertices.assign(bytes, bytes + static_cast<std::size_t>(count) * stride);
        }
    });
    return hr;
}

HRESULT RecordDevice::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount,
                                             UINT primitiveCount, const void* indices, D3DFORMAT indexFormat,
                                             const void* vertices, UINT stride) {
    HRESULT hr = D3D_OK;
    const bool wide = indexFormat == D3DFMT_INDEX32;
    const UINT count = ValidPrimitiveType(type) ? ElementCount(type, primitiveCount) : 0;
    if (!RecordFaulted(RecordOp::DrawIndexedPrimitiveUP, hr)) {
        if (!ValidPrimitiveType(type) || stride == 0 || (indexFormat != D3DFMT_INDEX16 && !wide) ||
            (count > 0 && (!indices || !vertices))) {
            hr = D3DERR_INVALIDCALL;
        } else if (!IndicesWithin(static_cast<const BYTE*>(indices), wide, count, minIndex, vertexCount)) {
            hr = D3DERR_INVALIDCALL;
        } else if (primitiveCount > 0) {
            ++drawCount_;
        }
        Rebind(streams_[0].buffer, static_cast<IDirect3DVertexBuffer8*>(nullptr));
        streams_[0].stride = 0;
        Rebind(indices_, static_cast<IDirect3DIndexBuffer8*>(nullptr));
        baseVertexIndex_ = 0;
    }
    RecordEmit(RecordOp::DrawIndexedPrimitiveUP, this, hr, [&](RecordedCall& c) {
        c.args[0] = type;
        c.args[1] = minIndex;
        c.args[2] = vertexCount;
        c.args[3] = primitiveCount;
        c.args[4] = indexFormat;
        c.args[5] = stride;
        c.objects[0] = indices;
        c.objects[1] = vertices;
        if (SUCCEEDED(hr) && count > 0) {
            const auto* v = static_cast<const BYTE*>(vertices) + static_cast<std::size_t>(minIndex) * stride;
            c.vertices.assign(v, v + static_cast<std::size_t>(vertexCount) * stride);
            const auto* i = static_cast<const BYTE*>(indices);
            c.indices.assign(i, i + static_cast<std::size_t>(count) * (wide ? 4 : 2));
        }
    });
    return hr;
}

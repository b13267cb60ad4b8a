/*
 * Backs Direct3D 8 surfaces, textures and buffers with ordinary memory and reports the calls made
 * on them to the recorder. Most interface methods hand RecordCall one lambda that does the work
 * and, where there are arguments to log, a second that copies them into the record. A texture owns
 * one surface per mip level, and those surfaces pass their reference counting up to it, so a level
 * and its texture live and die together. Locks give out pointers straight into a resource's
 * storage, which is sized once in its constructor. Constructors and destructors keep the shared
 * RecordLive() totals balanced.
 */
#include "platform/d3d8/record/RecordResources.h"

#include <new>

#include "platform/d3d8/d3d8format.h"
#include "platform/d3d8/d3d8front.h"
#include "platform/d3d8/record/RecordDevice.h"
#include "platform/d3d8/record/RecordEmit.h"

// ---------------------------------------------------------------------------------------------

RecordDeviceChild::RecordDeviceChild(RecordDevice* device, bool holdsDevice) : DeviceChild(device, holdsDevice) {}

// `self` is the address of the whole object, passed in by the derived class. `this` would be the
// RecordDeviceChild part, which sits at another address and would not match the object's other log
// entries.
HRESULT RecordDeviceChild::GetDeviceImpl(const void* self, IDirect3DDevice8** device) {
    RecordHandOut(device, static_cast<IDirect3DDevice8*>(nullptr));
    return RecordCall(RecordOp::GetDevice, self, [&]() -> HRESULT { return HandOutDevice(device); });
}

// ---------------------------------------------------------------------------------------------

RecordSurface::RecordSurface(RecordDevice* device, UINT width, UINT height, D3DFORMAT format, DWORD usage, D3DPOOL pool,
                             D3DMULTISAMPLE_TYPE multiSample, bool lockable, RecordTexture* container, UINT level,
                             bool deviceOwned)
    : RecordDeviceChild(device, !container && !deviceOwned),
      lockable_(lockable),
      container_(container),
      level_(level),
      deviceOwned_(deviceOwned) {
    // Only a standalone surface asked the base class above to hold the device. A level relies on
    // its texture's hold, and a device-owned surface holding its own device would keep that device
    // alive forever.
    desc_.Format = format;
    desc_.Type = D3DRTYPE_SURFACE;
    desc_.Usage = usage;
    desc_.Pool = pool;
    desc_.MultiSampleType = multiSample;
    desc_.Width = width;
    desc_.Height = height;
    // Size leaves out the configured padding, while the pitch and the storage include it. With
    // 64-byte rows, 8 rows and a padding of 32, Size is 512, the pitch 96 and the storage 768
    // bytes, so code must step by the pitch and not by the row's own bytes.
    const UINT rows = D3DFormatRowCount(format, height);
    desc_.Size = D3DFormatRowPitch(format, width) * rows;
    pitch_ = D3DFormatRowPitch(format, width) + RecordConfig().pitchPadding;
    storage_.assign(static_cast<std::size_t>(pitch_) * rows, 0);
    // Levels are left out of the surface total because their texture is counted instead. The
    // destructor must test the same condition or the total drifts.
    if (!container_) {
        ++RecordLive().surfaces;
    }
}

// container_ is only compared with null here: a level is destroyed while its texture is already
// being torn down, so the texture must not be called.
RecordSurface::~RecordSurface() {
    if (!container_) {
        --RecordLive().surfaces;
    }
}

// Exactly one count applies: the texture's for a level, the device's for a device-owned surface,
// otherwise refs_. Release and RefCount choose in the same order, and the three must change
// together.
ULONG RecordSurface::AddRef() {
    if (container_) {
        return container_->AddRef();
    }
    if (deviceOwned_) {
        return OwnerDevice()->AddRef();
    }
    return ++refs_;
}

// Nothing may touch a member after the forwarded call, since the owner's last release can take
// this surface with it.
ULONG RecordSurface::Release() {
    if (container_) {
        return container_->Release();
    }
    if (deviceOwned_) {
        return OwnerDevice()->Release();
    }
    return RecordRelease(this, refs_);
}

HRESULT RecordSurface::GetDevice(IDirect3DDevice8** device) { return GetDeviceImpl(this, device); }

HRESULT RecordSurface::GetDesc(D3DSURFACE_DESC* desc) { return RecordGetCopy(RecordOp::GetDesc, this, desc_, desc); }

// The unlogged half of a lock, shared by the surface's and the texture's LockRect so that one call
// gives one record. The flags have no effect on the result; LogLock records them.
HRESULT RecordSurface::LockInternal(D3DLOCKED_RECT* locked, const RECT* rect, DWORD /*flags*/) {
    if (locked) {
        locked->Pitch = 0;
        locked->pBits = nullptr;
    }
    // The code below dereferences `locked` and casts the rectangle's corner to unsigned with no
    // further test, so it depends on this check for both.
    if (const HRESULT hr = d3d8front::CheckRectLock(locked, rect, desc_.Width, desc_.Height, lockable_, locked_);
        hr != D3D_OK) {
        return hr;
    }
    std::size_t offset = 0;
    if (rect) {
        const UINT left = static_cast<UINT>(rect->left);
        const UINT top = static_cast<UINT>(rect->top);
        // Block-compressed formats store 4x4 pixel blocks, so one pitch covers four pixel rows and
        // `left` is rounded down to a block edge. In DXT1, at 8 bytes a block, left 8 and top 4
        // give one pitch plus 16 bytes.
        if (D3DFormatIsBlockCompressed(desc_.Format)) {
            offset = static_cast<std::size_t>(top / 4) * pitch_ + D3DFormatRowPitch(desc_.Format, left & ~3u);
        } else {
            // With 32 bits per pixel and a pitch of 96, left 3 and top 2 give 2 * 96 + 3 * 4 =
            // 204.
            offset = static_cast<std::size_t>(top) * pitch_ + left * (D3DFormatBitsPerPixel(desc_.Format) / 8);
        }
    }
    // Set only once the checks have passed, so a refused lock needs no unlock.
    locked_ = true;
    locked->Pitch = static_cast<INT>(pitch_);
    locked->pBits = storage_.data() + offset;
    return D3D_OK;
}

// The lock state is a flag and not a count, unlike the buffers': one unlock ends it, and a second
// fails.
HRESULT RecordSurface::UnlockInternal() {
    if (!locked_) {
        return D3DERR_INVALIDCALL;
    }
    locked_ = false;
    return D3D_OK;
}

namespace {

// Surface and texture-level locks log alike: the level, the flags and the rectangle if any.
HRESULT LogLock(const void* self, UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags,
                RecordSurface* surface) {
    // Cleared here as well as in LockInternal, because a null `surface` (a level out of range)
    // never gets that far.
    if (locked) {
        *locked = D3DLOCKED_RECT{0, nullptr};
    }
    return RecordCall(
        RecordOp::LockRect, self,
        [&]() -> HRESULT { return surface ? surface->LockInternal(locked, rect, flags) : D3DERR_INVALIDCALL; },
        [&](RecordedCall& c) {
            // args[2] tells a reader of the log whether payload.rect was filled in; without a
            // rectangle the whole level was asked for.
            c.args[0] = level;
            c.args[1] = flags;
            c.args[2] = rect ? 1 : 0;
            if (rect) {
                c.payload.rect = *rect;
            }
        });
}

// A null `surface` stands for a level out of range; the call fails but still goes through
// RecordCall with the level as given.
HRESULT LogUnlock(const void* self, UINT level, RecordSurface* surface) {
    return RecordCall(
        RecordOp::UnlockRect, self,
        [&]() -> HRESULT { return surface ? surface->UnlockInternal() : D3DERR_INVALIDCALL; },
        [&](RecordedCall& c) { c.args[0] = level; });
}

}  // namespace

// `self` is the surface here and the texture in RecordTexture::LockRect, so the log shows which
// object was called. The lock state is the surface's either way, so a lock taken through one can
// be released through the other.
HRESULT RecordSurface::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
    return LogLock(this, level_, locked, rect, flags, this);
}

HRESULT RecordSurface::UnlockRect() { return LogUnlock(this, level_, this); }

// Puts the bytes together lowest first whatever the host's byte order: 44 33 22 11 in memory gives
// 0x11223344. Neither the coordinates nor the format is checked, so the caller must keep x and y
// inside the surface.
DWORD RecordSurface::Pixel32(UINT x, UINT y) const {
    const BYTE* p = storage_.data() + static_cast<std::size_t>(y) * pitch_ + static_cast<std::size_t>(x) * 4;
    return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16) |
           (static_cast<DWORD>(p[3]) << 24);
}

// ---------------------------------------------------------------------------------------------

RecordTexture::RecordTexture(RecordDevice* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                             D3DPOOL pool)
    : RecordDeviceChild(device, true), usage_(usage), format_(format), pool_(pool) {
    // A depth-stencil texture can be locked only in the D16_LOCKABLE format; every other usage is
    // lockable.
    const bool lockable = (usage & D3DUSAGE_DEPTHSTENCIL) == 0 || format == D3DFMT_D16_LOCKABLE;
    levels_.reserve(levels);
    for (UINT i = 0; i < levels; ++i) {
        // A side that shifts down to 0 stays at 1: level 7 of a 256 x 64 texture is 2 x 1.
        const UINT w = (width >> i) ? (width >> i) : 1;
        const UINT h = (height >> i) ? (height >> i) : 1;
        levels_.push_back(
            std::make_unique<RecordSurface>(device, w, h, format, usage, pool, D3DMULTISAMPLE_NONE, lockable, this, i));
    }
    ++RecordLive().textures;
}

RecordTexture::~RecordTexture() { --RecordLive().textures; }

ULONG RecordTexture::AddRef() { return ++refs_; }

ULONG RecordTexture::Release() { return RecordRelease(this, refs_); }

HRESULT RecordTexture::GetDevice(IDirect3DDevice8** device) { return GetDeviceImpl(this, device); }

D3DRESOURCETYPE RecordTexture::GetType() {
    RecordEmitPlain(RecordOp::GetType, this, D3D_OK);
    return D3DRTYPE_TEXTURE;
}

void RecordTexture::PreLoad() { RecordEmitPlain(RecordOp::PreLoad, this, D3D_OK); }

DWORD RecordTexture::SetLOD(DWORD lodNew) {
    const DWORD old = lod_;
    // Only managed textures have a LOD; the others keep 0.
    if (pool_ == D3DPOOL_MANAGED) {
        // A value past the end is clamped to the last level: with 5 levels, 9 becomes 4. The
        // subtraction needs at least one level, which the constructor's caller guarantees.
        lod_ = lodNew < Levels() ? lodNew : Levels() - 1;
    }
    // The log keeps the value asked for, not the clamped one.
    RecordEmit(RecordOp::SetLOD, this, D3D_OK, [&](RecordedCall& c) { c.args[0] = lodNew; });
    return old;
}

DWORD RecordTexture::GetLOD() {
    RecordEmitPlain(RecordOp::GetLOD, this, D3D_OK);
    return lod_;
}

DWORD RecordTexture::GetLevelCount() {
    RecordEmitPlain(RecordOp::GetLevelCount, this, D3D_OK);
    return Levels();
}

HRESULT RecordTexture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
    return RecordCall(
        RecordOp::GetLevelDesc, this,
        [&]() -> HRESULT {
            // Bad arguments are refused inside the lambda and not before RecordCall, so the failed
            // call takes the same path as a good one.
            if (!desc || level >= Levels()) {
                return D3DERR_INVALIDCALL;
            }
            *desc = levels_[level]->Desc();
            return D3D_OK;
        },
        [&](RecordedCall& c) { c.args[0] = level; });
}

HRESULT RecordTexture::GetSurfaceLevel(UINT level, IDirect3DSurface8** surface) {
    RecordHandOut(surface, static_cast<RecordSurface*>(nullptr));
    return RecordCall(
        RecordOp::GetSurfaceLevel, this,
        [&]() -> HRESULT {
            if (!surface || level >= Levels()) {
                return D3DERR_INVALIDCALL;
            }
            // The surface stays owned by levels_. References taken on it count on the texture, so
            // a caller holding only a level keeps the whole texture alive.
            RecordHandOut(surface, levels_[level].get());
            return D3D_OK;
        },
        [&](RecordedCall& c) { c.args[0] = level; });
}

HRESULT RecordTexture::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
    // The level is tested before indexing; one out of range becomes a null surface, which LogLock
    // turns into D3DERR_INVALIDCALL.
    return LogLock(this, level, locked, rect, flags, level < Levels() ? levels_[level].get() : nullptr);
}

HRESULT RecordTexture::UnlockRect(UINT level) {
    return LogUnlock(this, level, level < Levels() ? levels_[level].get() : nullptr);
}

// Succeeds for any rectangle and tracks no dirty region; the call's only effect is its record.
HRESULT RecordTexture::AddDirtyRect(const RECT* rect) {
    return RecordCall(
        RecordOp::AddDirtyRect, this, []() -> HRESULT { return D3D_OK; },
        [&](RecordedCall& c) {
            c.args[0] = rect ? 1 : 0;
            if (rect) {
                c.payload.rect = *rect;
            }
        });
}

// ---------------------------------------------------------------------------------------------

HRESULT RecordBufferMemory::LockImpl(UINT offset, UINT size, BYTE** data) {
    // `size` matters only to this check. The caller gets a bare pointer, and nothing later holds
    // it to the range it asked for.
    if (const HRESULT hr = d3d8front::CheckBufferLock(Length(), offset, size, data); hr != D3D_OK) {
        return hr;
    }
    ++lockCount_;
    *data = storage_.data() + offset;
    return D3D_OK;
}

HRESULT RecordBufferMemory::UnlockImpl() {
    // Without this test an extra Unlock would wrap the unsigned count round to its maximum and the
    // buffer would look locked.
    if (lockCount_ == 0) {
        return D3DERR_INVALIDCALL;
    }
    --lockCount_;
    return D3D_OK;
}

namespace {

// Size 0 means from offset to the end.
HRESULT LockBuffer(const void* self, RecordBufferMemory& memory, UINT offset, UINT size, BYTE** data, DWORD flags) {
    if (data) {
        *data = nullptr;
    }
    return RecordCall(
        RecordOp::Lock, self, [&]() -> HRESULT { return memory.LockImpl(offset, size, data); },
        [&](RecordedCall& c) {
            // Arguments are logged as passed, so a size of 0 stays 0 and is not replaced by the
            // length it stands for.
            c.args[0] = offset;
            c.args[1] = size;
            c.args[2] = flags;
        });
}

HRESULT UnlockBuffer(const void* self, RecordBufferMemory& memory) {
    return RecordCall(RecordOp::Unlock, self, [&]() -> HRESULT { return memory.UnlockImpl(); });
}

}  // namespace

RecordVertexBuffer::RecordVertexBuffer(RecordDevice* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool)
    : RecordDeviceChild(device, true), RecordBufferMemory(length) {
    // Filled by position, so the values must follow the field order of D3DVERTEXBUFFER_DESC;
    // `length` is in bytes.
    desc_ = D3DVERTEXBUFFER_DESC{D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, usage, pool, length, fvf};
    ++RecordLive().vertexBuffers;
}

RecordVertexBuffer::~RecordVertexBuffer() { --RecordLive().vertexBuffers; }

ULONG RecordVertexBuffer::Release() { return RecordRelease(this, refs_); }

HRESULT RecordVertexBuffer::GetDevice(IDirect3DDevice8** device) { return GetDeviceImpl(this, device); }

D3DRESOURCETYPE RecordVertexBuffer::GetType() {
    RecordEmitPlain(RecordOp::GetType, this, D3D_OK);
    return D3DRTYPE_VERTEXBUFFER;
}

void RecordVertexBuffer::PreLoad() { RecordEmitPlain(RecordOp::PreLoad, this, D3D_OK); }

HRESULT RecordVertexBuffer::Lock(UINT offset, UINT size, BYTE** data, DWORD flags) {
    // The same object goes in twice: as the identity to log, and as the RecordBufferMemory base
    // that holds the bytes and the lock count.
    return LockBuffer(this, *this, offset, size, data, flags);
}

HRESULT RecordVertexBuffer::Unlock() { return UnlockBuffer(this, *this); }

HRESULT RecordVertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* desc) {
    return RecordGetCopy(RecordOp::GetDesc, this, desc_, desc);
}

RecordIndexBuffer::RecordIndexBuffer(RecordDevice* device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool)
    : RecordDeviceChild(device, true), RecordBufferMemory(length) {
    // Also by position. Here `format` is the index format chosen by the caller, where a vertex
    // buffer has the fixed D3DFMT_VERTEXDATA.
    desc_ = D3DINDEXBUFFER_DESC{format, D3DRTYPE_INDEXBUFFER, usage, pool, length};
    ++RecordLive().indexBuffers;
}

RecordIndexBuffer::~RecordIndexBuffer() { --RecordLive().indexBuffers; }

ULONG RecordIndexBuffer::Release() { return RecordRelease(this, refs_); }

HRESULT RecordIndexBuffer::GetDevice(IDirect3DDevice8** device) { return GetDeviceImpl(this, device); }

D3DRESOURCETYPE RecordIndexBuffer::GetType() {
    RecordEmitPlain(RecordOp::GetType, this, D3D_OK);
    return D3DRTYPE_INDEXBUFFER;
}

void RecordIndexBuffer::PreLoad() { RecordEmitPlain(RecordOp::PreLoad, this, D3D_OK); }

HRESULT RecordIndexBuffer::Lock(UINT offset, UINT size, BYTE** data, DWORD flags) {
    return LockBuffer(this, *this, offset, size, data, flags);
}

HRESULT RecordIndexBuffer::Unlock() { return UnlockBuffer(this, *this); }

HRESULT RecordIndexBuffer::GetDesc(D3DINDEXBUFFER_DESC* desc) {
    return RecordGetCopy(RecordOp::GetDesc, this, desc_, desc);
}

// For a device-owned surface this is the device's whole count, including references that have
// nothing to do with the surface.
ULONG RecordSurface::RefCount() const {
    if (container_) {
        return container_->RefCount();
    }
    return deviceOwned_ ? OwnerDevice()->RefCount() : refs_;
}

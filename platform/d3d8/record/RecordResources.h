#pragma once
// The recording device's resources: surfaces, textures and buffers backed by plain memory, so
// locks, copies and mip levels hold real data a test can read back.
//
// Every resource holds a reference to its device (d3d8device.h's DeviceChild), so the device
// lives as long as anything it made.
#include <memory>
#include <vector>

#include "platform/d3d8/d3d8.h"
#include "platform/d3d8/d3d8device.h"

class RecordDevice;
class RecordTexture;

class RecordDeviceChild : public d3d8front::DeviceChild {
protected:
    RecordDeviceChild(RecordDevice* device, bool holdsDevice);
    // Logged.
    HRESULT GetDeviceImpl(const void* self, IDirect3DDevice8** device);
};

// A 2-D block of pixels: a standalone surface (image, render target, depth-stencil, back
// buffer) or one level of a texture, whose lifetime and reference count are the texture's.
class RecordSurface final : public IDirect3DSurface8, public RecordDeviceChild {
public:
    // `deviceOwned`: the device's back buffer or automatic depth-stencil surface, whose
    // references are the device's.
    RecordSurface(RecordDevice* device, UINT width, UINT height, D3DFORMAT format, DWORD usage, D3DPOOL pool,
                  D3DMULTISAMPLE_TYPE multiSample, bool lockable, RecordTexture* container, UINT level,
                  bool deviceOwned = false);
    ~RecordSurface() override;

    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetDevice(IDirect3DDevice8** device) override;
    HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect() override;

    // For the device and for tests.
    const D3DSURFACE_DESC& Desc() const { return desc_; }
    UINT Width() const { return desc_.Width; }
    UINT Height() const { return desc_.Height; }
    D3DFORMAT Format() const { return desc_.Format; }
    UINT Pitch() const { return pitch_; }
    BYTE* Bits() { return storage_.data(); }
    const BYTE* Bits() const { return storage_.data(); }
    bool IsLocked() const { return locked_; }
    bool IsLockable() const { return lockable_; }
    RecordTexture* Container() const { return container_; }
    UINT Level() const { return level_; }
    // The 32-bit pixel at (x, y) of a 32-bit format.
    DWORD Pixel32(UINT x, UINT y) const;
    // The texture's count for a level, its own otherwise.
    ULONG RefCount() const;

    HRESULT LockInternal(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags);
    HRESULT UnlockInternal();

private:
    ULONG refs_ = 1;
    D3DSURFACE_DESC desc_{};
    UINT pitch_ = 0;
    std::vector<BYTE> storage_;
    bool lockable_;
    bool locked_ = false;
    RecordTexture* container_;
    UINT level_;
    bool deviceOwned_;
};

class RecordTexture final : public IDirect3DTexture8, public RecordDeviceChild {
public:
    // levels: the resolved count (at least 1, at most the full chain).
    RecordTexture(RecordDevice* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                  D3DPOOL pool);
    ~RecordTexture() override;

    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetDevice(IDirect3DDevice8** device) override;
    D3DRESOURCETYPE GetType() override;
    void PreLoad() override;
    DWORD SetLOD(DWORD lodNew) override;
    DWORD GetLOD() override;
    DWORD GetLevelCount() override;
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface8** surface) override;
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect(UINT level) override;
    HRESULT AddDirtyRect(const RECT* rect) override;

    UINT Levels() const { return static_cast<UINT>(levels_.size()); }
    RecordSurface& LevelSurface(UINT level) { return *levels_[level]; }
    const RecordSurface& LevelSurface(UINT level) const { return *levels_[level]; }
    D3DPOOL Pool() const { return pool_; }
    DWORD Usage() const { return usage_; }
    D3DFORMAT Format() const { return format_; }
    ULONG RefCount() const { return refs_; }

private:
    ULONG refs_ = 1;
    DWORD usage_;
    D3DFORMAT format_;
    D3DPOOL pool_;
    DWORD lod_ = 0;
    std::vector<std::unique_ptr<RecordSurface>> levels_;
};

// Shared by the two buffer kinds: the bytes and the lock count (buffers may be locked again
// while locked; each Lock needs its Unlock).
class RecordBufferMemory {
public:
    explicit RecordBufferMemory(UINT length) : storage_(length) {}
    BYTE* Bytes() { return storage_.data(); }
    const BYTE* Bytes() const { return storage_.data(); }
    UINT Length() const { return static_cast<UINT>(storage_.size()); }
    UINT LockCount() const { return lockCount_; }

    HRESULT LockImpl(UINT offset, UINT size, BYTE** data);
    HRESULT UnlockImpl();

private:
    std::vector<BYTE> storage_;
    UINT lockCount_ = 0;
};

class RecordVertexBuffer final : public IDirect3DVertexBuffer8, public RecordDeviceChild, public RecordBufferMemory {
public:
    RecordVertexBuffer(RecordDevice* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool);
    ~RecordVertexBuffer() override;

    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override;
    HRESULT GetDevice(IDirect3DDevice8** device) override;
    D3DRESOURCETYPE GetType() override;
    void PreLoad() override;
    HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags) override;
    HRESULT Unlock() override;
    HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) override;

    const D3DVERTEXBUFFER_DESC& Desc() const { return desc_; }
    ULONG RefCount() const { return refs_; }

private:
    ULONG refs_ = 1;
    D3DVERTEXBUFFER_DESC desc_{};
};

class RecordIndexBuffer final : public IDirect3DIndexBuffer8, public RecordDeviceChild, public RecordBufferMemory {
public:
    RecordIndexBuffer(RecordDevice* device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool);
    ~RecordIndexBuffer() override;

    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override;
    HRESULT GetDevice(IDirect3DDevice8** device) override;
    D3DRESOURCETYPE GetType() override;
    void PreLoad() override;
    HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags) override;
    HRESULT Unlock() override;
    HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) override;

    const D3DINDEXBUFFER_DESC& Desc() const { return desc_; }
    ULONG RefCount() const { return refs_; }

private:
    ULONG refs_ = 1;
    D3DINDEXBUFFER_DESC desc_{};
};

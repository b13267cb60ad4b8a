#pragma once
// The device's resources: textures with their level surfaces, stand-alone surfaces (back
// buffer, depth-stencil, render targets, image surfaces) and vertex and index buffers.
//
// Every texture and buffer keeps the device's own memory layout in system memory and mirrors
// it into GL when it is used, so locking never waits for GL and a default-pool texture can be
// rebuilt level by level after UpdateTexture. Render-target textures keep their pixels in GL
// only; locking one reads them back.
#include "platform/d3d8/d3d8.h"
#include "platform/d3d8/d3d8device.h"
#include "platform/d3d8/gl/GlApi.h"
#include "platform/d3d8/gl/GlDialect.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace d3d8gl {

class GlDevice;
class GlTexture;

// Reads the colour pixels of the framebuffer bound for reading, in the device's memory layout.
void ReadPixels(const GlDialect& dialect, D3DFORMAT format, UINT width, UINT height, std::uint8_t* out);
// Uploads a whole level of the texture bound for upload from texels in the device's layout
// (null: storage only); `allocate` makes the level's storage, otherwise it is replaced.
void TexImage(const GlDialect& dialect, D3DFORMAT format, GLint level, UINT width, UINT height, const void* texels,
              bool allocate);

// The GL storage a surface is drawn into or read from.
struct GlAttachment {
    GLuint renderbuffer = 0;  // or
    GLuint texture = 0;
    GLint level = 0;
};

class GlSurface final : public IDirect3DSurface8, public d3d8front::DeviceChild {
public:
    enum class Kind { TextureLevel, Color, DepthStencil, Image };

    // A level of a texture: its references are the texture's.
    GlSurface(GlTexture* texture, UINT level);
    // A stand-alone surface. `deviceOwned`: the device's own (back buffer, automatic depth
    // buffer), whose references are the device's.
    GlSurface(GlDevice* device, Kind kind, UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE samples,
              bool lockable, bool deviceOwned);
    ~GlSurface() override;

    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetDevice(IDirect3DDevice8** device) override;
    HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect() override;

    GlDevice* Device() const { return device_; }
    Kind GetKind() const { return kind_; }
    UINT Width() const { return width_; }
    UINT Height() const { return height_; }
    D3DFORMAT Format() const { return format_; }
    UINT Samples() const { return samples_; }
    GlAttachment Attachment() const;
    GlTexture* Texture() const { return texture_; }
    UINT Level() const { return level_; }
    // Whether GL is where the pixels are (render targets, back buffer).
    bool IsRenderable() const;
    bool IsLocked() const;
    // Serial number for framebuffer caching (never reused, unlike pointers).
    std::uint64_t Serial() const { return serial_; }

private:
    friend class GlDevice;
    GlDevice* device_;
    GlTexture* texture_ = nullptr;
    UINT level_ = 0;
    Kind kind_;
    UINT width_, height_;
    D3DFORMAT format_;
    UINT samples_ = 0;
    bool lockable_ = true;
    bool deviceOwned_ = false;
    ULONG refs_ = 1;
    GLuint renderbuffer_ = 0;
    std::vector<std::uint8_t> memory_;  // image surfaces, and read-back of GL-held pixels while locked
    bool locked_ = false;
    bool lockReadOnly_ = false;
    std::uint64_t serial_;
};

class GlTexture final : public IDirect3DTexture8, public d3d8front::DeviceChild {
public:
    GlTexture(GlDevice* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool);
    ~GlTexture() override;

    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetDevice(IDirect3DDevice8** device) override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
    void PreLoad() override;
    DWORD SetLOD(DWORD lod) override;
    DWORD GetLOD() override { return lod_; }
    DWORD GetLevelCount() override { return static_cast<DWORD>(levels_.size()); }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface8** surface) override;
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect(UINT level) override;
    HRESULT AddDirtyRect(const RECT* rect) override;

    UINT LevelWidth(UINT level) const { return levels_[level].width; }
    UINT LevelHeight(UINT level) const { return levels_[level].height; }
    UINT LevelPitch(UINT level) const;
    D3DFORMAT Format() const { return format_; }
    D3DPOOL Pool() const { return pool_; }
    DWORD Usage() const { return usage_; }
    bool IsRenderTarget() const { return (usage_ & D3DUSAGE_RENDERTARGET) != 0; }
    // The GL texture with every changed level uploaded; 0 for system-memory textures.
    GLuint Prepare();
    GLuint GlName() const { return gl_; }
    // Level memory for copies (UpdateTexture, CopyRects). Not for render targets.
    std::uint8_t* LevelMemory(UINT level) { return levels_[level].memory.data(); }
    void MarkDirty(UINT level) {
        levels_[level].dirty = true;
        anyDirty_ = true;
    }
    // Reads a render-target level back from GL into level memory.
    void ReadBack(UINT level);
    GlDevice* Device() const { return device_; }
    ULONG Refs() const { return refs_; }
    bool LevelLocked(UINT level) const { return levels_[level].locked; }
    bool AnyLevelLocked() const;

private:
    friend class GlSurface;
    struct Level {
        UINT width, height;
        std::vector<std::uint8_t> memory;
        bool dirty = true;
        bool locked = false;
        bool lockReadOnly = false;
        std::unique_ptr<GlSurface> surface;
    };
    void CreateGl();

    GlDevice* device_;
    DWORD usage_;
    D3DFORMAT format_;
    D3DPOOL pool_;
    std::vector<Level> levels_;
    GLuint gl_ = 0;
    bool anyDirty_ = true;
    DWORD lod_ = 0;
    ULONG refs_ = 1;
};

// Vertex and index buffers share their storage scheme: memory plus a GL buffer updated on Unlock.
// Index buffers live on the element target from the start: WebGL never lets a buffer that has
// been an array buffer hold indices.
class GlBufferStorage {
public:
    GlBufferStorage(GlDevice* device, UINT length, DWORD usage, bool indices);
    ~GlBufferStorage();
    HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags);
    HRESULT Unlock();
    GLuint GlName() const { return gl_; }
    UINT Length() const { return static_cast<UINT>(memory_.size()); }
    const std::uint8_t* Memory() const { return memory_.data(); }

private:
    GLenum Bind();  // binds the buffer on its target and returns the target
    GlDevice* device_;
    DWORD usage_;
    std::vector<std::uint8_t> memory_;
    GLuint gl_ = 0;
    bool indices_;
    UINT lockCount_ = 0;
    UINT lockBegin_ = 0, lockEnd_ = 0;
    bool lockReadOnly_ = false, lockDiscard_ = false;
};

class GlVertexBuffer final : public IDirect3DVertexBuffer8, public d3d8front::DeviceChild {
public:
    GlVertexBuffer(GlDevice* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool);
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override;
    HRESULT GetDevice(IDirect3DDevice8** device) override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_VERTEXBUFFER; }
    void PreLoad() override {}
    HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags) override {
        return storage_.Lock(offset, size, data, flags);
    }
    HRESULT Unlock() override { return storage_.Unlock(); }
    HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) override;
    GLuint GlName() const { return storage_.GlName(); }
    UINT Length() const { return storage_.Length(); }
    const std::uint8_t* Memory() const { return storage_.Memory(); }

private:
    GlBufferStorage storage_;
    DWORD usage_, fvf_;
    D3DPOOL pool_;
    ULONG refs_ = 1;
};

class GlIndexBuffer final : public IDirect3DIndexBuffer8, public d3d8front::DeviceChild {
public:
    GlIndexBuffer(GlDevice* device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool);
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override;
    HRESULT GetDevice(IDirect3DDevice8** device) override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_INDEXBUFFER; }
    void PreLoad() override {}
    HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags) override {
        return storage_.Lock(offset, size, data, flags);
    }
    HRESULT Unlock() override { return storage_.Unlock(); }
    HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) override;
    GLuint GlName() const { return storage_.GlName(); }
    D3DFORMAT Format() const { return format_; }
    UINT Length() const { return storage_.Length(); }
    const std::uint8_t* Memory() const { return storage_.Memory(); }

private:
    GlBufferStorage storage_;
    DWORD usage_;
    D3DFORMAT format_;
    D3DPOOL pool_;
    ULONG refs_ = 1;
};

}  // namespace d3d8gl

/*
 * Implements the device's surfaces, textures and buffers on GL objects, with system memory that
 * the caller can lock. Ordinary textures and buffers keep a full copy in memory: a lock returns a
 * pointer into it, and the changes reach GL at Unlock for buffers or at the next Prepare for
 * textures. Colour surfaces and render-target textures live in GL instead, so a lock reads them
 * back into temporary memory and a writable unlock sends that memory back before it is released.
 * Level surfaces forward locking and reference counting to their texture. GL bindings go largely
 * through the device's State, which must be told to forget a name before it is deleted.
 */
#include "platform/d3d8/gl/GlResources.h"

#include "platform/d3d8/d3d8format.h"
#include "platform/d3d8/d3d8front.h"
#include "platform/d3d8/gl/GlDevice.h"
#include "platform/d3d8/gl/GlFormats.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace d3d8gl {
namespace {

// The count only rises, so a new surface that lands at a destroyed one's address still has a
// different serial.
std::uint64_t NextSerial() {
    static std::atomic<std::uint64_t> serial{1};
    return serial++;
}

// Finds the byte address of the rectangle's top left pixel. With a pitch of 1024 and 4 bytes per
// pixel, left 10 and top 2 give 2 * 1024 + 10 * 4 = 2088. No rectangle means the start of the
// memory.
void* Offset(std::uint8_t* base, const RECT* r, UINT pitch, UINT bytesPerPixel) {
    if (!r) return base;
    return base + static_cast<std::size_t>(r->top) * pitch + static_cast<std::size_t>(r->left) * bytesPerPixel;
}

}  // namespace

// Reads from whatever read framebuffer is bound, starting at its origin, so callers bind the
// surface with BindForRead first. out must hold width * height pixels of the format.
void ReadPixels(const GlDialect& dialect, D3DFORMAT format, UINT width, UINT height, std::uint8_t* out) {
    const std::size_t pixels = static_cast<std::size_t>(width) * height;
    if (!dialect.bgra) {
        // RGBA bytes are the one read-back every ES colour buffer of ours allows.
        std::vector<std::uint8_t> rgba(pixels * 4);
        glReadPixels(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height), GL_RGBA, GL_UNSIGNED_BYTE,
                     rgba.data());
        PackReadBack(format, rgba.data(), pixels, out);
        return;
    }
    const GlFormat f = GlFormatOf(format);
    glReadPixels(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height), f.format, f.type, out);
    // The stored alpha of an X format means nothing, so byte 3 of each 32-bit pixel is set to
    // opaque.
    if (f.forceOpaque && D3DFormatBitsPerPixel(format) == 32) {
        for (std::size_t i = 0; i < pixels; ++i) out[i * 4 + 3] = 0xFF;
    }
}

// Works on the texture currently bound to GL_TEXTURE_2D. With allocate set it defines the level's
// storage, and null texels leave the contents undefined; without it the level must already exist
// at this size and is overwritten whole.
void TexImage(const GlDialect& dialect, D3DFORMAT format, GLint level, UINT width, UINT height, const void* texels,
              bool allocate) {
    const GlFormat f = GlFormatOf(format, dialect);
    // GL copies the texels before the upload call returns, so the scratch memory can end with this
    // function.
    std::vector<std::uint8_t> scratch;
    const void* data = TexelsForGl(f, texels, static_cast<std::size_t>(width) * height, scratch);
    const auto w = static_cast<GLsizei>(width), h = static_cast<GLsizei>(height);
    if (allocate)
        glTexImage2D(GL_TEXTURE_2D, level, static_cast<GLint>(f.internalFormat), w, h, 0, f.format, f.type, data);
    else
        glTexSubImage2D(GL_TEXTURE_2D, level, 0, 0, w, h, f.format, f.type, data);
}

// ---------------------------------------------------------------------------------------------
// Surfaces

GlSurface::GlSurface(GlTexture* texture, UINT level)
    : DeviceChild(texture->Device(), false),
      device_(texture->Device()),
      texture_(texture),
      level_(level),
      kind_(Kind::TextureLevel),
      width_(texture->LevelWidth(level)),
      height_(texture->LevelHeight(level)),
      format_(texture->Format()),
      serial_(NextSerial()) {}

// Makes a surface that belongs to no texture: plain memory for an image, a renderbuffer for a
// colour or depth target. Sample counts below 2 are stored as 0, meaning no multisampling.
GlSurface::GlSurface(GlDevice* device, Kind kind, UINT width, UINT height, D3DFORMAT format,
                     D3DMULTISAMPLE_TYPE samples, bool lockable, bool deviceOwned)
    : DeviceChild(device, !deviceOwned),
      device_(device),
      kind_(kind),
      width_(width),
      height_(height),
      format_(format),
      samples_(samples >= 2 ? static_cast<UINT>(samples) : 0),
      lockable_(lockable),
      deviceOwned_(deviceOwned),
      serial_(NextSerial()) {
    // An image never touches GL, so it returns before the context is activated.
    if (kind_ == Kind::Image) {
        memory_.resize(static_cast<std::size_t>(D3DFormatRowPitch(format, width)) * D3DFormatRowCount(format, height));
        return;
    }
    device_->Activate();
    const GlFormat f = GlFormatOf(format, device_->Dialect());
    if (f.internalFormat == 0) return;
    const GLenum storage = RenderbufferFormatOf(f);
    glGenRenderbuffers(1, &renderbuffer_);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer_);
    // Takes off an error left by earlier calls, so that the check below judges the storage call
    // alone.
    glGetError();
    if (samples_ >= 2) {
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, static_cast<GLsizei>(samples_), storage,
                                         static_cast<GLsizei>(width), static_cast<GLsizei>(height));
    } else {
        glRenderbufferStorage(GL_RENDERBUFFER, storage, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
    }
    // A constructor has no result to return, so a refused size, format or sample count shows as
    // renderbuffer_ being 0.
    if (glGetError() != GL_NO_ERROR) {
        glDeleteRenderbuffers(1, &renderbuffer_);
        renderbuffer_ = 0;
    }
}

GlSurface::~GlSurface() {
    // The device hears of it while the renderbuffer still exists. Images are left out because they
    // have no GL side.
    if (kind_ != Kind::Image) device_->SurfaceDestroyed(this);
    if (renderbuffer_) glDeleteRenderbuffers(1, &renderbuffer_);
}

// A surface keeps a count of its own only when it stands alone. Level surfaces count on their
// texture and device-owned ones on the device, so holding such a surface keeps its owner alive.
ULONG GlSurface::AddRef() {
    if (texture_) return texture_->AddRef();
    if (deviceOwned_) return device_->AddRef();
    return ++refs_;
}

// Must mirror AddRef's choice of counter. Only a standalone surface deletes itself; the others are
// destroyed by their owner.
ULONG GlSurface::Release() {
    if (texture_) return texture_->Release();
    if (deviceOwned_) return device_->Release();
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
}

HRESULT GlSurface::GetDevice(IDirect3DDevice8** device) { return HandOutDevice(device); }

HRESULT GlSurface::GetDesc(D3DSURFACE_DESC* desc) {
    if (!desc) return D3DERR_INVALIDCALL;
    desc->Format = format_;
    desc->Type = D3DRTYPE_SURFACE;
    desc->Usage = kind_ == Kind::DepthStencil ? D3DUSAGE_DEPTHSTENCIL
                  : kind_ == Kind::Color      ? D3DUSAGE_RENDERTARGET
                  : texture_                  ? texture_->Usage()
                                              : 0;
    desc->Pool = texture_ ? texture_->Pool() : kind_ == Kind::Image ? D3DPOOL_SYSTEMMEM : D3DPOOL_DEFAULT;
    desc->Size = D3DFormatRowPitch(format_, width_) * D3DFormatRowCount(format_, height_);
    desc->MultiSampleType = static_cast<D3DMULTISAMPLE_TYPE>(samples_);
    desc->Width = width_;
    desc->Height = height_;
    return D3D_OK;
}

// For a texture level this is more than a lookup: Prepare may create the GL texture and upload its
// dirty levels first.
GlAttachment GlSurface::Attachment() const {
    GlAttachment a;
    if (texture_) {
        a.texture = texture_->Prepare();
        a.level = static_cast<GLint>(level_);
    } else {
        a.renderbuffer = renderbuffer_;
    }
    return a;
}

bool GlSurface::IsRenderable() const {
    if (texture_) return texture_->IsRenderTarget();
    return kind_ == Kind::Color || kind_ == Kind::DepthStencil;
}

bool GlSurface::IsLocked() const { return texture_ ? texture_->LevelLocked(level_) : locked_; }

// Images hand out their own memory. A colour surface is first copied from GL into memory_, which
// lasts until UnlockRect.
HRESULT GlSurface::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
    if (texture_) return texture_->LockRect(level_, locked, rect, flags);
    // The back buffer can always be read back, so that tools and tests can look at frames.
    const bool lockable = kind_ != Kind::DepthStencil && (lockable_ || deviceOwned_);
    if (const HRESULT hr = d3d8front::CheckRectLock(locked, rect, width_, height_, lockable, locked_); hr != D3D_OK)
        return hr;
    const UINT pitch = D3DFormatRowPitch(format_, width_);
    if (kind_ == Kind::Color) {
        // The whole surface is read even when a rectangle is given, because UnlockRect writes the
        // whole surface back and the pixels outside the rectangle must survive.
        memory_.resize(static_cast<std::size_t>(pitch) * height_);
        if (!device_->BindForRead(this)) return D3DERR_INVALIDCALL;
        ReadPixels(device_->Dialect(), format_, width_, height_, memory_.data());
    }
    locked_ = true;
    lockReadOnly_ = (flags & D3DLOCK_READONLY) != 0;
    locked->Pitch = static_cast<INT>(pitch);
    locked->pBits = Offset(memory_.data(), rect, pitch, D3DFormatBitsPerPixel(format_) / 8);
    return D3D_OK;
}

// For a colour surface, a writable lock is uploaded to a temporary texture and blitted into the
// surface's framebuffer. A read-only lock just drops the memory.
HRESULT GlSurface::UnlockRect() {
    if (texture_) return texture_->UnlockRect(level_);
    if (!locked_) return D3DERR_INVALIDCALL;
    locked_ = false;
    if (kind_ == Kind::Color) {
        if (!lockReadOnly_) {
            // Written pixels go back through a texture drawn over the whole surface.
            device_->Activate();
            GLuint tex = 0, fbo = 0;
            glGenTextures(1, &tex);
            device_->State().BindTextureForUpload(tex);
            TexImage(device_->Dialect(), format_, 0, width_, height_, memory_.data(), true);
            glGenFramebuffers(1, &fbo);
            GlDevice* device = device_;
            device->State().BindReadFramebuffer(fbo);
            glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
            const GLuint target = samples_ >= 2 ? 0 : device->ColorFramebuffer(this);
            if (target != 0) {
                // ColorFramebuffer ran since the first bind, so the read binding is set again
                // instead of being assumed.
                device->State().BindReadFramebuffer(fbo);
                device->State().BindDrawFramebuffer(target);
                // A scissor box left on by earlier drawing would clip the blit and lose written
                // pixels.
                device->State().Enable(GL_SCISSOR_TEST, false);
                const GLint w = static_cast<GLint>(width_), h = static_cast<GLint>(height_);
                glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
            }
            device->State().BindReadFramebuffer(0);
            device->State().BindDrawFramebuffer(0);
            // GL may hand out deleted names again, so the tracked state must forget these before
            // they are deleted. Otherwise a later object with the same name could pass for one
            // already bound.
            device->State().ForgetFramebuffer(fbo);
            device->State().ForgetTexture(tex);
            glDeleteFramebuffers(1, &fbo);
            glDeleteTextures(1, &tex);
            D3D8GL_CHECK("writing a locked render target back");
        }
        // GL holds the real contents, so the copy is given up. clear alone would keep the
        // allocation, hence shrink_to_fit.
        memory_.clear();
        memory_.shrink_to_fit();
    }
    return D3D_OK;
}

// ---------------------------------------------------------------------------------------------
// Textures

GlTexture::GlTexture(GlDevice* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                     D3DPOOL pool)
    : DeviceChild(device, true), device_(device), usage_(usage), format_(format), pool_(pool) {
    levels_.resize(levels);
    for (UINT i = 0; i < levels; ++i) {
        Level& l = levels_[i];
        // Each level halves the one above and stops at 1. A 256 x 64 texture has a level 7 of 2 x
        // 1, since 64 >> 7 would be 0.
        l.width = std::max(1u, width >> i);
        l.height = std::max(1u, height >> i);
        // Render targets get memory only while locked; for other textures this is the copy that
        // Prepare uploads from.
        if (!IsRenderTarget()) l.memory.resize(static_cast<std::size_t>(LevelPitch(i)) * l.height);
    }
    // GlSurface reads its size from the level, so the sizes must be filled in first.
    for (UINT i = 0; i < levels; ++i) levels_[i].surface = std::make_unique<GlSurface>(this, i);
    // A render target can be drawn to at once, so its GL texture is made now. It has no texels in
    // memory, so nothing is left to upload.
    if (IsRenderTarget()) {
        CreateGl();
        anyDirty_ = false;
        for (Level& l : levels_) l.dirty = false;
    }
}

GlTexture::~GlTexture() {
    levels_.clear();  // the level surfaces drop their framebuffers while the texture still exists
    // A texture that was never prepared has no GL name, and the device is not told about it.
    if (gl_) {
        device_->TextureDestroyed(this);
        glDeleteTextures(1, &gl_);
    }
}

ULONG GlTexture::AddRef() { return ++refs_; }

ULONG GlTexture::Release() {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
}

HRESULT GlTexture::GetDevice(IDirect3DDevice8** device) { return HandOutDevice(device); }

void GlTexture::PreLoad() {
    if (pool_ == D3DPOOL_MANAGED) Prepare();
}

// Only managed textures take a new value, limited to the last level: with 4 levels, 9 becomes 3.
// Other pools keep the old one, and the previous value is returned either way.
DWORD GlTexture::SetLOD(DWORD lod) {
    const DWORD previous = lod_;
    if (pool_ == D3DPOOL_MANAGED) lod_ = std::min<DWORD>(lod, static_cast<DWORD>(levels_.size()) - 1);
    return previous;
}

UINT GlTexture::LevelPitch(UINT level) const { return D3DFormatRowPitch(format_, levels_[level].width); }

HRESULT GlTexture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
    if (level >= levels_.size()) return D3DERR_INVALIDCALL;
    return levels_[level].surface->GetDesc(desc);
}

HRESULT GlTexture::GetSurfaceLevel(UINT level, IDirect3DSurface8** surface) {
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (level >= levels_.size()) return D3DERR_INVALIDCALL;
    // The level surface shares the texture's count, so this reference is the one the caller gives
    // back by releasing the surface.
    AddRef();
    *surface = levels_[level].surface.get();
    return D3D_OK;
}

// Returns a pointer into the level's memory, which a render target must first fill from GL. The
// lock is refused if CheckRectLock objects, and that check is told whether the level is already
// locked.
HRESULT GlTexture::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
    if (level >= levels_.size()) return D3DERR_INVALIDCALL;
    Level& l = levels_[level];
    if (const HRESULT hr = d3d8front::CheckRectLock(locked, rect, l.width, l.height, true, l.locked); hr != D3D_OK)
        return hr;
    if (IsRenderTarget()) ReadBack(level);
    l.locked = true;
    l.lockReadOnly = (flags & D3DLOCK_READONLY) != 0;
    locked->Pitch = static_cast<INT>(LevelPitch(level));
    locked->pBits = Offset(l.memory.data(), rect, LevelPitch(level), D3DFormatBitsPerPixel(format_) / 8);
    return D3D_OK;
}

// An ordinary texture is only marked dirty here, so several locks before the next use cost one
// upload.
HRESULT GlTexture::UnlockRect(UINT level) {
    if (level >= levels_.size() || !levels_[level].locked) return D3DERR_INVALIDCALL;
    Level& l = levels_[level];
    l.locked = false;
    if (!l.lockReadOnly) MarkDirty(level);
    if (IsRenderTarget()) {
        // The upload has to happen before the memory is cleared, because Prepare skips levels
        // whose memory is empty and the written pixels would be lost.
        if (!l.lockReadOnly) Prepare();
        l.memory.clear();
        l.memory.shrink_to_fit();
    }
    return D3D_OK;
}

bool GlTexture::AnyLevelLocked() const {
    return std::any_of(levels_.begin(), levels_.end(), [](const Level& l) { return l.locked; });
}

// The rectangle is ignored and every level is marked as changed in full, so the next Prepare may
// upload more than was touched but nothing less.
HRESULT GlTexture::AddDirtyRect(const RECT*) {
    for (UINT i = 0; i < levels_.size(); ++i) MarkDirty(i);
    return D3D_OK;
}

// Allocates every level without contents; Prepare then fills them with sub-image uploads.
void GlTexture::CreateGl() {
    device_->Activate();
    const GlDialect& dialect = device_->Dialect();
    glGenTextures(1, &gl_);
    device_->State().BindTextureForUpload(gl_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    // GL's default maximum is 1000, and a mipmapped texture lacking levels up to its maximum
    // counts as incomplete. Three levels give a maximum of 2.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels_.size()) - 1);
    // The storage of an X format may hold the unused bits as alpha, so sampling is told to return
    // 1 instead.
    if (dialect.textureSwizzle && GlFormatOf(format_).forceOpaque)
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
    for (UINT i = 0; i < levels_.size(); ++i) {
        TexImage(dialect, format_, static_cast<GLint>(i), levels_[i].width, levels_[i].height, nullptr, true);
    }
    D3D8GL_CHECK("creating a texture");
}

// Returns the GL texture with its pending changes uploaded, creating it on first use. The system
// memory and scratch pools have no GL side and give 0.
GLuint GlTexture::Prepare() {
    if (pool_ == D3DPOOL_SYSTEMMEM || pool_ == D3DPOOL_SCRATCH) return 0;
    if (gl_ == 0) CreateGl();
    // The common case, with nothing changed since the last call, ends here without touching GL.
    if (!anyDirty_) return gl_;
    device_->Activate();
    device_->State().BindTextureForUpload(gl_);
    for (UINT i = 0; i < levels_.size(); ++i) {
        Level& l = levels_[i];
        // Render-target levels have memory only during a lock, so an empty one has nothing to
        // send.
        if (!l.dirty || l.memory.empty()) continue;
        TexImage(device_->Dialect(), format_, static_cast<GLint>(i), l.width, l.height, l.memory.data(), false);
        l.dirty = false;
    }
    anyDirty_ = false;
    D3D8GL_CHECK("uploading a texture");
    return gl_;
}

// Restores a render target's temporary memory before a lock. The level's own surface serves as the
// read source, and the memory is sized even if binding fails, so the lock still has somewhere to
// point.
void GlTexture::ReadBack(UINT level) {
    Level& l = levels_[level];
    l.memory.resize(static_cast<std::size_t>(LevelPitch(level)) * l.height);
    if (l.surface && device_->BindForRead(l.surface.get()))
        ReadPixels(device_->Dialect(), format_, l.width, l.height, l.memory.data());
}

// ---------------------------------------------------------------------------------------------
// Buffers

GlBufferStorage::GlBufferStorage(GlDevice* device, UINT length, DWORD usage, bool indices)
    : device_(device), usage_(usage), memory_(length), indices_(indices) {
    glGenBuffers(1, &gl_);
    const GLenum target = Bind();
    // Reserves the full length without contents; data arrives from memory_ when a writable lock
    // ends.
    glBufferData(target, length, nullptr, (usage & D3DUSAGE_DYNAMIC) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    D3D8GL_CHECK("creating a buffer");
}

// Binds the buffer and returns the target used, so callers can pass it straight to the upload
// call. Vertex buffers go through the tracked state, while index buffers are bound directly.
GLenum GlBufferStorage::Bind() {
    if (indices_) {
        // The element binding is the device's vertex array's; its draws bind their own.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gl_);
        return GL_ELEMENT_ARRAY_BUFFER;
    }
    device_->State().BindArrayBuffer(gl_);
    return GL_ARRAY_BUFFER;
}

// The context is made current first, and the records of this name are dropped before GL can reuse
// it. Vertex buffers have a second record in the device.
GlBufferStorage::~GlBufferStorage() {
    device_->Activate();
    device_->State().ForgetBuffer(gl_);
    if (!indices_) device_->ForgetVertexBuffer(gl_);
    glDeleteBuffers(1, &gl_);
}

HRESULT GlBufferStorage::Lock(UINT offset, UINT size, BYTE** data, DWORD flags) {
    if (const HRESULT hr = d3d8front::CheckBufferLock(Length(), offset, size, data); hr != D3D_OK) return hr;
    // Locks nest; the last Unlock uploads everything any of them could have written.
    const bool readOnly = (flags & D3DLOCK_READONLY) != 0;
    if (lockCount_ == 0) {
        lockBegin_ = offset;
        lockEnd_ = offset + size;
        lockReadOnly_ = readOnly;
        lockDiscard_ = (flags & D3DLOCK_DISCARD) != 0;
    } else {
        // Nested locks are merged into one range that covers them all, gaps included: 0 to 64 and
        // 128 to 160 give 0 to 160. The discard flag is taken from the first lock alone.
        lockBegin_ = std::min(lockBegin_, offset);
        lockEnd_ = std::max(lockEnd_, offset + size);
        // One writable lock among them is enough to make the upload necessary.
        lockReadOnly_ = lockReadOnly_ && readOnly;
    }
    ++lockCount_;
    *data = memory_.data() + offset;
    return D3D_OK;
}

HRESULT GlBufferStorage::Unlock() {
    if (lockCount_ == 0) return D3DERR_INVALIDCALL;
    // Inner unlocks only count down; the outermost one uploads, unless all the locks were
    // read-only.
    if (--lockCount_ > 0 || lockReadOnly_) return D3D_OK;
    device_->Activate();
    const GLenum target = Bind();
    // Fresh storage has none of the old bytes, so the whole of memory_ is sent and not just the
    // locked range. Buffers without the dynamic usage take the partial update below.
    if (lockDiscard_ && (usage_ & D3DUSAGE_DYNAMIC)) {
        // New storage: a draw still reading the old contents is not waited for.
        glBufferData(target, static_cast<GLsizeiptr>(memory_.size()), memory_.data(), GL_DYNAMIC_DRAW);
    } else if (lockEnd_ > lockBegin_) {
        glBufferSubData(target, lockBegin_, lockEnd_ - lockBegin_, memory_.data() + lockBegin_);
    }
    D3D8GL_CHECK("unlocking a buffer");
    return D3D_OK;
}

// The false given to storage_ makes it a vertex buffer, bound as GL_ARRAY_BUFFER.
GlVertexBuffer::GlVertexBuffer(GlDevice* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool)
    : DeviceChild(device, true), storage_(device, length, usage, false), usage_(usage), fvf_(fvf), pool_(pool) {}

ULONG GlVertexBuffer::Release() {
    const ULONG left = --refs_;
    // storage_ is a member, so deleting this object also deletes its GL buffer through the device.
    if (left == 0) delete this;
    return left;
}

HRESULT GlVertexBuffer::GetDevice(IDirect3DDevice8** device) { return HandOutDevice(device); }

HRESULT GlVertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* desc) {
    if (!desc) return D3DERR_INVALIDCALL;
    *desc = {D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, usage_, pool_, storage_.Length(), fvf_};
    return D3D_OK;
}

// The true given to storage_ selects the element array target. The index format is only recorded
// here, since the storage handles plain bytes.
GlIndexBuffer::GlIndexBuffer(GlDevice* device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool)
    : DeviceChild(device, true), storage_(device, length, usage, true), usage_(usage), format_(format), pool_(pool) {}

ULONG GlIndexBuffer::Release() {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
}

HRESULT GlIndexBuffer::GetDevice(IDirect3DDevice8** device) { return HandOutDevice(device); }

// The size reported is the length of the memory copy, which is the length asked for at creation.
HRESULT GlIndexBuffer::GetDesc(D3DINDEXBUFFER_DESC* desc) {
    if (!desc) return D3DERR_INVALIDCALL;
    *desc = {format_, D3DRTYPE_INDEXBUFFER, usage_, pool_, storage_.Length()};
    return D3D_OK;
}

}  // namespace d3d8gl

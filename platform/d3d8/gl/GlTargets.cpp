// The OpenGL device's resources and render targets: creating textures, surfaces and buffers,
// copies between them, and the framebuffers that draw into and read from surfaces.
#include "platform/d3d8/gl/GlDevice.h"

#include "platform/d3d8/d3d8format.h"
#include "platform/d3d8/d3d8front.h"
#include "platform/d3d8/gl/GlFormats.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace d3d8gl {
namespace {

// Sizes a device of the platform's era offered; keeping to them bounds what a bad request
// can allocate (every resource keeps a system-memory copy).
constexpr UINT kMaxBufferBytes = 256u << 20;

}  // namespace

namespace front = d3d8front;

// Formats GL cannot hold as a texture or renderbuffer (depth as colour, palettes, blocks) and
// sample counts beyond GL's are this device's refusal.
bool GlDevice::Holds(const front::ResourceRequest& r) const {
    using Kind = front::ResourceKind;
    const bool samplesHeld = r.multiSample < 2 || static_cast<int>(r.multiSample) <= limits_.maxSamples;
    switch (r.kind) {
        case Kind::Texture: return IsColorTextureFormat(r.format);
        case Kind::RenderTarget: return IsColorTextureFormat(r.format) && samplesHeld;
        case Kind::DepthStencil: return GlFormatOf(r.format).depth && samplesHeld;
        case Kind::VertexBuffer:
        case Kind::IndexBuffer: return r.length <= kMaxBufferBytes;
        case Kind::Image: return true;
    }
    return false;
}

// Memory is allocated up front: an impossible size is a refusal, not a crash. Image surfaces
// live in memory; render targets and depth buffers are GL renderbuffers. GL depth buffers are
// never read back, so never lockable.
HRESULT GlDevice::Make(const front::ResourceRequest& r, IUnknown** object) {
    using Kind = front::ResourceKind;
    if (!Holds(r))
        return r.kind == Kind::VertexBuffer || r.kind == Kind::IndexBuffer ? D3DERR_OUTOFVIDEOMEMORY
                                                                           : D3DERR_INVALIDCALL;
    Activate();
    GlSurface* renderbuffer = nullptr;
    try {
        switch (r.kind) {
            case Kind::Texture:
                *object = new GlTexture(this, r.width, r.height, r.levels, r.usage, r.format, r.pool);
                return D3D_OK;
            case Kind::VertexBuffer:
                *object = new GlVertexBuffer(this, r.length, r.usage, r.fvf, r.pool);
                return D3D_OK;
            case Kind::IndexBuffer:
                *object = new GlIndexBuffer(this, r.length, r.usage, r.format, r.pool);
                return D3D_OK;
            case Kind::Image:
                *object = new GlSurface(this, GlSurface::Kind::Image, r.width, r.height, r.format, D3DMULTISAMPLE_NONE,
                                        true, false);
                return D3D_OK;
            case Kind::RenderTarget:
                renderbuffer = new GlSurface(this, GlSurface::Kind::Color, r.width, r.height, r.format, r.multiSample,
                                             r.lockable, false);
                break;
            case Kind::DepthStencil:
                renderbuffer = new GlSurface(this, GlSurface::Kind::DepthStencil, r.width, r.height, r.format,
                                             r.multiSample, false, false);
                break;
        }
    } catch (const std::bad_alloc&) {
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    if (renderbuffer->renderbuffer_ == 0) {
        renderbuffer->Release();
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    *object = renderbuffer;
    return D3D_OK;
}

// Copies go through the surfaces' own locks, which read GL-held pixels back when needed (and
// write them back on unlock), whether or not the caller may lock them.
HRESULT GlDevice::MapSurface(IDirect3DSurface8* surface, bool write, front::SurfaceMemory& memory) {
    auto* s = static_cast<GlSurface*>(surface);
    const bool lockable = s->lockable_;
    s->lockable_ = true;
    D3DLOCKED_RECT locked{};
    const HRESULT hr = s->LockRect(&locked, nullptr, write ? 0 : D3DLOCK_READONLY);
    s->lockable_ = lockable;
    memory = {static_cast<BYTE*>(locked.pBits), static_cast<UINT>(locked.Pitch)};
    return hr;
}

void GlDevice::UnmapSurface(IDirect3DSurface8* surface) { surface->UnlockRect(); }

HRESULT GlDevice::CopyTextureLevels(IDirect3DBaseTexture8* source, IDirect3DBaseTexture8* destination, UINT skip) {
    auto* src = static_cast<GlTexture*>(source);
    auto* dst = static_cast<GlTexture*>(destination);
    Activate();
    for (UINT i = 0; i < dst->GetLevelCount(); ++i) {
        const std::size_t bytes = static_cast<std::size_t>(dst->LevelPitch(i)) * dst->LevelHeight(i);
        if (dst->IsRenderTarget()) {
            // GL holds a render target's pixels: write the level straight into GL.
            gl_.BindTextureForUpload(dst->Prepare());
            TexImage(Dialect(), dst->Format(), static_cast<GLint>(i), dst->LevelWidth(i), dst->LevelHeight(i),
                     src->LevelMemory(i + skip), false);
        } else {
            std::memcpy(dst->LevelMemory(i), src->LevelMemory(i + skip), bytes);
            dst->MarkDirty(i);
        }
    }
    D3D8GL_CHECK("UpdateTexture");
    return D3D_OK;
}

// Every back buffer of the chain is the one framebuffer the device draws into.
HRESULT GlDevice::BindTargets(IDirect3DSurface8* color, IDirect3DSurface8* depth) {
    auto* c = static_cast<GlSurface*>(color);
    auto* d = static_cast<GlSurface*>(depth);
    if (!c->IsRenderable()) return D3DERR_INVALIDCALL;
    Activate();
    if (FramebufferFor(c, d) == 0) return D3DERR_INVALIDCALL;
    renderTarget_ = c;
    depthStencil_ = d;
    dirty_ |= kDirtyTarget | kDirtyRaster;
    return D3D_OK;
}

GLuint GlDevice::FramebufferFor(GlSurface* color, GlSurface* depth) {
    const std::uint64_t c = color ? color->Serial() : 0, d = depth ? depth->Serial() : 0;
    for (const auto& f : framebuffers_) {
        if (f.color == c && f.depth == d) return f.fbo;
    }
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    gl_.BindDrawFramebuffer(fbo);
    auto attach = [](GLenum point, const GlAttachment& a) {
        if (a.renderbuffer)
            glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, point, GL_RENDERBUFFER, a.renderbuffer);
        else
            glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, point, GL_TEXTURE_2D, a.texture, a.level);
    };
    if (color) attach(GL_COLOR_ATTACHMENT0, color->Attachment());
    if (depth) {
        attach(GlFormatOf(depth->Format()).stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
               depth->Attachment());
    }
    const GLenum status = glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        std::fprintf(stderr, "d3d8 gl: framebuffer incomplete (0x%04X)\n", status);
        gl_.BindDrawFramebuffer(0);
        glDeleteFramebuffers(1, &fbo);
        gl_.ForgetFramebuffer(fbo);
        dirty_ |= kDirtyTarget;
        return 0;
    }
    framebuffers_.push_back({c, d, fbo});
    dirty_ |= kDirtyTarget;
    return fbo;
}

void GlDevice::BindTarget() { gl_.BindDrawFramebuffer(FramebufferFor(renderTarget_, depthStencil_)); }

bool GlDevice::BindForRead(GlSurface* surface) {
    if (!surface->IsRenderable() || surface->GetKind() == GlSurface::Kind::DepthStencil) return false;
    Activate();
    // A read finishes every draw so far, those over the last frame's colour buffer among them:
    // that frame must have been taken first.
    context_->AwaitTaken();
    GLuint fbo = FramebufferFor(surface, nullptr);
    if (fbo == 0) return false;
    if (surface->Samples() >= 2) {
        // Multisampled pixels are read through a resolve into single-sample storage.
        if (!resolveFbo_ || surface->Width() != backBuffer_->Width() || surface->Height() != backBuffer_->Height()) {
            return false;
        }
        gl_.BindReadFramebuffer(fbo);
        gl_.BindDrawFramebuffer(resolveFbo_);
        gl_.Enable(GL_SCISSOR_TEST, false);
        const GLint w = static_cast<GLint>(surface->Width()), h = static_cast<GLint>(surface->Height());
        glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        dirty_ |= kDirtyTarget | kDirtyRaster;
        fbo = resolveFbo_;
    }
    gl_.BindReadFramebuffer(fbo);
    return true;
}

// Flags target and raster state even when the framebuffer is already cached, because the caller
// may bind it and change state around it.
GLuint GlDevice::ColorFramebuffer(GlSurface* surface) {
    Activate();
    dirty_ |= kDirtyTarget | kDirtyRaster;
    return FramebufferFor(surface, nullptr);
}

// Drops every framebuffer that uses the surface, as it may appear in several pairs with different
// partners. The context is made current first because GL names are deleted here.
void GlDevice::SurfaceDestroyed(GlSurface* surface) {
    const std::uint64_t serial = surface->Serial();
    Activate();
    for (std::size_t i = 0; i < framebuffers_.size();) {
        if (framebuffers_[i].color == serial || framebuffers_[i].depth == serial) {
            gl_.ForgetFramebuffer(framebuffers_[i].fbo);
            glDeleteFramebuffers(1, &framebuffers_[i].fbo);
            // The last entry fills the gap and `i` stays put, so the moved entry is examined next.
            // Removing A from A, B, C gives C, B, and C is tested before B.
            framebuffers_[i] = framebuffers_.back();
            framebuffers_.pop_back();
        } else {
            ++i;
        }
    }
    dirty_ |= kDirtyTarget;
}

// Clears only the remembered bindings; the GL texture itself is not deleted here. Without this, a
// new texture given the same name could be taken as already bound.
void GlDevice::TextureDestroyed(GlTexture* texture) {
    Activate();
    gl_.ForgetTexture(texture->GlName());
}

}  // namespace d3d8gl

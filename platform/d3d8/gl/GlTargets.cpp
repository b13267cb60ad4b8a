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

HRESULT GlDevice::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                IDirect3DTexture8** texture) {
    if (!texture) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    if (const HRESULT hr = front::CheckCreateTexture(width, height, levels, usage, format, pool, caps_); hr != D3D_OK)
        return hr;
    // Formats GL cannot hold as a texture (depth, palettes, blocks) are this device's refusal.
    if (!IsColorTextureFormat(format)) return D3DERR_INVALIDCALL;
    if (levels == 0) levels = front::FullChainLevels(width, height);
    Activate();
    // Level memory is allocated up front: an impossible size is a refusal, not a crash.
    try {
        *texture = new GlTexture(this, width, height, levels, usage, format, pool);
    } catch (const std::bad_alloc&) {
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    return D3D_OK;
}

namespace {

// Vertex and index buffers are made alike: the shared check, this device's size bound, then
// the memory (a refusal, not a crash, when there is none).
template <class Buffer, class Interface, class Kind>
HRESULT MakeBuffer(GlDevice* device, HRESULT check, UINT length, DWORD usage, Kind kind, D3DPOOL pool,
                   Interface** buffer) {
    if (!buffer) return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    if (check != D3D_OK) return check;
    if (length > kMaxBufferBytes) return D3DERR_OUTOFVIDEOMEMORY;
    device->Activate();
    try {
        *buffer = new Buffer(device, length, usage, kind, pool);
    } catch (const std::bad_alloc&) {
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    return D3D_OK;
}

}  // namespace

HRESULT GlDevice::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                     IDirect3DVertexBuffer8** buffer) {
    return MakeBuffer<GlVertexBuffer>(this, front::CheckCreateVertexBuffer(length, usage, fvf, pool), length, usage,
                                      fvf, pool, buffer);
}

HRESULT GlDevice::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                    IDirect3DIndexBuffer8** buffer) {
    return MakeBuffer<GlIndexBuffer>(this, front::CheckCreateIndexBuffer(length, usage, format, pool), length, usage,
                                     format, pool, buffer);
}

HRESULT GlDevice::CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                     BOOL lockable, IDirect3DSurface8** surface) {
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (const HRESULT hr =
            front::CheckCreateSurface(front::SurfaceKind::RenderTarget, width, height, format, multiSample, caps_);
        hr != D3D_OK)
        return hr;
    if (!IsColorTextureFormat(format)) return D3DERR_INVALIDCALL;
    if (multiSample >= 2 && static_cast<int>(multiSample) > limits_.maxSamples) return D3DERR_INVALIDCALL;
    Activate();
    auto* s = new GlSurface(this, GlSurface::Kind::Color, width, height, format, multiSample, lockable != FALSE, false);
    if (s->renderbuffer_ == 0) {
        s->Release();
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    *surface = s;
    return D3D_OK;
}

HRESULT GlDevice::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                            IDirect3DSurface8** surface) {
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (const HRESULT hr =
            front::CheckCreateSurface(front::SurfaceKind::DepthStencil, width, height, format, multiSample, caps_);
        hr != D3D_OK)
        return hr;
    if (!GlFormatOf(format).depth) return D3DERR_INVALIDCALL;
    if (multiSample >= 2 && static_cast<int>(multiSample) > limits_.maxSamples) return D3DERR_INVALIDCALL;
    Activate();
    auto* s = new GlSurface(this, GlSurface::Kind::DepthStencil, width, height, format, multiSample, false, false);
    if (s->renderbuffer_ == 0) {
        s->Release();
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    *surface = s;
    return D3D_OK;
}

HRESULT GlDevice::CreateImageSurface(UINT width, UINT height, D3DFORMAT format, IDirect3DSurface8** surface) {
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (const HRESULT hr =
            front::CheckCreateSurface(front::SurfaceKind::Image, width, height, format, D3DMULTISAMPLE_NONE, caps_);
        hr != D3D_OK)
        return hr;
    *surface = new GlSurface(this, GlSurface::Kind::Image, width, height, format, D3DMULTISAMPLE_NONE, true, false);
    return D3D_OK;
}

HRESULT GlDevice::CopyRects(IDirect3DSurface8* source, const RECT* sourceRects, UINT rectCount,
                            IDirect3DSurface8* destination, const POINT* destPoints) {
    auto* src = dynamic_cast<GlSurface*>(source);
    auto* dst = dynamic_cast<GlSurface*>(destination);
    if (!Owns(src) || !Owns(dst) || src == dst || src->locked_ || dst->locked_) return D3DERR_INVALIDCALL;
    D3DSURFACE_DESC srcDesc{}, dstDesc{};
    src->GetDesc(&srcDesc);
    dst->GetDesc(&dstDesc);
    if (const HRESULT hr = front::CheckCopyRects(srcDesc, dstDesc, sourceRects, rectCount, destPoints); hr != D3D_OK)
        return hr;
    const RECT whole{0, 0, static_cast<LONG>(src->Width()), static_cast<LONG>(src->Height())};
    if (!sourceRects) rectCount = 1;
    const UINT bpp = D3DFormatBitsPerPixel(src->Format()) / 8;
    D3DLOCKED_RECT from{}, to{};
    // Copies go through the surfaces' own locks, which read GL-held pixels back when needed.
    const bool srcLockable = src->lockable_;
    const bool dstLockable = dst->lockable_;
    src->lockable_ = dst->lockable_ = true;
    HRESULT hr = src->LockRect(&from, nullptr, D3DLOCK_READONLY);
    if (hr == D3D_OK) {
        hr = dst->LockRect(&to, nullptr, 0);
        if (hr == D3D_OK) {
            for (UINT i = 0; i < rectCount; ++i) {
                const RECT r = sourceRects ? sourceRects[i] : whole;
                const POINT p = destPoints ? destPoints[i] : POINT{r.left, r.top};
                const std::size_t rowBytes = static_cast<std::size_t>(r.right - r.left) * bpp;
                for (LONG y = 0; y < r.bottom - r.top; ++y) {
                    std::memcpy(static_cast<std::uint8_t*>(to.pBits) + (p.y + y) * to.Pitch + p.x * bpp,
                                static_cast<const std::uint8_t*>(from.pBits) + (r.top + y) * from.Pitch + r.left * bpp,
                                rowBytes);
                }
            }
            dst->UnlockRect();
        }
        src->UnlockRect();
    }
    src->lockable_ = srcLockable;
    dst->lockable_ = dstLockable;
    return hr;
}

HRESULT GlDevice::UpdateTexture(IDirect3DBaseTexture8* source, IDirect3DBaseTexture8* destination) {
    auto* src = dynamic_cast<GlTexture*>(source);
    auto* dst = dynamic_cast<GlTexture*>(destination);
    if (!Owns(src) || !Owns(dst) || src == dst) return D3DERR_INVALIDCALL;
    const UINT srcLevels = src->GetLevelCount(), dstLevels = dst->GetLevelCount();
    const front::TextureShape from{src->Pool(), src->Format(), src->LevelWidth(0), src->LevelHeight(0), srcLevels};
    const front::TextureShape to{dst->Pool(), dst->Format(), dst->LevelWidth(0), dst->LevelHeight(0), dstLevels};
    if (const HRESULT hr = front::CheckUpdateTexture(from, to); hr != D3D_OK) return hr;
    const UINT skip = srcLevels - dstLevels;
    Activate();
    for (UINT i = 0; i < dstLevels; ++i) {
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

HRESULT GlDevice::GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface8** surface) {
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (const HRESULT hr = front::CheckGetBackBuffer(index, type, presentation_.BackBufferCount); hr != D3D_OK)
        return hr;
    // Every back buffer of the chain is the one framebuffer the device draws into.
    backBuffer_->AddRef();
    *surface = backBuffer_.get();
    return D3D_OK;
}

HRESULT GlDevice::SetRenderTarget(IDirect3DSurface8* renderTarget, IDirect3DSurface8* depthStencil) {
    auto* color = renderTarget ? dynamic_cast<GlSurface*>(renderTarget) : renderTarget_;
    auto* depth = depthStencil ? dynamic_cast<GlSurface*>(depthStencil) : nullptr;
    if (!Owns(color) || !color->IsRenderable() || (depthStencil && !Owns(depth))) return D3DERR_INVALIDCALL;
    D3DSURFACE_DESC colorDesc{}, depthDesc{};
    color->GetDesc(&colorDesc);
    if (depth) depth->GetDesc(&depthDesc);
    if (const HRESULT hr = front::CheckRenderTarget(colorDesc, depth ? &depthDesc : nullptr); hr != D3D_OK) return hr;
    Activate();
    if (FramebufferFor(color, depth) == 0) return D3DERR_INVALIDCALL;
    // Surfaces the device owns are referenced through the device itself.
    auto hold = [this](GlSurface* s) {
        if (s && s != backBuffer_.get() && s != autoDepth_.get()) s->AddRef();
    };
    auto drop = [this](GlSurface* s) {
        if (s && s != backBuffer_.get() && s != autoDepth_.get()) s->Release();
    };
    hold(color);
    hold(depth);
    drop(renderTarget_);
    drop(depthStencil_);
    const bool depthChanged = (depthStencil_ == nullptr) != (depth == nullptr);
    renderTarget_ = color;
    depthStencil_ = depth;
    dirty_ |= kDirtyTarget | kDirtyRaster;
    if (depthChanged) dirty_ |= kDirtyRaster;
    ResetViewportToTarget();
    return D3D_OK;
}

HRESULT GlDevice::GetRenderTarget(IDirect3DSurface8** surface) {
    if (!surface) return D3DERR_INVALIDCALL;
    renderTarget_->AddRef();
    *surface = renderTarget_;
    return D3D_OK;
}

HRESULT GlDevice::GetDepthStencilSurface(IDirect3DSurface8** surface) {
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = depthStencil_;
    if (!depthStencil_) return D3DERR_NOTFOUND;
    depthStencil_->AddRef();
    return D3D_OK;
}

void GlDevice::ResetViewportToTarget() {
    viewport_ = D3DVIEWPORT8{0, 0, renderTarget_->Width(), renderTarget_->Height(), 0.0f, 1.0f};
    dirty_ |= kDirtyViewport | kDirtyBlockMisc;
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

GLuint GlDevice::ColorFramebuffer(GlSurface* surface) {
    Activate();
    dirty_ |= kDirtyTarget | kDirtyRaster;
    return FramebufferFor(surface, nullptr);
}

void GlDevice::SurfaceDestroyed(GlSurface* surface) {
    const std::uint64_t serial = surface->Serial();
    Activate();
    for (std::size_t i = 0; i < framebuffers_.size();) {
        if (framebuffers_[i].color == serial || framebuffers_[i].depth == serial) {
            gl_.ForgetFramebuffer(framebuffers_[i].fbo);
            glDeleteFramebuffers(1, &framebuffers_[i].fbo);
            framebuffers_[i] = framebuffers_.back();
            framebuffers_.pop_back();
        } else {
            ++i;
        }
    }
    dirty_ |= kDirtyTarget;
}

void GlDevice::TextureDestroyed(GlTexture* texture) {
    Activate();
    gl_.ForgetTexture(texture->GlName());
}

}  // namespace d3d8gl

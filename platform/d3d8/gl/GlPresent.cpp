// The OpenGL device's frame operations: clearing the target and showing the back buffer in
// the window (or in a plain window's own pixels, where the window has no GL).
#include "platform/d3d8/gl/GlDevice.h"

#include "platform/d3d8/d3d8front.h"

#include <SDL.h>

#include <algorithm>
#include <iterator>
#include <string>

namespace d3d8gl {

namespace front = d3d8front;

// Builds one set of clear bits and values, then runs glClear once per rectangle, with the scissor
// box set to that rectangle cut to the viewport.
HRESULT GlDevice::ClearTargets(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) {
    if (rects == nullptr) count = 0;  // a whole clear, as the platform tolerates
    Activate();
    BindTarget();
    // Clears ignore the write masks.
    gl_.ColorMask(true, true, true, true);
    gl_.DepthMask(true);
    gl_.StencilMask(~0u);
    // The masks and scissor set here are not the ones the device's render states ask for, so the
    // raster state is flagged as changed.
    dirty_ |= kDirtyRaster;
    GLbitfield bits = 0;
    if (flags & D3DCLEAR_TARGET) {
        // The colour is packed as A, R, G, B from the top byte down: 0x80FF0000 gives red 1.0 and
        // alpha 128 / 255, about 0.5.
        glClearColor(static_cast<float>((color >> 16) & 0xFF) / 255.0f,
                     static_cast<float>((color >> 8) & 0xFF) / 255.0f, static_cast<float>(color & 0xFF) / 255.0f,
                     static_cast<float>(color >> 24) / 255.0f);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & D3DCLEAR_ZBUFFER) {
        if (Dialect().doubleDepth)
            glClearDepth(std::clamp(z, 0.0f, 1.0f));
        else
            glClearDepthf(std::clamp(z, 0.0f, 1.0f));
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    if (flags & D3DCLEAR_STENCIL) {
        glClearStencil(static_cast<GLint>(stencil & 0xFF));
        bits |= GL_STENCIL_BUFFER_BIT;
    }
    if (bits == 0) return D3D_OK;
    // glClear ignores the viewport, so the scissor test is what confines it.
    gl_.Enable(GL_SCISSOR_TEST, true);
    const LONG vx0 = static_cast<LONG>(viewport_.X), vy0 = static_cast<LONG>(viewport_.Y);
    const LONG vx1 = vx0 + static_cast<LONG>(viewport_.Width), vy1 = vy0 + static_cast<LONG>(viewport_.Height);
    // With no rectangles the loop still runs once and clears the whole viewport.
    const UINT n = count == 0 ? 1 : count;
    for (UINT i = 0; i < n; ++i) {
        LONG x0 = vx0, y0 = vy0, x1 = vx1, y1 = vy1;
        if (count > 0) {
            x0 = std::max(x0, rects[i].x1), y0 = std::max(y0, rects[i].y1);
            x1 = std::min(x1, rects[i].x2), y1 = std::min(y1, rects[i].y2);
        }
        // A rectangle outside the viewport comes out empty or inverted, and glScissor rejects
        // negative sizes. With a viewport 640 wide, a rectangle from 600 to 700 is cut to 600 to
        // 640, while one from 700 to 800 is skipped.
        if (x1 <= x0 || y1 <= y0) continue;
        // Window rows count from row 0, which holds the top of the picture.
        gl_.Scissor(x0, y0, x1 - x0, y1 - y0);
        glClear(bits);
    }
    D3D8GL_CHECK("Clear");
    return D3D_OK;
}

// Takes one of three paths: without GL in the window the frame goes through PresentToSurface, or
// is just flushed if there is no window at all; a context that takes frames gets a description of
// the copy; otherwise the back buffer is blitted to the window and swapped.
HRESULT GlDevice::PresentFrame(const RECT* sourceRect, const RECT* destRect) {
    Activate();
    if (!context_->HasWindow()) {
        if (window_ != nullptr) return PresentToSurface(sourceRect, destRect);
        glFlush();
        return D3D_OK;
    }
    int windowW = 0, windowH = 0;
    context_->DrawableSize(windowW, windowH);
    GlSurface* bb = backBuffer_.get();
    GLint sx0 = 0, sy0 = 0, sx1 = static_cast<GLint>(bb->Width()), sy1 = static_cast<GLint>(bb->Height());
    if (sourceRect) sx0 = sourceRect->left, sy0 = sourceRect->top, sx1 = sourceRect->right, sy1 = sourceRect->bottom;
    GLint dx0 = 0, dy0 = 0, dx1 = windowW, dy1 = windowH;
    if (destRect) dx0 = destRect->left, dy0 = destRect->top, dx1 = destRect->right, dy1 = destRect->bottom;
    // Only the sizes matter here, since a copy that merely moves the picture can stay with exact
    // nearest filtering.
    const bool scaled = (sx1 - sx0) != (dx1 - dx0) || (sy1 - sy0) != (dy1 - dy0);
    if (!BindForRead(bb)) return D3DERR_INVALIDCALL;
    if (context_->TakesFrames()) {
        FrameCopy frame;
        GLint type = 0, name = 0;
        // Both queries ask about the read framebuffer that BindForRead has just bound, so nothing
        // may rebind it in between.
        glGetFramebufferAttachmentParameteriv(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                              GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
        glGetFramebufferAttachmentParameteriv(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                              GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
        frame.attachmentType = static_cast<unsigned>(type);
        frame.attachment = static_cast<unsigned>(name);
        const int source[4] = {sx0, sy0, sx1, sy1};
        // The window's row 0 is its bottom; ours is the top of the picture.
        const int destination[4] = {dx0, windowH - dy0, dx1, windowH - dy1};
        // The swapped vertical edges turn the picture over during the copy. In a window 480 high,
        // a destination from 100 to 200 becomes 380 to 280.
        std::copy(std::begin(source), std::end(source), frame.source);
        frame.sourceWidth = static_cast<int>(bb->Width());
        frame.sourceHeight = static_cast<int>(bb->Height());
        std::copy(std::begin(destination), std::end(destination), frame.destination);
        frame.filter = scaled ? GL_LINEAR : GL_NEAREST;
        D3D8GL_CHECK("Present");
        context_->HandOver(frame);
        return D3D_OK;
    }
    gl_.BindDrawFramebuffer(0);
    // The scissor box would clip both the clear and the blit, and the colour mask would limit the
    // clear. The clear leaves black wherever the destination rectangle does not reach.
    gl_.Enable(GL_SCISSOR_TEST, false);
    gl_.ColorMask(true, true, true, true);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // The window's row 0 is its bottom; ours is the top of the picture.
    glBlitFramebuffer(sx0, sy0, sx1, sy1, dx0, windowH - dy0, dx1, windowH - dy1, GL_COLOR_BUFFER_BIT,
                      scaled ? GL_LINEAR : GL_NEAREST);
    // The window's framebuffer is now bound for drawing and the scissor and mask have changed, so
    // target and raster state are both flagged.
    dirty_ |= kDirtyTarget | kDirtyRaster;
    D3D8GL_CHECK("Present");
    context_->Swap();
    return D3D_OK;
}

// Reads the whole back buffer into presentPixels_ and lets SDL copy or scale it into the window's
// surface, all on the CPU.
HRESULT GlDevice::PresentToSurface(const RECT* sourceRect, const RECT* destRect) {
    GlSurface* bb = backBuffer_.get();
    const int w = static_cast<int>(bb->Width()), h = static_cast<int>(bb->Height());
    if (!BindForRead(bb)) return D3DERR_INVALIDCALL;
    presentPixels_.resize(static_cast<std::size_t>(w) * h * 4);
    // Row 0 is the top of the picture, as in SDL surfaces; the bytes are B, G, R, A.
    ReadPixels(Dialect(), D3DFMT_A8R8G8B8, static_cast<UINT>(w), static_cast<UINT>(h), presentPixels_.data());
    dirty_ |= kDirtyTarget;
    D3D8GL_CHECK("reading a frame for the window");
    // The window's own pixel memory, not a GL-backed stand-in that would fight our context.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Surface* window = SDL_GetWindowSurface(window_);
    // SDL uses presentPixels_ in place without copying it, so the vector must not be resized until
    // the frame is freed.
    SDL_Surface* frame =
        SDL_CreateRGBSurfaceWithFormatFrom(presentPixels_.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_ARGB8888);
    // Only the frame is freed on failure, because the window surface belongs to SDL. The caller
    // still gets D3D_OK, with the problem passed to Unsupported.
    if (!window || !frame) {
        if (frame) SDL_FreeSurface(frame);
        Unsupported(std::string("showing frames in this window: ") + SDL_GetError());
        return D3D_OK;
    }
    // SDL blends surfaces that have an alpha channel by default; the back buffer's alpha must not
    // mix the frame with the window's old pixels.
    SDL_SetSurfaceBlendMode(frame, SDL_BLENDMODE_NONE);
    SDL_Rect src{0, 0, w, h};
    if (sourceRect)
        src = {sourceRect->left, sourceRect->top, sourceRect->right - sourceRect->left,
               sourceRect->bottom - sourceRect->top};
    SDL_Rect dst{0, 0, window->w, window->h};
    if (destRect)
        dst = {destRect->left, destRect->top, destRect->right - destRect->left, destRect->bottom - destRect->top};
    if (src.w == dst.w && src.h == dst.h)
        SDL_BlitSurface(frame, &src, window, &dst);
    else
        SDL_BlitScaled(frame, &src, window, &dst);
    SDL_FreeSurface(frame);
    SDL_UpdateWindowSurface(window_);
    return D3D_OK;
}

}  // namespace d3d8gl

#pragma once
// Where the device's GL calls go: an offscreen EGL context (no display needed) or a context on
// an SDL2 window. The device always draws into framebuffers of its own; a context only has to
// be made current, show the window's default framebuffer and pace the swap.
#include <memory>
#include <string>

struct SDL_Window;

namespace d3d8gl {

// A finished frame for a context that takes frames itself: the colour buffer it is in (an
// attachment of type GL_RENDERBUFFER or GL_TEXTURE, level 0) and the rectangles of a
// glBlitFramebuffer into the window's default framebuffer, black wherever the copy does not cover it.
struct FrameCopy {
    unsigned attachmentType = 0;
    unsigned attachment = 0;
    int source[4] = {0, 0, 0, 0};           // x0, y0, x1, y1
    int sourceWidth = 0, sourceHeight = 0;  // the attachment's size
    int destination[4] = {0, 0, 0, 0};      // x0, y0, x1, y1, rows as the window's
    unsigned filter = 0;                    // GL_NEAREST or GL_LINEAR
};

class GlContext {
public:
    virtual ~GlContext() = default;
    virtual bool MakeCurrent() = 0;
    // Shows the default framebuffer. Offscreen contexts have none; Swap only flushes.
    virtual void Swap() = 0;
    // 0 = immediate, 1 = every retrace. Returns false where the driver refuses (Xvfb, some
    // drivers): the caller then paces nothing and the show simply runs unsynchronised.
    virtual bool SetSwapInterval(int interval) = 0;
    // Size of the default framebuffer in pixels; 0 x 0 offscreen.
    virtual void DrawableSize(int& width, int& height) const = 0;
    virtual bool HasWindow() const = 0;
    // Contexts that show frames from a thread of their own take each frame from the device's
    // colour buffer themselves: on a software rasteriser a frame read in the context that drew
    // it waits for all of its rasterisation, which the drawing thread would then sit through.
    virtual bool TakesFrames() const { return false; }
    // Hands a finished frame over (TakesFrames only): it is shown, at most one frame late, while
    // the caller goes on.
    virtual void HandOver(const FrameCopy& frame) { (void)frame; }
    // Waits until the frame handed over last has been taken from the colour buffer, which may
    // then be drawn over or read. Returns at once where no frame is on its way.
    virtual void AwaitTaken() {}
    // An OpenGL ES 3.0 context (or WebGL2): the device then speaks that dialect (GlDialect.h).
    virtual bool IsEs() const { return false; }
    // An extension's entry point, or null where the context cannot give one.
    virtual void* ProcAddress(const char*) const { return nullptr; }
};

enum class GlProfile { DesktopCore33, Es30 };

// An offscreen context through EGL (surfaceless, or a 1x1 pbuffer where surfaceless is not
// offered): OpenGL 3.3 core, or OpenGL ES 3.0 or newer. `software` asks for Mesa's software
// rasteriser. Returns null with `error` set when no EGL display or no such context can be had.
std::unique_ptr<GlContext> CreateOffscreenContext(bool software, std::string& error,
                                                  GlProfile profile = GlProfile::DesktopCore33);

// A context on an SDL2 window created with SDL_WINDOW_OPENGL.
std::unique_ptr<GlContext> CreateWindowContext(SDL_Window* window, bool software, std::string& error);

}  // namespace d3d8gl

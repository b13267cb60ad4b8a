#pragma once
// An engine context on the OpenGL device with no window, drawing into a colour target and a
// depth-stencil buffer of any size (the engine's own context creation offers display modes
// only). The device renders offscreen through EGL, on Mesa's software rasteriser where there is
// no GPU. Needs the program to link d3d8_gl.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/d3d8/d3d8.h"

class Engine;
class GraphicsContext;

class OffscreenContext {
public:
    // The target is width x height with 8 stencil bits beside a 24-bit depth buffer. Raises
    // EngineInitException when no OpenGL device can be made or the device refuses the size.
    OffscreenContext(std::uint32_t width, std::uint32_t height);
    ~OffscreenContext();
    OffscreenContext(const OffscreenContext&) = delete;
    OffscreenContext& operator=(const OffscreenContext&) = delete;

    // The context's default target is this one's, so RestoreRenderTarget comes back here.
    GraphicsContext* Get() const { return context_.get(); }
    std::uint32_t Width() const { return width_; }
    std::uint32_t Height() const { return height_; }

    // Clears colour to `background`, depth to 1 and stencil to 0, and begins the device's scene.
    void BeginFrame(D3DCOLOR background);
    void EndFrame();

    // What the target holds, as 0x00RRGGBB, rows top first; empty if it cannot be read.
    std::vector<std::uint32_t> Pixels() const;

private:
    std::uint32_t width_;
    std::uint32_t height_;
    std::unique_ptr<Engine> engine_;
    std::unique_ptr<GraphicsContext> context_;
};

/*
 * Builds an engine and context on the "gl" device with no window, puts surfaces of the requested
 * size in place of the context's defaults, and copies the colour target back to memory. A frame
 * runs BeginFrame, the caller's drawing, EndFrame, then Pixels, all on the targets the constructor
 * installed.
 */
#include "tools/view3ds/OffscreenContext.h"

#include <cstring>
#include <string>

#include "3deng_dx8/3dengine/Engine.h"
#include "3deng_dx8/3dengine/GraphicsContext.h"
#include "platform/d3d8/d3d8devices.h"
#include "tools/inspect3ds/ToolSettings.h"

OffscreenContext::OffscreenContext(std::uint32_t width, std::uint32_t height) : width_(width), height_(height) {
    D3D8UseDevice("gl");
    engine_ = std::make_unique<Engine>();
    EngineSettings settings = ToolEngineSettings();
    context_.reset(engine_->CreateContext(nullptr, 0, settings));
    if (!context_) throw EngineInitException("OpenGL device: " + engine_->LastFailureReason());

    IDirect3DDevice8* device = context_->GetDevice();
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    IDirect3DSurface8* target = nullptr;
    if (device->CreateRenderTarget(width, height, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, TRUE, &target) != D3D_OK) {
        throw EngineInitException("the OpenGL device cannot make a " + size + " picture");
    }
    IDirect3DSurface8* depth = nullptr;
    if (device->CreateDepthStencilSurface(width, height, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, &depth) != D3D_OK) {
        // A throwing constructor never runs its destructor, and no member holds this plain COM
        // pointer yet, so it is released by hand.
        target->Release();
        throw EngineInitException("the OpenGL device cannot make a " + size + " depth and stencil buffer");
    }
    // Ours take the places of the device's own surfaces.
    context_->ReplaceDefaultTargets(target, depth);
    context_->RestoreRenderTarget();
}

// The context goes before the engine (members are destroyed in reverse order).
OffscreenContext::~OffscreenContext() = default;

void OffscreenContext::BeginFrame(D3DCOLOR background) {
    context_->ClearTarget(background);
    context_->ClearDepth(1.0f, 0);
    context_->GetDevice()->BeginScene();
}

void OffscreenContext::EndFrame() { context_->GetDevice()->EndScene(); }

std::vector<std::uint32_t> OffscreenContext::Pixels() const {
    std::vector<std::uint32_t> pixels;
    IDirect3DSurface8* target = context_->GetDefaultRenderTarget();
    D3DLOCKED_RECT locked{};
    // Returning before the resize keeps a failed lock (empty) distinct from a black picture (full
    // size, all zero).
    if (target->LockRect(&locked, nullptr, D3DLOCK_READONLY) != D3D_OK) return pixels;
    pixels.resize(std::size_t(width_) * height_);
    for (std::uint32_t y = 0; y < height_; ++y) {
        // Pitch counts bytes and may exceed width * 4: at width 100 and pitch 512, row 2 is read
        // from byte 1024 but stored from pixel 200.
        const auto* row = static_cast<const std::uint8_t*>(locked.pBits) + std::ptrdiff_t(y) * locked.Pitch;
        std::memcpy(&pixels[std::size_t(y) * width_], row, std::size_t(width_) * 4);
    }
    target->UnlockRect();
    // The X byte of X8R8G8B8 has no defined value, so it is cleared: 0xFF336699 becomes
    // 0x00336699.
    for (std::uint32_t& p : pixels) p &= 0x00FFFFFFu;
    return pixels;
}

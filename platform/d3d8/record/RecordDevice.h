#pragma once
// The recording device: the front (d3d8device.h) with resources in memory and the call log
// (RecordLog.h) as its trace hook. It draws nothing; draws are validated (bound buffers,
// ranges) and logged. Clear fills the colour of a 32-bit render target within the viewport, so
// render-to-texture code sees its clear colour.
//
// Every call and its checks are the front's, so a call the recording device accepts is one the
// OpenGL device accepts too.
#include "platform/d3d8/d3d8.h"
#include "platform/d3d8/d3d8device.h"
#include "platform/d3d8/d3d8front.h"
#include "platform/d3d8/record/RecordLog.h"
#include "platform/d3d8/record/RecordResources.h"

// Only declared here, because RecordDirect3D.h includes this header and including it back would
// form a cycle.
class RecordDirect3D;

class RecordDevice final : public d3d8front::FrontDevice {
public:
    // presentation: as accepted (BackBufferCount 0 already made 1, sizes resolved).
    RecordDevice(RecordDirect3D* direct3d, UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                 const D3DPRESENT_PARAMETERS& presentation, const D3DCAPS8& caps, const D3DDISPLAYMODE& displayMode);
    ~RecordDevice() override;

    // Inspection for tests; none of these is logged.
    static constexpr UINT kStreamCount = kStreamSlots;
    static constexpr UINT kTransformSlots = d3d8front::kTransformSlots;
    UINT Adapter() const { return adapter_; }
    D3DDEVTYPE DeviceType() const { return type_; }
    HWND FocusWindow() const { return focusWindow_; }
    DWORD BehaviorFlags() const { return behaviorFlags_; }
    const D3DPRESENT_PARAMETERS& PresentParameters() const { return presentation_; }
    DWORD RenderStateValue(D3DRENDERSTATETYPE state) const { return renderStates_[state]; }
    DWORD StageStateValue(DWORD stage, D3DTEXTURESTAGESTATETYPE type) const { return stageStates_[stage][type]; }
    const D3DMATRIX& TransformValue(D3DTRANSFORMSTATETYPE state) const { return transforms_[state]; }
    const D3DVIEWPORT8& ViewportValue() const { return viewport_; }
    const D3DMATERIAL8& MaterialValue() const { return material_; }
    IDirect3DBaseTexture8* BoundTexture(DWORD stage) const { return textures_[stage]; }
    IDirect3DVertexBuffer8* BoundStream(UINT stream) const { return streams_[stream].buffer; }
    IDirect3DIndexBuffer8* BoundIndices() const { return indices_; }
    RecordSurface* BackBuffer() const { return backBuffer_; }
    RecordSurface* AutoDepthStencil() const { return autoDepthStencil_; }
    RecordSurface* CurrentRenderTarget() const { return renderTarget_; }
    RecordSurface* CurrentDepthStencil() const { return depthStencil_; }
    DWORD VertexShaderHandle() const { return vertexShader_; }
    UINT PresentCount() const { return presentCount_; }
    UINT DrawCount() const { return drawCount_; }  // successful draws of at least one primitive

private:
    const D3DCAPS8& Caps() const override { return caps_; }
    HRESULT DisplayMode(D3DDISPLAYMODE& mode) override;

    // Resources: plain memory (RecordResources.h).
    HRESULT Make(const d3d8front::ResourceRequest& request, IUnknown** object) override;
    d3d8front::TextureFacts FactsOf(IDirect3DBaseTexture8* texture) const override;
    d3d8front::SurfaceFacts FactsOf(IDirect3DSurface8* surface) const override;
    HRESULT CopyTextureLevels(IDirect3DBaseTexture8* source, IDirect3DBaseTexture8* destination, UINT skip) override;
    HRESULT MapSurface(IDirect3DSurface8* surface, bool write, d3d8front::SurfaceMemory& memory) override;
    void UnmapSurface(IDirect3DSurface8*) override {}

    // Targets, clears and draws: only a clear's colour reaches memory (FillTarget).
    IDirect3DSurface8* BackBufferSurface() const override { return backBuffer_; }
    HRESULT BindTargets(IDirect3DSurface8* color, IDirect3DSurface8* depth) override;
    HRESULT ClearTargets(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                         DWORD stencil) override;
    void FillTarget(DWORD count, const D3DRECT* rects, D3DCOLOR color);
    d3d8front::StreamBinding StreamZero() const override;
    d3d8front::IndexBinding BoundIndexMemory() const override;
    HRESULT Draw(const d3d8front::DrawCall& draw) override;
    HRESULT PresentFrame(const RECT* sourceRect, const RECT* destRect) override;

    UINT adapter_;
    D3DDEVTYPE type_;
    HWND focusWindow_;
    DWORD behaviorFlags_;
    // A copy of the adapter's caps in which CreateDevice has already set DeviceType and
    // AdapterOrdinal for this device.
    D3DCAPS8 caps_;
    // The desktop mode for a windowed device, or the adapter mode that CreateDevice matched for a
    // full-screen one.
    D3DDISPLAYMODE displayMode_;

    RecordSurface* backBuffer_ = nullptr;
    RecordSurface* autoDepthStencil_ = nullptr;
    // The front's targets, as this device's surfaces (the front holds their references).
    RecordSurface* renderTarget_ = nullptr;
    RecordSurface* depthStencil_ = nullptr;

    UINT presentCount_ = 0;
    UINT drawCount_ = 0;
};

// The most recently created recording device still alive (null once released), for tests that
// reach the device through an engine object.
RecordDevice* LastRecordDevice();

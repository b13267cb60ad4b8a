#pragma once
// The recording device: the front (d3d8device.h) with resources in memory and the call log
// (RecordLog.h) as its trace hook. It draws nothing; draws are validated (bound buffers,
// ranges) and logged. Clear fills the colour of a 32-bit render target within the viewport, so
// render-to-texture code sees its clear colour.
//
// Arguments are checked by the checks both devices share (d3d8front.h), so a call the
// recording device accepts is one the OpenGL device accepts too; like it, this device refuses
// objects of another device.
#include <array>
#include <map>
#include <unordered_set>

#include "platform/d3d8/d3d8.h"
#include "platform/d3d8/d3d8device.h"
#include "platform/d3d8/d3d8front.h"
#include "platform/d3d8/record/RecordLog.h"
#include "platform/d3d8/record/RecordResources.h"

class RecordDirect3D;

class RecordDevice final : public d3d8front::FrontDevice {
public:
    // presentation: as accepted (BackBufferCount 0 already made 1, sizes resolved).
    RecordDevice(RecordDirect3D* direct3d, UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                 const D3DPRESENT_PARAMETERS& presentation, const D3DCAPS8& caps, const D3DDISPLAYMODE& displayMode);
    ~RecordDevice() override;

    HRESULT GetDisplayMode(D3DDISPLAYMODE* mode) override;

    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture8** texture) override;
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                               IDirect3DVertexBuffer8** buffer) override;
    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DIndexBuffer8** buffer) override;
    HRESULT CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                               BOOL lockable, IDirect3DSurface8** surface) override;
    HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                      IDirect3DSurface8** surface) override;
    HRESULT CreateImageSurface(UINT width, UINT height, D3DFORMAT format, IDirect3DSurface8** surface) override;
    HRESULT CopyRects(IDirect3DSurface8* source, const RECT* sourceRects, UINT rectCount,
                      IDirect3DSurface8* destination, const POINT* destPoints) override;
    HRESULT UpdateTexture(IDirect3DBaseTexture8* source, IDirect3DBaseTexture8* destination) override;

    HRESULT GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface8** surface) override;
    HRESULT SetRenderTarget(IDirect3DSurface8* renderTarget, IDirect3DSurface8* depthStencil) override;
    HRESULT GetRenderTarget(IDirect3DSurface8** surface) override;
    HRESULT GetDepthStencilSurface(IDirect3DSurface8** surface) override;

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

    // Resource bookkeeping (RecordDeviceChild).
    void Adopt(RecordDeviceChild* child) { children_.insert(child); }
    void Forget(RecordDeviceChild* child) { children_.erase(child); }

private:
    void TargetSize(UINT& width, UINT& height) const override;
    bool Owns(const RecordDeviceChild* child) const;
    const D3DCAPS8& Caps() const override { return caps_; }
    bool OwnsTexture(IDirect3DBaseTexture8* texture, D3DPOOL& pool) const override;
    bool OwnsBuffer(IDirect3DVertexBuffer8* buffer) const override;
    bool OwnsBuffer(IDirect3DIndexBuffer8* buffer) const override;
    void ResetViewportTo(const RecordSurface& target);
    void FillTarget(DWORD count, const D3DRECT* rects, D3DCOLOR color);
    HRESULT MakeSurface(d3d8front::SurfaceKind kind, UINT width, UINT height, D3DFORMAT format,
                        D3DMULTISAMPLE_TYPE multiSample, bool lockable, IDirect3DSurface8** surface,
                        RecordSurface*& created);
    d3d8front::StreamBinding StreamZero() const override;
    d3d8front::IndexBinding BoundIndexMemory() const override;
    HRESULT Draw(const d3d8front::DrawCall& draw) override;
    HRESULT ClearTargets(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                         DWORD stencil) override;
    bool HasDepthStencil() const override { return depthStencil_ != nullptr; }
    HRESULT PresentFrame(const RECT* sourceRect, const RECT* destRect) override;
    void Unbind();

    UINT adapter_;
    D3DDEVTYPE type_;
    HWND focusWindow_;
    DWORD behaviorFlags_;
    D3DPRESENT_PARAMETERS presentation_;
    D3DCAPS8 caps_;
    D3DDISPLAYMODE displayMode_;

    RecordSurface* backBuffer_ = nullptr;
    RecordSurface* autoDepthStencil_ = nullptr;
    RecordSurface* renderTarget_ = nullptr;  // one reference held
    RecordSurface* depthStencil_ = nullptr;  // one reference held, or none

    UINT presentCount_ = 0;
    UINT drawCount_ = 0;

    std::unordered_set<RecordDeviceChild*> children_;
};

// The most recently created recording device still alive (null once released), for tests that
// reach the device through an engine object.
RecordDevice* LastRecordDevice();

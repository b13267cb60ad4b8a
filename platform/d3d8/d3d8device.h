#pragma once
// The front every device is built on: one implementation of every device call with its argument
// checks (the fixed-function state, bindings, state blocks, resource creation, copies, render
// targets, draws, clears, present), the one copy of the device's state and of its bound targets,
// and the trace hook that sees every call. A back end keeps what truly differs: the memory of its
// resources and what a checked creation, copy, draw, clear or present does. It reads the state
// from here when it draws, with what changed since it last looked. Not part of the original API.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/d3d8/d3d8.h"
#include "platform/d3d8/d3d8front.h"
#include "platform/d3d8/d3d8states.h"
#include "platform/d3d8/d3d8trace.h"

namespace d3d8front {

// What changed, by group of derived state (the state tables' GlFeeds and the records). Bits
// from kChangedBackEnd up are free for the back end's own groups.
enum Changed : unsigned {
    kChangedMatrices = 1u << 0,  // view, projection, world 0, texture matrices
    kChangedLights = 1u << 1,    // light values and enables (and the view they live in)
    kChangedMaterial = 1u << 2,
    kChangedBlock = 1u << 3,     // states of GlFeeds::Block, and the viewport's size
    kChangedProgram = 1u << 4,   // states of GlFeeds::Program, light kinds, textured stages, FVF
    kChangedRaster = 1u << 5,    // states of GlFeeds::Raster
    kChangedSamplers = 1u << 6,  // states of GlFeeds::Sampler
    kChangedViewport = 1u << 7,
    kChangedBackEnd = 1u << 8,
    kChangedAll = 0xFFFFFFFFu,
};

constexpr unsigned ChangedBy(GlFeeds feeds) {
    switch (feeds) {
        case GlFeeds::Nothing: return 0;
        case GlFeeds::Program: return kChangedProgram;
        case GlFeeds::Block: return kChangedBlock;
        case GlFeeds::Raster: return kChangedRaster;
        case GlFeeds::Sampler: return kChangedSamplers;
    }
    return 0;
}

struct LightSlot {
    D3DLIGHT8 light{};  // Type 0: never set nor enabled
    bool enabled = false;
};

struct StateBlock;

// A draw the front has checked, as the back end carries it out.
struct DrawCall {
    enum class Source { Buffers, IndexedBuffers, Memory, IndexedMemory };
    Source source;
    D3DPRIMITIVETYPE type;
    UINT count;  // vertices (or indices) read, never 0
    UINT start;  // first vertex, or first index of the index buffer
    // Indexed draws: the vertices the indices may name.
    UINT minIndex = 0;
    UINT vertexCount = 0;
    // Draws from the caller's memory.
    const void* vertices = nullptr;
    UINT stride = 0;
    const void* indices = nullptr;
    bool wideIndices = false;
};

class FrontDevice;

// What every resource shares: it holds a reference to the device that made it until it goes,
// so the device outlives everything it made and releasing in any order is safe. The device's
// own surfaces (back buffer, automatic depth-stencil surface) and a texture's levels hold none:
// their references are the device's, or their texture's.
class DeviceChild {
public:
    FrontDevice* OwnerDevice() const { return device_; }

protected:
    DeviceChild(FrontDevice* device, bool holdsDevice);
    virtual ~DeviceChild();
    DeviceChild(const DeviceChild&) = delete;
    DeviceChild& operator=(const DeviceChild&) = delete;
    // GetDevice: the device, with a reference of the caller's.
    HRESULT HandOutDevice(IDirect3DDevice8** device) const;

private:
    FrontDevice* device_;
    bool holdsDevice_;
};

// A creation the front has checked, as the back end makes it; each kind reads its own fields.
enum class ResourceKind { Texture, VertexBuffer, IndexBuffer, RenderTarget, DepthStencil, Image };
struct ResourceRequest {
    ResourceKind kind;
    UINT width = 0, height = 0;
    UINT levels = 1;  // textures: resolved, never 0
    UINT length = 0;  // buffers, in bytes
    DWORD usage = 0;
    D3DFORMAT format = D3DFMT_UNKNOWN;  // index buffers: the index format
    DWORD fvf = 0;
    D3DPOOL pool = D3DPOOL_DEFAULT;
    D3DMULTISAMPLE_TYPE multiSample = D3DMULTISAMPLE_NONE;
    bool lockable = false;
};

// What the front needs to know of a surface or texture it is handed.
struct SurfaceFacts {
    D3DSURFACE_DESC desc{};
    bool locked = false;
    // The back buffer and the automatic depth-stencil surface: their references are the
    // device's own, so a binding of them holds none.
    bool deviceOwned = false;
};
struct TextureFacts {
    TextureShape shape{};
    bool locked = false;  // any of its levels
};
// A surface's pixels, while the front copies between surfaces.
struct SurfaceMemory {
    BYTE* bits = nullptr;
    UINT pitch = 0;
};

class FrontDevice : public IDirect3DDevice8 {
public:
    ULONG AddRef() final { return ++refs_; }
    // A call on a dead count changes nothing.
    ULONG Release() final;
    HRESULT GetDirect3D(IDirect3D8** direct3d) final;
    ULONG RefCount() const { return refs_; }
    // Never lost.
    HRESULT TestCooperativeLevel() final;
    HRESULT GetDeviceCaps(D3DCAPS8* caps) final;
    // Scenes do not nest: a BeginScene inside a scene, or an EndScene outside one, is
    // D3DERR_INVALIDCALL (and leaves the device outside a scene, or inside, as it asked).
    HRESULT BeginScene() final;
    HRESULT EndScene() final;
    HRESULT Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride,
                    const RGNDATA* dirtyRegion) final;
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) final;

    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) final;
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) final;
    HRESULT SetViewport(const D3DVIEWPORT8* viewport) final;
    HRESULT GetViewport(D3DVIEWPORT8* viewport) final;
    HRESULT SetMaterial(const D3DMATERIAL8* material) final;
    HRESULT GetMaterial(D3DMATERIAL8* material) final;
    HRESULT SetLight(DWORD index, const D3DLIGHT8* light) final;
    HRESULT GetLight(DWORD index, D3DLIGHT8* light) final;
    HRESULT LightEnable(DWORD index, BOOL enable) final;
    HRESULT GetLightEnable(DWORD index, BOOL* enable) final;
    HRESULT SetClipStatus(const D3DCLIPSTATUS8* status) final;
    HRESULT GetClipStatus(D3DCLIPSTATUS8* status) final;
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) final;
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) final;
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) final;
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) final;
    HRESULT SetVertexShader(DWORD handle) final;
    HRESULT GetVertexShader(DWORD* handle) final;
    HRESULT DeleteVertexShader(DWORD handle) final;
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) final;
    HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture8** texture) final;
    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) final;
    HRESULT GetStreamSource(UINT stream, IDirect3DVertexBuffer8** buffer, UINT* stride) final;
    HRESULT SetIndices(IDirect3DIndexBuffer8* buffer, UINT baseVertexIndex) final;
    HRESULT GetIndices(IDirect3DIndexBuffer8** buffer, UINT* baseVertexIndex) final;
    HRESULT SetPixelShader(DWORD handle) final;
    HRESULT GetPixelShader(DWORD* handle) final;
    HRESULT DeletePixelShader(DWORD handle) final;

    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) final;
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount, UINT startIndex,
                                 UINT primitiveCount) final;
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride) final;
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount, UINT primitiveCount,
                                   const void* indices, D3DFORMAT indexFormat, const void* vertices, UINT stride) final;

    HRESULT GetDisplayMode(D3DDISPLAYMODE* mode) final;
    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture8** texture) final;
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                               IDirect3DVertexBuffer8** buffer) final;
    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DIndexBuffer8** buffer) final;
    HRESULT CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                               BOOL lockable, IDirect3DSurface8** surface) final;
    HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                      IDirect3DSurface8** surface) final;
    HRESULT CreateImageSurface(UINT width, UINT height, D3DFORMAT format, IDirect3DSurface8** surface) final;
    HRESULT CopyRects(IDirect3DSurface8* source, const RECT* sourceRects, UINT rectCount,
                      IDirect3DSurface8* destination, const POINT* destPoints) final;
    HRESULT UpdateTexture(IDirect3DBaseTexture8* source, IDirect3DBaseTexture8* destination) final;
    HRESULT GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface8** surface) final;
    HRESULT SetRenderTarget(IDirect3DSurface8* renderTarget, IDirect3DSurface8* depthStencil) final;
    HRESULT GetRenderTarget(IDirect3DSurface8** surface) final;
    HRESULT GetDepthStencilSurface(IDirect3DSurface8** surface) final;

    HRESULT CreateStateBlock(D3DSTATEBLOCKTYPE type, DWORD* token) final;
    HRESULT BeginStateBlock() final;
    HRESULT EndStateBlock(DWORD* token) final;
    HRESULT ApplyStateBlock(DWORD token) final;
    HRESULT CaptureStateBlock(DWORD token) final;
    HRESULT DeleteStateBlock(DWORD token) final;

    // State calls made (SetRenderState, SetTextureStageState, SetTransform) and those that
    // changed nothing.
    std::uint64_t StateCalls() const { return stateCalls_; }
    std::uint64_t StateCallsUnchanged() const { return stateCallsUnchanged_; }

protected:
    // The device holds a reference to its IDirect3D8 until it goes.
    explicit FrontDevice(IDirect3D8* direct3d, D3D8TraceHook* trace = nullptr);
    ~FrontDevice() override;

    // The state of a new device (documented defaults, identity matrices, no lights).
    void ResetState(const D3DPRESENT_PARAMETERS& presentation, const D3DCAPS8& caps);
    // The targets a new device draws into: its back buffer and automatic depth-stencil surface
    // (or null), both the device's own. The viewport covers the back buffer.
    HRESULT StartTargets(IDirect3DSurface8* backBuffer, IDirect3DSurface8* depthStencil);
    // Drops the references state blocks and bindings (targets included) hold; a back end calls
    // it while it can still take its resources' last release.
    void ReleaseStateBlocks();
    void ReleaseBindings();
    // The platform leaves stream 0 (and, after an indexed draw, the indices) unbound after a
    // draw from the caller's memory.
    void UnbindAfterDrawFromMemory(bool indexed);

    // A checked Clear that touches something (rects as the caller gave them).
    virtual HRESULT ClearTargets(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                                 DWORD stencil) = 0;
    virtual HRESULT PresentFrame(const RECT* sourceRect, const RECT* destRect) = 0;
    virtual HRESULT DisplayMode(D3DDISPLAYMODE& mode) = 0;

    // A creation the front has checked: the back end refuses what it cannot hold (a format, a
    // size beyond its memory) and hands out the new object with the caller's reference.
    virtual HRESULT Make(const ResourceRequest& request, IUnknown** object) = 0;
    // Copies the checked levels of `source` (from level `skip` on) into `destination`'s.
    virtual HRESULT CopyTextureLevels(IDirect3DBaseTexture8* source, IDirect3DBaseTexture8* destination, UINT skip) = 0;
    // A surface's pixels for a copy, and their release (after a successful MapSurface only).
    virtual HRESULT MapSurface(IDirect3DSurface8* surface, bool write, SurfaceMemory& memory) = 0;
    virtual void UnmapSurface(IDirect3DSurface8* surface) = 0;
    virtual IDirect3DSurface8* BackBufferSurface() const = 0;
    // A checked pair of targets (depth may be null) the back end is to draw into from now on;
    // it may still refuse a pair it cannot draw into.
    virtual HRESULT BindTargets(IDirect3DSurface8* color, IDirect3DSurface8* depth) = 0;

    // A checked draw of at least one primitive (the state is in the members, what changed in
    // dirty_).
    virtual HRESULT Draw(const DrawCall& draw) = 0;
    // What the bound stream 0 and indices hold, for the draw checks.
    virtual StreamBinding StreamZero() const = 0;
    virtual IndexBinding BoundIndexMemory() const = 0;
    virtual const D3DCAPS8& Caps() const = 0;
    // What the front checks of a texture or surface this device made.
    virtual TextureFacts FactsOf(IDirect3DBaseTexture8* texture) const = 0;
    virtual SurfaceFacts FactsOf(IDirect3DSurface8* surface) const = 0;
    // A request the device cannot draw (reported, once per kind, by a back end that cares).
    virtual void Unsupported(const std::string&) {}

    // While a state block is being recorded, a binding call is kept in it instead of changing
    // the device: true when it was kept (the back end returns D3D_OK at once).
    bool KeptInBlock(DWORD stage, IDirect3DBaseTexture8* texture);
    bool KeptInBlock(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride);
    bool KeptInBlock(IDirect3DIndexBuffer8* buffer, UINT baseVertexIndex);

    // The frame of a call: the trace hook may fail it before `work` runs, and sees it with its
    // result afterwards, `fill` writing its arguments. Without a hook, only `work` runs.
    template <class Work, class Fill>
    HRESULT Traced(RecordOp op, Work&& work, Fill&& fill) {
        if (!trace_) return std::forward<Work>(work)();
        HRESULT hr = D3D_OK;
        if (!trace_->Fails(op, hr)) hr = std::forward<Work>(work)();
        if (trace_->Keeping()) {
            RecordedCall call(op, static_cast<IDirect3DDevice8*>(this));
            call.result = hr;
            std::forward<Fill>(fill)(call);
            trace_->Keep(std::move(call));
        }
        return hr;
    }
    template <class Work>
    HRESULT Traced(RecordOp op, Work&& work) {
        return Traced(op, std::forward<Work>(work), [](RecordedCall&) {});
    }

    IDirect3D8* direct3d_;

    // The device state, as received.
    // Plain arrays: back ends hand them on whole (program keys, recorded draw states).
    DWORD renderStates_[D3DRS_STATE_COUNT] = {};
    DWORD stageStates_[D3DTSS_STAGE_COUNT][D3DTSS_STATE_COUNT] = {};
    std::array<D3DMATRIX, kTransformSlots> transforms_{};
    D3DVIEWPORT8 viewport_{};
    D3DMATERIAL8 material_{};
    D3DCLIPSTATUS8 clipStatus_{};
    std::vector<LightSlot> lights_;
    DWORD vertexShader_ = 0;
    DWORD pixelShader_ = 0;
    // Bindings, one reference each.
    static constexpr UINT kStreamSlots = 16;
    struct StreamSlot {
        IDirect3DVertexBuffer8* buffer = nullptr;
        UINT stride = 0;
    };
    IDirect3DBaseTexture8* textures_[D3DTSS_STAGE_COUNT] = {};
    StreamSlot streams_[kStreamSlots] = {};
    IDirect3DIndexBuffer8* indices_ = nullptr;
    UINT baseVertexIndex_ = 0;
    // What changed since the back end last looked (Changed bits and its own).
    unsigned dirty_ = kChangedAll;
    // As the device was created (sizes and counts resolved).
    D3DPRESENT_PARAMETERS presentation_{};

private:
    // A bound target, and whether the binding holds a reference (none for the device's own).
    struct TargetSlot {
        IDirect3DSurface8* surface = nullptr;
        bool held = false;
    };
    // Whether an object is one this device made: objects of another device, or of another back
    // end, are the caller's mistake.
    bool Made(IUnknown* object) const;
    template <class Interface>
    HRESULT Create(RecordOp op, HRESULT check, const ResourceRequest& request, Interface** out,
                   std::initializer_list<DWORD> logged);
    template <class Interface, class Facts>
    bool Copyable(Interface* source, Interface* destination, Facts& from, Facts& to) const;
    void Retarget(TargetSlot& slot, IDirect3DSurface8* surface, bool deviceOwned);
    void UseTargets(IDirect3DSurface8* color, const SurfaceFacts& colorFacts, IDirect3DSurface8* depth,
                    const SurfaceFacts& depthFacts);

    bool HasDepthStencil() const { return depthTarget_.surface != nullptr; }

    HRESULT ApplyBlock(const StateBlock& block);
    void CaptureInto(StateBlock& block);
    HRESULT StateBlockCall(RecordOp op, DWORD token, HRESULT (*work)(FrontDevice&, StateBlock&));

    D3D8TraceHook* trace_;
    ULONG refs_ = 1;
    bool inScene_ = false;
    std::uint64_t stateCalls_ = 0;
    std::uint64_t stateCallsUnchanged_ = 0;
    std::map<DWORD, std::unique_ptr<StateBlock>> blocks_;
    std::unique_ptr<StateBlock> recording_;
    DWORD nextToken_ = 1;
    TargetSlot target_, depthTarget_;
    UINT targetWidth_ = 0, targetHeight_ = 0;  // viewports are checked against them
};

}  // namespace d3d8front

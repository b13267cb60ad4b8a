// The OpenGL device's state calls: every setter stores the value as the API received it and
// marks the groups of derived state it feeds (the tables below); the draw path applies the
// marked groups just before the next draw.
#include "platform/d3d8/gl/GlDevice.h"

#include "platform/d3d8/d3d8front.h"
#include "platform/d3d8/d3d8states.h"

#include <array>
#include <cstring>

namespace d3d8gl {
namespace {

struct RenderStateEntry {
    unsigned dirty = 0;               // groups the state feeds; 0: stored only
    const char* unsupported = nullptr; // reported when set to anything but `supported`
    DWORD supported = 0;
};

constexpr unsigned DirtyOf(d3d8front::GlFeeds feeds) {
    switch (feeds) {
    case d3d8front::GlFeeds::Nothing: return 0;
    case d3d8front::GlFeeds::Program: return kDirtyKey;
    case d3d8front::GlFeeds::Block: return kDirtyBlockMisc;
    case d3d8front::GlFeeds::Raster: return kDirtyRaster;
    case d3d8front::GlFeeds::Sampler: return kDirtySamplers;
    }
    return 0;
}

// The front's state tables by value, as this device's dirty groups.
constexpr std::array<RenderStateEntry, D3DRS_STATE_COUNT> MakeRenderStateTable() {
    std::array<RenderStateEntry, D3DRS_STATE_COUNT> t{};
    for (const d3d8front::RenderStateInfo& row : d3d8front::kRenderStates)
        t[row.state] = {DirtyOf(row.gl), row.glUnsupported, row.glDraws};
    return t;
}
constexpr std::array<RenderStateEntry, D3DRS_STATE_COUNT> kRenderStates = MakeRenderStateTable();

constexpr std::array<unsigned, D3DTSS_STATE_COUNT> MakeStageStateTable() {
    std::array<unsigned, D3DTSS_STATE_COUNT> t{};
    for (const d3d8front::StageStateInfo& row : d3d8front::kStageStates) t[row.type] = DirtyOf(row.gl);
    return t;
}
constexpr std::array<unsigned, D3DTSS_STATE_COUNT> kStageStates = MakeStageStateTable();

} // namespace

namespace front = d3d8front;

void GlDevice::SetDefaultStates() {
    front::DefaultRenderStates(renderStates_, presentation_, caps_);
    for (DWORD s = 0; s < kMaxStages; ++s) front::DefaultStageStates(s, stageStates_[s]);
}

HRESULT GlDevice::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    if (!matrix || front::CheckTransformState(state) != D3D_OK) return D3DERR_INVALIDCALL;
    ++stats_.stateCalls;
    D3DMATRIX* slot = nullptr;
    unsigned dirty = kDirtyMatrices;
    if (state == D3DTS_VIEW) {
        slot = &view_;
        dirty |= kDirtyLights; // lights live in camera space
    } else if (state == D3DTS_PROJECTION) {
        slot = &projection_;
    } else if (state >= D3DTS_TEXTURE0 && state <= D3DTS_TEXTURE7) {
        slot = &textureMatrices_[state - D3DTS_TEXTURE0];
    } else if (state >= 256 && state < 512) {
        slot = &world_[state - 256];
        if (state != D3DTS_WORLD) {
            // Only world matrix 0 is used while vertex blending is off, which is all the
            // device draws; the others are kept for GetTransform.
            *slot = *matrix;
            return D3D_OK;
        }
    } else {
        return D3DERR_INVALIDCALL;
    }
    if (std::memcmp(slot, matrix, sizeof *matrix) == 0) {
        ++stats_.stateCallsUnchanged;
        return D3D_OK;
    }
    *slot = *matrix;
    dirty_ |= dirty;
    return D3D_OK;
}

HRESULT GlDevice::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) {
    if (!matrix || front::CheckTransformState(state) != D3D_OK) return D3DERR_INVALIDCALL;
    if (state == D3DTS_VIEW) *matrix = view_;
    else if (state == D3DTS_PROJECTION) *matrix = projection_;
    else if (state >= D3DTS_TEXTURE0 && state <= D3DTS_TEXTURE7) *matrix = textureMatrices_[state - D3DTS_TEXTURE0];
    else if (state >= 256 && state < 512) *matrix = world_[state - 256];
    else return D3DERR_INVALIDCALL;
    return D3D_OK;
}

HRESULT GlDevice::SetViewport(const D3DVIEWPORT8* viewport) {
    if (const HRESULT hr = front::CheckViewport(viewport, renderTarget_->Width(), renderTarget_->Height()); hr != D3D_OK)
        return hr;
    viewport_ = *viewport;
    dirty_ |= kDirtyViewport | kDirtyBlockMisc;
    return D3D_OK;
}

HRESULT GlDevice::GetViewport(D3DVIEWPORT8* viewport) {
    if (!viewport) return D3DERR_INVALIDCALL;
    *viewport = viewport_;
    return D3D_OK;
}

HRESULT GlDevice::SetMaterial(const D3DMATERIAL8* material) {
    if (!material) return D3DERR_INVALIDCALL;
    material_ = *material;
    dirty_ |= kDirtyMaterial;
    return D3D_OK;
}

HRESULT GlDevice::GetMaterial(D3DMATERIAL8* material) {
    if (!material) return D3DERR_INVALIDCALL;
    *material = material_;
    return D3D_OK;
}

HRESULT GlDevice::SetLight(DWORD index, const D3DLIGHT8* light) {
    if (const HRESULT hr = front::CheckLight(index, light); hr != D3D_OK) return hr;
    if (index >= lights_.size()) lights_.resize(index + 1);
    LightSlot& slot = lights_[index];
    // The kind of light is part of the program; its numbers are not.
    if (slot.enabled) dirty_ |= kDirtyLights | (slot.light.Type != light->Type ? kDirtyKey : 0u);
    slot.light = *light;
    return D3D_OK;
}

HRESULT GlDevice::GetLight(DWORD index, D3DLIGHT8* light) {
    // A slot neither set nor enabled has no light to report.
    if (!light || index >= lights_.size() || lights_[index].light.Type == 0) return D3DERR_INVALIDCALL;
    *light = lights_[index].light;
    return D3D_OK;
}

HRESULT GlDevice::LightEnable(DWORD index, BOOL enable) {
    if (const HRESULT hr = front::CheckLightIndex(index); hr != D3D_OK) return hr;
    if (index >= lights_.size()) lights_.resize(index + 1);
    LightSlot& slot = lights_[index];
    if (slot.light.Type == 0) slot.light = front::DefaultLight();
    const bool on = enable != FALSE;
    if (slot.enabled != on) {
        slot.enabled = on;
        dirty_ |= kDirtyLights | kDirtyKey;
    }
    return D3D_OK;
}

HRESULT GlDevice::GetLightEnable(DWORD index, BOOL* enable) {
    if (!enable || index >= lights_.size() || lights_[index].light.Type == 0) return D3DERR_INVALIDCALL;
    *enable = lights_[index].enabled ? TRUE : FALSE;
    return D3D_OK;
}

HRESULT GlDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    if (const HRESULT hr = front::CheckRenderState(state); hr != D3D_OK) return hr;
    ++stats_.stateCalls;
    if (renderStates_[state] == value) {
        ++stats_.stateCallsUnchanged;
        return D3D_OK;
    }
    renderStates_[state] = value;
    const RenderStateEntry& entry = kRenderStates[state];
    dirty_ |= entry.dirty;
    if (entry.unsupported != nullptr && value != entry.supported) Unsupported(entry.unsupported);
    return D3D_OK;
}

HRESULT GlDevice::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
    if (!value || front::CheckRenderState(state) != D3D_OK) return D3DERR_INVALIDCALL;
    *value = renderStates_[state];
    return D3D_OK;
}

HRESULT GlDevice::SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) {
    GlTexture* t = texture ? dynamic_cast<GlTexture*>(texture) : nullptr;
    if (texture && !t) return D3DERR_INVALIDCALL;
    if (const HRESULT hr = front::CheckTextureBinding(stage, t != nullptr, t ? t->Pool() : D3DPOOL_DEFAULT); hr != D3D_OK)
        return hr;
    if (textures_[stage] == t) return D3D_OK;
    // Whether a stage is textured changes the cascade, so the key.
    Bind<GlTexture>(textures_[stage], t);
    dirty_ |= kDirtyKey;
    return D3D_OK;
}

HRESULT GlDevice::GetTexture(DWORD stage, IDirect3DBaseTexture8** texture) {
    if (texture) *texture = nullptr;
    if (!texture || front::CheckStage(stage) != D3D_OK) return D3DERR_INVALIDCALL;
    *texture = textures_[stage];
    if (*texture) (*texture)->AddRef();
    return D3D_OK;
}

HRESULT GlDevice::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    if (const HRESULT hr = front::CheckStageState(stage, type); hr != D3D_OK) return hr;
    ++stats_.stateCalls;
    if (stageStates_[stage][type] == value) {
        ++stats_.stateCallsUnchanged;
        return D3D_OK;
    }
    stageStates_[stage][type] = value;
    dirty_ |= kStageStates[type];
    return D3D_OK;
}

HRESULT GlDevice::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) {
    if (!value || front::CheckStageState(stage, type) != D3D_OK) return D3DERR_INVALIDCALL;
    *value = stageStates_[stage][type];
    return D3D_OK;
}

HRESULT GlDevice::SetVertexShader(DWORD handle) {
    if (const HRESULT hr = front::CheckVertexShader(handle); hr != D3D_OK) {
        Unsupported("programmable vertex shaders");
        return hr;
    }
    if (fvf_ != handle) {
        fvf_ = handle;
        dirty_ |= kDirtyKey;
    }
    return D3D_OK;
}

HRESULT GlDevice::GetVertexShader(DWORD* handle) {
    if (!handle) return D3DERR_INVALIDCALL;
    *handle = fvf_;
    return D3D_OK;
}

HRESULT GlDevice::DeleteVertexShader(DWORD) { return D3DERR_INVALIDCALL; }

HRESULT GlDevice::SetPixelShader(DWORD handle) {
    if (const HRESULT hr = front::CheckPixelShader(handle); hr != D3D_OK) {
        Unsupported("pixel shaders");
        return hr;
    }
    pixelShader_ = handle;
    return D3D_OK;
}

HRESULT GlDevice::GetPixelShader(DWORD* handle) {
    if (!handle) return D3DERR_INVALIDCALL;
    *handle = pixelShader_;
    return D3D_OK;
}

HRESULT GlDevice::DeletePixelShader(DWORD) { return D3DERR_INVALIDCALL; }

HRESULT GlDevice::SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) {
    // The device offers one stream (its caps say so).
    if (const HRESULT hr = front::CheckStream(stream, caps_); hr != D3D_OK) return hr;
    GlVertexBuffer* b = buffer ? dynamic_cast<GlVertexBuffer*>(buffer) : nullptr;
    if (buffer && !b) return D3DERR_INVALIDCALL;
    Bind<GlVertexBuffer>(stream_, b);
    streamStride_ = b ? stride : 0;
    return D3D_OK;
}

HRESULT GlDevice::GetStreamSource(UINT stream, IDirect3DVertexBuffer8** buffer, UINT* stride) {
    if (buffer) *buffer = nullptr;
    if (!buffer || !stride || front::CheckStream(stream, caps_) != D3D_OK) return D3DERR_INVALIDCALL;
    *buffer = stream_;
    if (stream_) stream_->AddRef();
    *stride = streamStride_;
    return D3D_OK;
}

HRESULT GlDevice::SetIndices(IDirect3DIndexBuffer8* buffer, UINT baseVertexIndex) {
    GlIndexBuffer* b = buffer ? dynamic_cast<GlIndexBuffer*>(buffer) : nullptr;
    if (buffer && !b) return D3DERR_INVALIDCALL;
    Bind<GlIndexBuffer>(indices_, b);
    baseVertexIndex_ = baseVertexIndex;
    return D3D_OK;
}

HRESULT GlDevice::GetIndices(IDirect3DIndexBuffer8** buffer, UINT* baseVertexIndex) {
    if (!buffer || !baseVertexIndex) return D3DERR_INVALIDCALL;
    *buffer = indices_;
    if (indices_) indices_->AddRef();
    *baseVertexIndex = baseVertexIndex_;
    return D3D_OK;
}

} // namespace d3d8gl

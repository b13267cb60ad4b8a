// The OpenGL device's bindings: the state calls themselves are the front's (d3d8device.h),
// which marks the groups of derived state each one feeds; the draw path applies the marked
// groups just before the next draw.
#include "platform/d3d8/gl/GlDevice.h"

#include "platform/d3d8/d3d8front.h"

namespace d3d8gl {

namespace front = d3d8front;

void GlDevice::TargetSize(UINT& width, UINT& height) const {
    width = renderTarget_->Width();
    height = renderTarget_->Height();
}

HRESULT GlDevice::SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) {
    GlTexture* t = texture ? dynamic_cast<GlTexture*>(texture) : nullptr;
    if (texture && !Owns(t)) return D3DERR_INVALIDCALL;
    if (const HRESULT hr = front::CheckTextureBinding(stage, t != nullptr, t ? t->Pool() : D3DPOOL_DEFAULT); hr != D3D_OK)
        return hr;
    if (KeptInBlock(stage, texture)) return D3D_OK;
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

HRESULT GlDevice::SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) {
    // The device offers one stream (its caps say so).
    if (const HRESULT hr = front::CheckStream(stream, caps_); hr != D3D_OK) return hr;
    GlVertexBuffer* b = buffer ? dynamic_cast<GlVertexBuffer*>(buffer) : nullptr;
    if (buffer && !Owns(b)) return D3DERR_INVALIDCALL;
    if (KeptInBlock(stream, buffer, stride)) return D3D_OK;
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
    if (buffer && !Owns(b)) return D3DERR_INVALIDCALL;
    if (KeptInBlock(buffer, baseVertexIndex)) return D3D_OK;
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

/*
 * Forwards drawing state, transforms and draw calls to a Direct3D 8 device, and keeps copies only
 * of the values that later calls have to combine. Attach must come first, because the operations
 * use the device pointer unchecked; ApplyDefaultStates then needs the stage count that Attach
 * stored. The cull and mip setters come in pairs that share a stored mode and a switch, so either
 * one can be called first. World and view changes pass through SetBillboard while billboard mode
 * is on, which rebuilds the matrix from both stored transforms. SaveState and RestoreState copy
 * this memory without touching the device.
 */
#include "3deng_dx8/3dengine/GraphicsContext.h"

#include "3deng_dx8/3dengine/VertexFormat.h"
#include "3deng_dx8/textureman/TextureManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace {

// A quarter turn in radians, which BillboardMatrix uses to turn an arctangent into a yaw.
constexpr float kHalfPi = 1.5707964f;

DWORD Bool(bool on) { return on ? 1u : 0u; }

// What one filter kind sends: `filter` goes to both minification and magnification, while `mip` is
// stored in mipFilter and sent only while mip-mapping is on.
struct FilterValues {
    DWORD filter;
    DWORD mip;
};

FilterValues FilterFor(TextureFilter kind) {
    switch (kind) {
        case TextureFilter::Point: return {D3DTEXF_POINT, D3DTEXF_POINT};
        case TextureFilter::Bilinear: return {D3DTEXF_LINEAR, D3DTEXF_POINT};
        case TextureFilter::Trilinear: return {D3DTEXF_LINEAR, D3DTEXF_LINEAR};
        case TextureFilter::Anisotropic: return {D3DTEXF_ANISOTROPIC, D3DTEXF_LINEAR};
    }
    // The enum has a fixed underlying type, so a cast can give it any DWORD and the switch may
    // match nothing. A kind of 5, for example, comes back as {5, 5}.
    const DWORD v = static_cast<DWORD>(kind);
    return {v, v};
}

}  // namespace

GraphicsContext::GraphicsContext() = default;

// Works on a context that was never attached too, since every pointer is then null. The texture
// manager was built on the raw device pointer, so it is deleted while the context still holds its
// device reference; that reference goes last.
GraphicsContext::~GraphicsContext() {
    // What the device still has bound holds a reference of its own, and every resource holds the
    // device: the bindings go first, or the device and what was drawn last keep each other alive.
    if (device) {
        // Runs over all device stages and not just textureStageCount, because SetTexture accepts
        // any stage number without checking it against that count.
        for (DWORD stage = 0; stage < D3DTSS_STAGE_COUNT; ++stage) device->SetTexture(stage, nullptr);
        device->SetStreamSource(0, nullptr, 0);
        device->SetIndices(nullptr, 0);
        IDirect3DSurface8* backBuffer = nullptr;
        // GetBackBuffer adds a reference, given back below. Binding the back buffer with no depth
        // surface makes the device let go of any texture or caller's surface it was still drawing
        // into.
        if (device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &backBuffer) == D3D_OK) {
            device->SetRenderTarget(backBuffer, nullptr);
            backBuffer->Release();
        }
    }
    delete textureManager;
    if (defaultRenderTarget) defaultRenderTarget->Release();
    if (defaultDepthStencil) defaultDepthStencil->Release();
    if (device) device->Release();
}

// The two Get calls each add a reference, which the destructor or ReplaceDefaultTargets gives
// back. The members are overwritten without a release, so the context must not already hold a
// device or surfaces.
void GraphicsContext::Attach(IDirect3DDevice8* device_, std::int32_t textureStages) {
    device = device_;
    device->GetRenderTarget(&defaultRenderTarget);
    device->GetDepthStencilSurface(&defaultDepthStencil);
    textureStageCount = textureStages;
}

// Made right after the device: its construction already uses the device (the stock textures).
void GraphicsContext::CreateTextureManager() { textureManager = new TextureManager(device); }

void GraphicsContext::ApplyDefaultStates() {
    SendRenderState(D3DRS_LOCALVIEWER, TRUE);
    SetPrimitiveType(D3DPT_TRIANGLELIST);
    SetFrontFace(2);
    SetCulling(true);
    SetLighting(true);
    SetColorVertex(false);
    SetAmbient(Color(0.0f, 0.0f, 0.0f, 1.0f));
    // The kind goes before the switch: on a new context mip-mapping is still off, so this stores
    // the point mip filter but sends D3DTEXF_NONE, and SetMipmapping then sends the stored filter.
    // With a stage count of 0 neither call sends anything.
    SetTextureFilter(TextureFilter::Bilinear, AllTextureStages);
    SetMipmapping(true, AllTextureStages);
    SetBillboard(false);
    SetSpecular(true);
    Matrix4x4 projection;
    Perspective(projection, 0.7853982f, 1.3333334f, 1.0f, 10000.0f);
    SetProjectionMatrix(projection);
}

void GraphicsContext::SendRenderState(D3DRENDERSTATETYPE state, DWORD value) { device->SetRenderState(state, value); }

void GraphicsContext::SendStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    device->SetTextureStageState(stage, type, value);
}

// A single stage number is passed on as it is, without a check against textureStageCount; only the
// AllTextureStages loop is bounded by it.
template <typename Send>
void GraphicsContext::ForStages(DWORD stage, Send send) {
    if (stage != AllTextureStages) {
        send(stage);
        return;
    }
    for (std::int32_t s = 0; s < textureStageCount; ++s) send(static_cast<DWORD>(s));
}

// --- Render states -----------------------------------------------------------------------

void GraphicsContext::SetCulling(bool on) {
    // Switching off leaves cullMode alone, so switching on again brings back the winding chosen
    // last.
    SendRenderState(D3DRS_CULLMODE, on ? static_cast<DWORD>(cullMode) : static_cast<DWORD>(D3DCULL_NONE));
    cullingEnabled = on;
}

void GraphicsContext::SetFrontFace(int order) {
    cullMode = order == 2 ? D3DCULL_CCW : D3DCULL_CW;
    // While culling is off the new winding is only stored, and the next SetCulling(true) sends it.
    // Sending it here would switch culling back on in the device.
    if (cullingEnabled) SetCulling(true);
}

void GraphicsContext::SetColorWriteMask(bool red, bool green, bool blue, bool alpha) {
    // The bits are those of D3DCOLORWRITEENABLE: red 1, green 2, blue 4, alpha 8. Red and alpha
    // alone give 9, all four give 15.
    SendRenderState(D3DRS_COLORWRITEENABLE, (red ? 1u : 0u) + (green ? 2u : 0u) + (blue ? 4u : 0u) + (alpha ? 8u : 0u));
}

void GraphicsContext::SetAlphaBlending(bool on) { SendRenderState(D3DRS_ALPHABLENDENABLE, Bool(on)); }

void GraphicsContext::SetBlendFactors(D3DBLEND source, D3DBLEND destination) {
    SendRenderState(D3DRS_SRCBLEND, source);
    SendRenderState(D3DRS_DESTBLEND, destination);
}

void GraphicsContext::SetDepthTest(bool on) { SendRenderState(D3DRS_ZENABLE, Bool(on)); }

void GraphicsContext::SetDepthWrite(bool on) { SendRenderState(D3DRS_ZWRITEENABLE, Bool(on)); }

void GraphicsContext::SetStencilTest(bool on) { SendRenderState(D3DRS_STENCILENABLE, Bool(on)); }

void GraphicsContext::SetStencilOps(D3DSTENCILOP fail, D3DSTENCILOP depthFail, D3DSTENCILOP pass) {
    SendRenderState(D3DRS_STENCILPASS, pass);
    SendRenderState(D3DRS_STENCILFAIL, fail);
    SendRenderState(D3DRS_STENCILZFAIL, depthFail);
}

void GraphicsContext::SetStencilFunc(D3DCMPFUNC comparison) { SendRenderState(D3DRS_STENCILFUNC, comparison); }

void GraphicsContext::SetStencilRef(DWORD value) { SendRenderState(D3DRS_STENCILREF, value); }

void GraphicsContext::SetTextureFactor(D3DCOLOR color) { SendRenderState(D3DRS_TEXTUREFACTOR, color); }

void GraphicsContext::SetLighting(bool on) { SendRenderState(D3DRS_LIGHTING, Bool(on)); }

void GraphicsContext::SetColorVertex(bool on) { SendRenderState(D3DRS_COLORVERTEX, Bool(on)); }

void GraphicsContext::SetAmbient(const Color& color) { SendRenderState(D3DRS_AMBIENT, color.ToARGB()); }

void GraphicsContext::SetShadeMode(D3DSHADEMODE mode) { SendRenderState(D3DRS_SHADEMODE, mode); }

void GraphicsContext::SetSpecular(bool on) { SendRenderState(D3DRS_SPECULARENABLE, Bool(on)); }

// --- Texture stages ------------------------------------------------------------------------

void GraphicsContext::SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) { device->SetTexture(stage, texture); }

// Setting one stage also changes what later SetMipmapping calls send to the others: after
// Trilinear on stage 1, SetMipmapping(true, 0) gives stage 0 the linear mip filter.
void GraphicsContext::SetTextureFilter(TextureFilter kind, DWORD stage) {
    const FilterValues values = FilterFor(kind);
    mipFilter = static_cast<D3DTEXTUREFILTERTYPE>(values.mip);
    const DWORD mipSent = mipmapping ? values.mip : static_cast<DWORD>(D3DTEXF_NONE);
    ForStages(stage, [&](DWORD s) {
        SendStageState(s, D3DTSS_MINFILTER, values.filter);
        SendStageState(s, D3DTSS_MAGFILTER, values.filter);
        SendStageState(s, D3DTSS_MIPFILTER, mipSent);
    });
}

// The switch is shared by all stages even when only one is sent, so a later SetTextureFilter on
// any stage follows it.
void GraphicsContext::SetMipmapping(bool on, DWORD stage) {
    mipmapping = on;
    const DWORD mipSent = on ? static_cast<DWORD>(mipFilter) : static_cast<DWORD>(D3DTEXF_NONE);
    ForStages(stage, [&](DWORD s) { SendStageState(s, D3DTSS_MIPFILTER, mipSent); });
}

// Direct3D stops the texture cascade at the first stage whose colour operation is disabled, so the
// stages above it have no effect either.
void GraphicsContext::DisableStage(DWORD stage) { SendStageState(stage, D3DTSS_COLOROP, D3DTOP_DISABLE); }

void GraphicsContext::SetColorOp(DWORD stage, D3DTEXTUREOP operation, DWORD argument1, DWORD argument2,
                                 DWORD argument0) {
    SendStageState(stage, D3DTSS_COLOROP, operation);
    SendStageState(stage, D3DTSS_COLORARG1, argument1);
    SendStageState(stage, D3DTSS_COLORARG2, argument2);
    // 0 stands for no third argument, and the stage then keeps the COLORARG0 it had. Only
    // three-argument operations such as D3DTOP_LERP read it.
    if (argument0 != 0) SendStageState(stage, D3DTSS_COLORARG0, argument0);
}

void GraphicsContext::SetAlphaOp(DWORD stage, D3DTEXTUREOP operation, DWORD argument1, DWORD argument2,
                                 DWORD argument0) {
    SendStageState(stage, D3DTSS_ALPHAOP, operation);
    SendStageState(stage, D3DTSS_ALPHAARG1, argument1);
    SendStageState(stage, D3DTSS_ALPHAARG2, argument2);
    if (argument0 != 0) SendStageState(stage, D3DTSS_ALPHAARG0, argument0);
}

void GraphicsContext::SetTexCoordIndex(DWORD stage, DWORD value) { SendStageState(stage, D3DTSS_TEXCOORDINDEX, value); }

void GraphicsContext::SetTextureTransformFlags(DWORD stage, DWORD flags) {
    SendStageState(stage, D3DTSS_TEXTURETRANSFORMFLAGS, flags);
}

void GraphicsContext::SetVertexShader(DWORD handle) { device->SetVertexShader(handle); }

void GraphicsContext::SetPixelShader(DWORD handle) { device->SetPixelShader(handle); }

void GraphicsContext::DeleteVertexShader(DWORD handle) { device->DeleteVertexShader(handle); }

// --- Frame and render target -------------------------------------------------------------

void GraphicsContext::ClearTarget(D3DCOLOR color) { device->Clear(0, nullptr, D3DCLEAR_TARGET, color, 1.0f, 0); }

void GraphicsContext::ClearDepth(float depth, DWORD stencil) {
    // The mask keeps the stencil value within 8 bits: 0x1FF clears to 0xFF.
    device->Clear(0, nullptr, D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, depth, stencil & 0xFFu);
}

void GraphicsContext::Present() { device->Present(nullptr, nullptr, nullptr, nullptr); }

void GraphicsContext::SetRenderTargetTexture(IDirect3DTexture8* texture) {
    IDirect3DSurface8* surface = nullptr;
    texture->GetSurfaceLevel(0, &surface);
    // The null depth surface leaves draws into the texture without a depth buffer until
    // RestoreRenderTarget binds the default pair again.
    device->SetRenderTarget(surface, nullptr);
    // The device keeps its own reference to its render target.
    if (surface) surface->Release();
}

void GraphicsContext::RestoreRenderTarget() { device->SetRenderTarget(defaultRenderTarget, defaultDepthStencil); }

// The old surfaces are released before the new ones are stored, so passing a surface that is
// already held needs an extra reference of its own. Null is accepted for either.
void GraphicsContext::ReplaceDefaultTargets(IDirect3DSurface8* renderTarget, IDirect3DSurface8* depthStencil) {
    if (defaultRenderTarget) defaultRenderTarget->Release();
    if (defaultDepthStencil) defaultDepthStencil->Release();
    defaultRenderTarget = renderTarget;
    defaultDepthStencil = depthStencil;
}

// The braces follow the declaration order of SavedState, so the two must change together. Arrays
// cannot be initialised from arrays, hence the empty braces and the copies below. The result holds
// 266 matrices of 64 bytes, about 17 KB, and is returned by value.
GraphicsContext::SavedState GraphicsContext::SaveState() const {
    SavedState state{primitiveType, cullMode, cullingEnabled, mipmapping, billboard,
                     mipFilter,     {},       view,           projection, {}};
    std::copy(std::begin(worldMatrices), std::end(worldMatrices), state.worldMatrices);
    std::copy(std::begin(textureMatrices), std::end(textureMatrices), state.textureMatrices);
    return state;
}

// Assigns the fields directly because the setters would send to the device. A field added to
// SavedState has to be copied both here and in SaveState.
void GraphicsContext::RestoreState(const SavedState& state) {
    primitiveType = state.primitiveType;
    cullMode = state.cullMode;
    cullingEnabled = state.cullingEnabled;
    mipmapping = state.mipmapping;
    billboard = state.billboard;
    mipFilter = state.mipFilter;
    std::copy(std::begin(state.worldMatrices), std::end(state.worldMatrices), worldMatrices);
    view = state.view;
    projection = state.projection;
    std::copy(std::begin(state.textureMatrices), std::end(state.textureMatrices), textureMatrices);
}

// --- Drawing ---------------------------------------------------------------------------------

void GraphicsContext::SetPrimitiveType(D3DPRIMITIVETYPE type) { primitiveType = type; }

// The vertex shader handle must already match the 68-byte vertex. The division drops leftovers: 7
// vertices draw 2 triangles. Direct3D clears the stream 0 binding after a draw from user memory.
bool GraphicsContext::DrawPrimitives(const void* vertices, UINT vertexCount) {
    return device->DrawPrimitiveUP(primitiveType, vertexCount / 3, vertices, MeshVertexStride) == D3D_OK;
}

// Each index must be below vertexCount, since that is the vertex range announced to the device,
// starting at 0.
bool GraphicsContext::DrawIndexedPrimitives(const void* vertices, const WORD* indices, UINT vertexCount,
                                            UINT indexCount) {
    return device->DrawIndexedPrimitiveUP(primitiveType, 0, vertexCount, indexCount / 3, indices, D3DFMT_INDEX16,
                                          vertices, MeshVertexStride) == D3D_OK;
}

// Draws the whole of both buffers, so they must be filled to their full size. With 68 bytes per
// vertex and 2 per index, a 6800-byte vertex buffer and a 72-byte index buffer give 100 vertices
// and 36 indices, or 12 triangles.
bool GraphicsContext::DrawBuffers(IDirect3DVertexBuffer8* vertexBuffer, IDirect3DIndexBuffer8* indexBuffer) {
    D3DVERTEXBUFFER_DESC vertexDesc{};
    vertexBuffer->GetDesc(&vertexDesc);
    D3DINDEXBUFFER_DESC indexDesc{};
    indexBuffer->GetDesc(&indexDesc);
    const UINT vertexCount = vertexDesc.Size / MeshVertexStride;
    const UINT primitiveCount = (indexDesc.Size / 2) / 3;

    device->SetStreamSource(0, vertexBuffer, MeshVertexStride);
    device->SetIndices(indexBuffer, 0);
    const HRESULT result = device->DrawIndexedPrimitive(primitiveType, 0, vertexCount, 0, primitiveCount);
    // No buffer stays bound: a later release of either would otherwise leave the device
    // pointing at it.
    device->SetIndices(nullptr, 0);
    device->SetStreamSource(0, nullptr, 0);
    return result == D3D_OK;
}

// The size is an exact multiple of the stride, so DrawBuffers gets vertexCount back by dividing.
// Default-pool buffers must be released before the device can be reset.
bool GraphicsContext::CreateVertexBuffer(UINT vertexCount, DWORD usage, IDirect3DVertexBuffer8** buffer) {
    return device->CreateVertexBuffer(vertexCount * MeshVertexStride, usage, MeshVertexFormat, D3DPOOL_DEFAULT,
                                      buffer) == D3D_OK;
}

// --- Material and transforms -----------------------------------------------------------------

void GraphicsContext::SetMaterial(const D3DMATERIAL8& material) { device->SetMaterial(&material); }

// The bytes are copied instead of casting the pointer, which relies on both types holding sixteen
// floats in the same order. The assertion checks only the size.
void GraphicsContext::SendTransform(D3DTRANSFORMSTATETYPE slot, const Matrix4x4& matrix) {
    static_assert(sizeof(D3DMATRIX) == sizeof(matrix.m));
    D3DMATRIX sent;
    std::memcpy(&sent, matrix.Data(), sizeof sent);
    device->SetTransform(slot, &sent);
}

void GraphicsContext::SetWorldMatrix(const Matrix4x4& matrix, DWORD blendIndex) {
    // Guards the array of 256 matrices; 255 is the last index stored.
    if (blendIndex >= 256) return;
    worldMatrices[blendIndex] = matrix;
    if (billboard) {
        // The switch is already on, so this call only rebuilds the billboard matrix from the
        // matrix just stored and sends it.
        SetBillboard(true);
    } else {
        SendTransform(D3DTS_WORLDMATRIX(blendIndex), matrix);
    }
}

void GraphicsContext::SetViewMatrix(const Matrix4x4& matrix) {
    view = matrix;
    if (billboard) {
        SetBillboard(true);
    } else {
        SendTransform(D3DTS_VIEW, matrix);
    }
}

void GraphicsContext::SetProjectionMatrix(const Matrix4x4& matrix) {
    projection = matrix;
    SendTransform(D3DTS_PROJECTION, matrix);
}

void GraphicsContext::SetTextureMatrix(const Matrix4x4& matrix, DWORD textureStage) {
    if (textureStage >= 8) return;
    textureMatrices[textureStage] = matrix;
    // The texture transform slots are consecutive, so stage 3 becomes D3DTS_TEXTURE3.
    SendTransform(static_cast<D3DTRANSFORMSTATETYPE>(D3DTS_TEXTURE0 + textureStage), matrix);
}

void GraphicsContext::SetBillboard(bool on) {
    billboard = on;
    SendTransform(D3DTS_WORLD, on ? BillboardMatrix() : worldMatrices[0]);
}

// Reads only world matrix 0 and the view. It takes the position from the first, builds a yaw from
// the horizontal part of the viewing direction, then adds a turn about the yawed x axis for the
// angle that remains.
Matrix4x4 GraphicsContext::BillboardMatrix() const {
    Vector3 position(0.0f, 0.0f, 0.0f);
    // Transforming the origin leaves just the matrix's translation, which drops its rotation and
    // scale.
    position.TransformPoint(worldMatrices[0]);
    Matrix4x4 translation;
    translation.Translate(position.x, position.y, position.z);

    // The camera's viewing direction in world space.
    const Matrix4x4 inverseView = view.Inverse();
    const Vector3 d(inverseView.m[2][0], inverseView.m[2][1], inverseView.m[2][2]);

    // A zero d.x counts as +0, so looking along +z gives yaw = -pi; looking straight up or
    // down (no horizontal direction at all) leaves the yaw at 0 instead of taking arctan(0/0).
    float yaw = 0.0f;
    if (d.x != 0.0f || d.z != 0.0f) {
        const float dx = d.x == 0.0f ? 0.0f : d.x;
        const float a = std::atan(d.z / dx);
        // Arctangent covers only half a circle, so the sign of dx picks the half: positive gives a
        // yaw between 0 and pi, negative one between -pi and 0. A direction of (1, 0, 0) gives a =
        // 0 and yaw pi/2; (1, 0, 1) gives a = pi/4 and yaw pi/4.
        yaw = dx > 0.0f ? kHalfPi - a : -a - kHalfPi;
    }
    Matrix4x4 rotation;
    rotation.RotateXYZ(0.0f, yaw, 0.0f);

    // The object's x axis and its -z axis after the yaw. The matrix has no translation yet, so
    // transforming them as points gives plain directions.
    Vector3 side(1.0f, 0.0f, 0.0f);
    side.TransformPoint(rotation);
    Vector3 facing(0.0f, 0.0f, -1.0f);
    facing.TransformPoint(rotation);

    // Rounding can push the cosine just past -1 or 1, where arccos has no value.
    const float cosine = std::clamp(facing.Dot(d.Normalized()), -1.0f, 1.0f);
    rotation.RotateAxis(side, std::acos(cosine));

    // Rotation comes before translation so that the object turns about its own origin; the other
    // way round its position would swing about the world's origin.
    return rotation.Multiply(translation);
}

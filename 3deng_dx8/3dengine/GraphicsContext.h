#pragma once
// The device wrapper every drawing part of the program goes through.
//
// Each operation sends its values to the device every time it is called, in a fixed order of
// device calls; nothing is compared with what was sent before (redundant changes are the
// device's to filter). The context remembers only what its operations combine: the cull mode
// with the culling switch, the mip filter with the mip-mapping switch, and every transform,
// so that the view can be read back and billboard mode can turn world matrix 0 towards the
// camera. Lights, point-sprite states and stream sources have no wrapper: their users call
// `device` directly. Window thread only.
//
// Created by Engine::CreateContext; the context and everything it holds live until the
// process ends.
#include <cstdint>

#include "3deng_dx8/3dengine/Buffers.h"
#include "3deng_dx8/math/Color.h"
#include "3deng_dx8/math/Matrix.h"
#include "platform/d3d8/d3d8.h"

class TextureManager;

// Stage number meaning every stage from 0 to textureStageCount - 1, in ascending order.
inline constexpr DWORD AllTextureStages = 0xA11;

// Minification/magnification filter and mip filter per kind: Point (point, point), Bilinear (linear,
// point), Trilinear (linear, linear), Anisotropic (anisotropic, linear). Any other value v is
// sent as v for all three.
enum class TextureFilter : DWORD {
    Point = 0,
    Bilinear = 1,
    Trilinear = 2,
    Anisotropic = 3,
};

class GraphicsContext {
public:
    // Every matrix the identity, no device, culling on, everything else zero or false;
    // ApplyDefaultStates gives the working values once a device is attached.
    GraphicsContext();
    // Releases what the context holds. The program never destroys its context; tests do.
    ~GraphicsContext();
    GraphicsContext(const GraphicsContext&) = delete;
    GraphicsContext& operator=(const GraphicsContext&) = delete;

    // The working state of a new context: local viewer, triangle lists, counter-clockwise
    // triangles culled, lighting on with black ambient and no vertex colours, bilinear
    // filtering with point mip filtering on every stage, world matrix 0 sent, specular on, and
    // a 4:3 perspective projection (pi/4, near 1, far 10000).
    void ApplyDefaultStates();

    // Puts the context on a device: takes over one reference to it, keeps its current render
    // target and depth-stencil surface as the defaults, and uses `textureStages` stages. Engine
    // does this for the device it creates; so can a program or test that makes its own device.
    void Attach(IDirect3DDevice8* device, std::int32_t textureStages);
    // Makes textureManager (and with it the stock textures); the device must be attached.
    void CreateTextureManager();

    IDirect3DDevice8* GetDevice() const { return device; }
    TextureManager* GetTextureManager() const { return textureManager; }
    std::int32_t GetTextureStageCount() const { return textureStageCount; }

    // --- Render states ---------------------------------------------------------------------
    // D3DRS_CULLMODE = cullMode when on, D3DCULL_NONE when off.
    void SetCulling(bool on);
    // order 2 culls counter-clockwise triangles, any other value clockwise ones; sent at once
    // only while culling is on.
    void SetFrontFace(int order);
    void SetColorWriteMask(bool red, bool green, bool blue, bool alpha);
    void SetAlphaBlending(bool on);
    void SetBlendFactors(D3DBLEND source, D3DBLEND destination);
    void SetDepthTest(bool on);
    void SetDepthWrite(bool on);
    void SetStencilTest(bool on);
    // Sent as pass, then fail, then depth-fail.
    void SetStencilOps(D3DSTENCILOP fail, D3DSTENCILOP depthFail, D3DSTENCILOP pass);
    void SetStencilFunc(D3DCMPFUNC comparison);
    void SetStencilRef(DWORD value);
    void SetTextureFactor(D3DCOLOR color);
    void SetLighting(bool on);
    void SetColorVertex(bool on);
    // The colour's packed A8R8G8B8 form.
    void SetAmbient(const Color& color);
    void SetShadeMode(D3DSHADEMODE mode);
    void SetSpecular(bool on);

    // --- Texture stages -------------------------------------------------------------------
    // A null texture unbinds the stage.
    void SetTexture(DWORD stage, IDirect3DBaseTexture8* texture);
    // Min, mag and mip filter for the stage or every stage (AllTextureStages). The mip filter
    // is remembered for the whole context (not per stage) and sent as D3DTEXF_NONE while
    // mip-mapping is off.
    void SetTextureFilter(TextureFilter kind, DWORD stage);
    // D3DTSS_MIPFILTER = the remembered mip filter when on, D3DTEXF_NONE when off.
    void SetMipmapping(bool on, DWORD stage);
    void DisableStage(DWORD stage);
    // COLOROP, COLORARG1, COLORARG2, and COLORARG0 only when argument0 is not 0.
    void SetColorOp(DWORD stage, D3DTEXTUREOP operation, DWORD argument1, DWORD argument2, DWORD argument0 = 0);
    // ALPHAOP, ALPHAARG1, ALPHAARG2, and ALPHAARG0 only when argument0 is not 0.
    void SetAlphaOp(DWORD stage, D3DTEXTUREOP operation, DWORD argument1, DWORD argument2, DWORD argument0 = 0);
    void SetTexCoordIndex(DWORD stage, DWORD value);
    void SetTextureTransformFlags(DWORD stage, DWORD flags);

    // --- Shaders: the engine's vertex handle is the flexible format code of its Vertex ----
    void SetVertexShader(DWORD handle);
    void SetPixelShader(DWORD handle);
    void DeleteVertexShader(DWORD handle);

    // --- Frame and render target ------------------------------------------------------------
    // Colour only; depth 1.0 and stencil 0 are passed but not cleared.
    void ClearTarget(D3DCOLOR color);
    // Depth and stencil (its low 8 bits). The device's result is ignored: a texture target
    // without a depth-stencil surface is cleared this way too.
    void ClearDepth(float depth, DWORD stencil);
    void Present();
    // Level 0 of the texture becomes the render target, with no depth-stencil surface.
    void SetRenderTargetTexture(IDirect3DTexture8* texture);
    // The back buffer and the device's own depth-stencil surface again.
    void RestoreRenderTarget();
    // Makes these the surfaces RestoreRenderTarget returns to, for a program that draws into
    // surfaces of its own instead of the device's: takes over one reference to each and
    // releases the ones held. Sends nothing.
    void ReplaceDefaultTargets(IDirect3DSurface8* renderTarget, IDirect3DSurface8* depthStencil);
    IDirect3DSurface8* GetDefaultRenderTarget() const { return defaultRenderTarget; }

    // --- Drawing: engine vertices (68 bytes, stream 0), 16-bit indices ---------------------
    // The three draws count triangles as a list does (count / 3), whatever the primitive type.
    void SetPrimitiveType(D3DPRIMITIVETYPE type);
    // True when the device's draw returns D3D_OK.
    bool DrawPrimitives(const void* vertices, UINT vertexCount);
    bool DrawIndexedPrimitives(const void* vertices, const WORD* indices, UINT vertexCount, UINT indexCount);
    // Counts taken from the buffers' sizes; both buffers are unbound afterwards.
    bool DrawBuffers(IDirect3DVertexBuffer8* vertexBuffer, IDirect3DIndexBuffer8* indexBuffer);
    // A default-pool buffer of vertexCount engine vertices; true when D3D_OK.
    bool CreateVertexBuffer(UINT vertexCount, DWORD usage, IDirect3DVertexBuffer8** buffer);

    // --- Material and transforms -------------------------------------------------------------
    void SetMaterial(const D3DMATERIAL8& material);
    // Stored, then sent to world matrix `blendIndex`, or, in billboard mode, the billboard
    // matrix is recomputed and sent instead. An index of 256 or more does nothing.
    void SetWorldMatrix(const Matrix4x4& matrix, DWORD blendIndex = 0);
    // Stored, then sent to the view, or, in billboard mode, only the billboard world matrix
    // is recomputed and sent.
    void SetViewMatrix(const Matrix4x4& matrix);
    void SetProjectionMatrix(const Matrix4x4& matrix);
    // A stage of 8 or more does nothing.
    void SetTextureMatrix(const Matrix4x4& matrix, DWORD textureStage);
    const Matrix4x4& GetViewMatrix() const { return view; }
    // Off: world matrix 0 is sent as stored. On: a world matrix at world matrix 0's position,
    // without its rotation and scale, turned to face the camera, is sent; world matrix 0
    // itself is unchanged.
    void SetBillboard(bool on);
    // The world matrix billboard mode sends for the stored world matrix 0 and view.
    Matrix4x4 BillboardMatrix() const;

    // --- What the context remembers ----------------------------------------------------------
    // The values its operations keep between calls (the combined switches and every transform),
    // for frames that must leave no trace behind them. The device's own states are not in it.
    struct SavedState {
        D3DPRIMITIVETYPE primitiveType;
        D3DCULL cullMode;
        bool cullingEnabled;
        bool mipmapping;
        bool billboard;
        D3DTEXTUREFILTERTYPE mipFilter;
        Matrix4x4 worldMatrices[256];
        Matrix4x4 view;
        Matrix4x4 projection;
        Matrix4x4 textureMatrices[8];
    };
    SavedState SaveState() const;
    // Puts the remembered values back without sending anything: the device's states are the
    // caller's to put back with them.
    void RestoreState(const SavedState& state);

    // Fields, in the engine's order. Public for the engine's own set-up and for users that
    // talk to the device directly; change them only through the operations above.
    D3DPRIMITIVETYPE primitiveType = static_cast<D3DPRIMITIVETYPE>(0);
    D3DCULL cullMode = static_cast<D3DCULL>(0);
    bool cullingEnabled = true;
    bool mipmapping = false;
    bool billboard = false;
    D3DTEXTUREFILTERTYPE mipFilter = D3DTEXF_NONE;
    Matrix4x4 worldMatrices[256];
    Matrix4x4 view;
    Matrix4x4 projection;
    Matrix4x4 textureMatrices[8];
    IDirect3DSurface8* defaultRenderTarget = nullptr;
    IDirect3DSurface8* defaultDepthStencil = nullptr;
    IDirect3DDevice8* device = nullptr;
    std::int32_t textureStageCount = 0;
    TextureManager* textureManager = nullptr;  // owned; see CreateTextureManager

private:
    void SendTransform(D3DTRANSFORMSTATETYPE slot, const Matrix4x4& matrix);
    void SendRenderState(D3DRENDERSTATETYPE state, DWORD value);
    void SendStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value);
    // Runs `send` for the stage, or for every stage when stage is AllTextureStages.
    template <typename Send>
    void ForStages(DWORD stage, Send send);
};

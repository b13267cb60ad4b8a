#pragma once
// The Direct3D-8-shaped device API the engine draws through. Two back ends implement it: the
// OpenGL device (d3d8_gl) and the in-memory recording device (d3d8_record); every program links
// both, and Direct3DCreate8 makes the one chosen by name at run time (d3d8devices.h). Method names and parameter orders
// are the platform's, so engine code reads as it would against the original.
//
// Conventions shared by every interface:
// - Reference counting. A created or returned object comes with one reference the caller owns
//   (Create*, Get*Surface*, GetRenderTarget, GetDepthStencilSurface, GetBackBuffer,
//   GetTexture, GetDevice, GetDirect3D, GetStreamSource, GetIndices); Release drops one and the
//   object is destroyed when none is left. AddRef and Release return the new count.
//   Binding an object to the device (SetTexture, SetStreamSource, SetIndices, SetRenderTarget)
//   makes the device hold a reference of its own until the binding is replaced or the device
//   is destroyed. Every resource holds a reference to its device, and a device to its
//   IDirect3D8, so releasing in any order is safe.
//   The surface of a texture level shares its texture's lifetime: references to the surface
//   keep the texture alive.
// - Results are D3D_OK or a D3DERR_* code (d3d8types.h). On failure, out-pointers are set to
//   null and records left as they were, unless the method says otherwise.
// - Matrices act on row vectors; the view space is left-handed; clip-space z runs 0..w.
// - Nothing here is thread-safe; the one window thread makes every call.
#include "platform/d3d8/d3d8caps.h"
#include "platform/d3d8/d3d8types.h"

struct IDirect3D8;
struct IDirect3DDevice8;

struct IUnknown {
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    virtual ~IUnknown() = default;
};

// ---------------------------------------------------------------------------------------------
// Resources

struct IDirect3DResource8 : IUnknown {
    virtual HRESULT GetDevice(IDirect3DDevice8** device) = 0;
    virtual D3DRESOURCETYPE GetType() = 0;
    // Managed resources: make the device copy current now rather than at first use.
    virtual void PreLoad() = 0;
};

struct IDirect3DSurface8 : IUnknown {
    virtual HRESULT GetDevice(IDirect3DDevice8** device) = 0;
    virtual HRESULT GetDesc(D3DSURFACE_DESC* desc) = 0;
    // rect null locks the whole surface. Fails with D3DERR_INVALIDCALL when the surface is
    // already locked, the rectangle lies outside it, or the surface is not lockable (depth
    // surfaces, render targets created not lockable).
    virtual HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) = 0;
    virtual HRESULT UnlockRect() = 0;
};

struct IDirect3DBaseTexture8 : IDirect3DResource8 {
    virtual DWORD SetLOD(DWORD lodNew) = 0;  // returns the previous value
    virtual DWORD GetLOD() = 0;
    virtual DWORD GetLevelCount() = 0;
};

// Levels run from 0 (the full size) down; level i is max(1, width >> i) by max(1, height >> i).
struct IDirect3DTexture8 : IDirect3DBaseTexture8 {
    virtual HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) = 0;
    virtual HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface8** surface) = 0;
    // The same as locking the level's surface.
    virtual HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) = 0;
    virtual HRESULT UnlockRect(UINT level) = 0;
    virtual HRESULT AddDirtyRect(const RECT* rect) = 0;  // null: the whole texture
};

// Lock(offset, size, ...) with size 0 locks from offset to the end of the buffer. The pointer is
// valid until Unlock; DISCARD (dynamic buffers) may hand out fresh storage, NOOVERWRITE promises
// not to touch data a pending draw uses.
struct IDirect3DVertexBuffer8 : IDirect3DResource8 {
    virtual HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags) = 0;
    virtual HRESULT Unlock() = 0;
    virtual HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) = 0;
};

struct IDirect3DIndexBuffer8 : IDirect3DResource8 {
    virtual HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags) = 0;
    virtual HRESULT Unlock() = 0;
    virtual HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) = 0;
};

// ---------------------------------------------------------------------------------------------
// The device

struct IDirect3DDevice8 : IUnknown {
    // Always D3D_OK here: the device is never lost.
    virtual HRESULT TestCooperativeLevel() = 0;
    virtual HRESULT GetDirect3D(IDirect3D8** direct3d) = 0;
    virtual HRESULT GetDeviceCaps(D3DCAPS8* caps) = 0;
    virtual HRESULT GetDisplayMode(D3DDISPLAYMODE* mode) = 0;

    // Frames. BeginScene/EndScene are accepted and may do nothing. Present shows the back
    // buffer; the engine passes four nulls (whole buffer, device window, no dirty region).
    virtual HRESULT BeginScene() = 0;
    virtual HRESULT EndScene() = 0;
    virtual HRESULT Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride,
                            const RGNDATA* dirtyRegion) = 0;
    // Clears the viewport (or each rectangle clipped to it). Asking for ZBUFFER or STENCIL while
    // no depth-stencil surface is set fails with D3DERR_INVALIDCALL and clears nothing.
    virtual HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) = 0;

    // Resources. levels 0 asks for the full mip chain down to 1x1.
    virtual HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DTexture8** texture) = 0;
    virtual HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                       IDirect3DVertexBuffer8** buffer) = 0;
    virtual HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                      IDirect3DIndexBuffer8** buffer) = 0;
    virtual HRESULT CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                       BOOL lockable, IDirect3DSurface8** surface) = 0;
    virtual HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                              D3DMULTISAMPLE_TYPE multiSample, IDirect3DSurface8** surface) = 0;
    virtual HRESULT CreateImageSurface(UINT width, UINT height, D3DFORMAT format, IDirect3DSurface8** surface) = 0;

    // Copies rectangles between two surfaces of the same format, without stretching or
    // conversion; rects null copies the whole source, points null keeps positions.
    virtual HRESULT CopyRects(IDirect3DSurface8* source, const RECT* sourceRects, UINT rectCount,
                              IDirect3DSurface8* destination, const POINT* destPoints) = 0;
    // source: a D3DPOOL_SYSTEMMEM texture; destination: a D3DPOOL_DEFAULT texture of the same
    // format. Levels are matched from the smallest end: destination level i takes source level
    // i + (source levels - destination levels), and the sizes must agree. A source with fewer
    // levels than the destination is D3DERR_INVALIDCALL.
    virtual HRESULT UpdateTexture(IDirect3DBaseTexture8* source, IDirect3DBaseTexture8* destination) = 0;

    // Render targets. SetRenderTarget: renderTarget null keeps the current target; depthStencil
    // null leaves no depth-stencil surface (depth and stencil tests then pass without writing).
    // Setting a target resets the viewport to its full size.
    virtual HRESULT GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface8** surface) = 0;
    virtual HRESULT SetRenderTarget(IDirect3DSurface8* renderTarget, IDirect3DSurface8* depthStencil) = 0;
    virtual HRESULT GetRenderTarget(IDirect3DSurface8** surface) = 0;
    // D3DERR_NOTFOUND (and null) when no depth-stencil surface is set.
    virtual HRESULT GetDepthStencilSurface(IDirect3DSurface8** surface) = 0;

    // Fixed-function state.
    virtual HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) = 0;
    virtual HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) = 0;
    virtual HRESULT SetViewport(const D3DVIEWPORT8* viewport) = 0;
    virtual HRESULT GetViewport(D3DVIEWPORT8* viewport) = 0;
    virtual HRESULT SetMaterial(const D3DMATERIAL8* material) = 0;
    virtual HRESULT GetMaterial(D3DMATERIAL8* material) = 0;
    virtual HRESULT SetLight(DWORD index, const D3DLIGHT8* light) = 0;
    virtual HRESULT GetLight(DWORD index, D3DLIGHT8* light) = 0;
    virtual HRESULT LightEnable(DWORD index, BOOL enable) = 0;
    virtual HRESULT GetLightEnable(DWORD index, BOOL* enable) = 0;
    // The clip status is kept for the caller; the devices here do not compute clip codes, so it
    // reads back what was last set (zero at first).
    virtual HRESULT SetClipStatus(const D3DCLIPSTATUS8* status) = 0;
    virtual HRESULT GetClipStatus(D3DCLIPSTATUS8* status) = 0;
    virtual HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) = 0;
    virtual HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) = 0;
    // texture null unbinds the stage.
    virtual HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) = 0;
    virtual HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture8** texture) = 0;
    virtual HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) = 0;
    virtual HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) = 0;

    // Shaders. A vertex shader handle with the lowest bit clear is a flexible vertex format code
    // (D3DFVF_*); pixel shader 0 is the fixed-function combiner. Shader creation is not offered,
    // so deleting a handle that names no created shader is D3DERR_INVALIDCALL.
    virtual HRESULT SetVertexShader(DWORD handle) = 0;
    virtual HRESULT GetVertexShader(DWORD* handle) = 0;
    virtual HRESULT DeleteVertexShader(DWORD handle) = 0;
    virtual HRESULT SetPixelShader(DWORD handle) = 0;
    virtual HRESULT GetPixelShader(DWORD* handle) = 0;
    virtual HRESULT DeletePixelShader(DWORD handle) = 0;

    // Streams and drawing. Vertex data is read in the layout of the current vertex shader's FVF.
    // Primitive counts are primitives, not vertices; a count of 0 draws nothing and succeeds.
    virtual HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) = 0;
    virtual HRESULT GetStreamSource(UINT stream, IDirect3DVertexBuffer8** buffer, UINT* stride) = 0;
    // baseVertexIndex is added to every index of DrawIndexedPrimitive.
    virtual HRESULT SetIndices(IDirect3DIndexBuffer8* buffer, UINT baseVertexIndex) = 0;
    virtual HRESULT GetIndices(IDirect3DIndexBuffer8** buffer, UINT* baseVertexIndex) = 0;
    virtual HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) = 0;
    virtual HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount, UINT startIndex,
                                         UINT primitiveCount) = 0;
    // The UP forms read the caller's memory during the call and unbind stream 0 (and, for the
    // indexed form, the indices) afterwards, as the platform does.
    virtual HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride) = 0;
    virtual HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount, UINT primitiveCount,
                                           const void* indices, D3DFORMAT indexFormat, const void* vertices,
                                           UINT stride) = 0;

    // State blocks, named by a token (never 0). CreateStateBlock captures the states of a kind
    // (ALL: every state and binding; PIXELSTATE and VERTEXSTATE: the states of that half of the
    // pipeline, as the state tables mark them) as they are now. Between BeginStateBlock and
    // EndStateBlock the state calls are kept in the new block instead of changing the device,
    // and the block holds exactly those states. ApplyStateBlock sets the block's states on the
    // device; CaptureStateBlock replaces the block's values with the device's current ones, for
    // the same states. A block holds a reference to each object it binds. Unknown tokens, a
    // Begin while recording and an End without a Begin are D3DERR_INVALIDCALL.
    virtual HRESULT CreateStateBlock(D3DSTATEBLOCKTYPE type, DWORD* token) = 0;
    virtual HRESULT BeginStateBlock() = 0;
    virtual HRESULT EndStateBlock(DWORD* token) = 0;
    virtual HRESULT ApplyStateBlock(DWORD token) = 0;
    virtual HRESULT CaptureStateBlock(DWORD token) = 0;
    virtual HRESULT DeleteStateBlock(DWORD token) = 0;
};

// ---------------------------------------------------------------------------------------------
// The adapter-level interface

struct IDirect3D8 : IUnknown {
    virtual UINT GetAdapterCount() = 0;
    // flags: 0 or D3DENUM_NO_WHQL_LEVEL.
    virtual HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER8* identifier) = 0;
    // The adapter's full-screen display modes, all formats together.
    virtual UINT GetAdapterModeCount(UINT adapter) = 0;
    virtual HRESULT EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* displayMode) = 0;
    // The desktop's current mode.
    virtual HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) = 0;
    // D3D_OK when a device of this type can run with this display and back-buffer format.
    virtual HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT displayFormat,
                                    D3DFORMAT backBufferFormat, BOOL windowed) = 0;
    // D3D_OK when a resource of this kind, usage and format can be created on the adapter while
    // the display runs in adapterFormat; D3DERR_NOTAVAILABLE otherwise.
    virtual HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat, DWORD usage,
                                      D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) = 0;
    virtual HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT surfaceFormat,
                                               BOOL windowed, D3DMULTISAMPLE_TYPE multiSampleType) = 0;
    virtual HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat,
                                           D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat) = 0;
    virtual HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE deviceType, D3DCAPS8* caps) = 0;
    // On failure the device may have changed presentation->BackBufferCount to a count it would
    // accept; a second call with the record as it is then may succeed.
    virtual HRESULT CreateDevice(UINT adapter, D3DDEVTYPE deviceType, HWND focusWindow, DWORD behaviorFlags,
                                 D3DPRESENT_PARAMETERS* presentation, IDirect3DDevice8** device) = 0;
};

// The entry point. Returns a new IDirect3D8 of the device in use (D3D8DeviceInUse) with one
// reference, or null when sdkVersion is not D3D_SDK_VERSION, no device is available or the
// name chosen names no device.
IDirect3D8* Direct3DCreate8(UINT sdkVersion);

#pragma once
// The typed call log of the recording device. Every call on a recording object (the
// IDirect3D8, its devices, textures, surfaces and buffers) except AddRef and Release appends
// one RecordedCall, in call order, to one process-wide log, with its arguments and its result.
//
// Where each argument goes, by parameter order:
// - args: the integer arguments (indices, enumerations, flags, counts, sizes, BOOLs), in order.
// - objects: the pointer arguments that name objects or caller memory (textures, surfaces,
//   buffers, vertex or index memory of the UP draws, rectangle arrays), in order; null stays null.
// - value: the one float argument (Clear's z).
// - payload: the record an argument points to, copied: the matrix of SetTransform, the light of
//   SetLight, the material of SetMaterial, the viewport of SetViewport, the presentation
//   parameters of CreateDevice (as passed in), the rectangle of LockRect (when one is given) and
//   of Present's source. Getters leave it empty.
// - vertices, indices: copies of the caller's memory that DrawPrimitiveUP and
//   DrawIndexedPrimitiveUP read (the vertices from minIndex on, as the call reads them).
// Out-parameters are not recorded, except that Create* calls put the created object in
// `created`, so a test can follow it through later calls.
//
// Two calls compare equal when op, args, objects, value and payload agree; the object called,
// the result, `created` and the copied memory are not compared (read them directly).
// rec:: builds expected calls for sequence assertions:
//   EXPECT_EQ(RecordCalls().Only({RecordOp::SetRenderState}),
//             (RecordCalls::List{rec::RenderState(D3DRS_CULLMODE, D3DCULL_CCW)}));
#include <cstddef>
#include <initializer_list>
#include <iosfwd>
#include <string>
#include <vector>

#include "platform/d3d8/d3d8.h"

// Which record a call's payload holds.
enum class PayloadKind : unsigned char { None, Matrix, Light, Material, Viewport, Presentation, Rect };

// Every recorded call, once: X(op, integer arguments, pointer arguments, has the float value,
// payload). The op enumeration, the names, the descriptions and the comparison all come from
// this list, so a new op states what it carries where it is added.
#define LUMARE_RECORD_OPS(X) \
    X(None, 0, 0, 0, None) \
    /* IDirect3D8 (and the entry point) */ \
    X(Direct3DCreate8, 1, 0, 0, None) \
    X(GetAdapterCount, 0, 0, 0, None) \
    X(GetAdapterIdentifier, 2, 0, 0, None) \
    X(GetAdapterModeCount, 1, 0, 0, None) \
    X(EnumAdapterModes, 2, 0, 0, None) \
    X(GetAdapterDisplayMode, 1, 0, 0, None) \
    X(CheckDeviceType, 5, 0, 0, None) \
    X(CheckDeviceFormat, 6, 0, 0, None) \
    X(CheckDeviceMultiSampleType, 5, 0, 0, None) \
    X(CheckDepthStencilMatch, 5, 0, 0, None) \
    X(GetDeviceCaps, 2, 0, 0, None) /* on IDirect3D8 (args adapter, type) and on the device (no args) */ \
    X(CreateDevice, 3, 1, 0, Presentation) \
    /* IDirect3DDevice8 */ \
    X(TestCooperativeLevel, 0, 0, 0, None) \
    X(GetDirect3D, 0, 0, 0, None) \
    X(GetDisplayMode, 0, 0, 0, None) \
    X(BeginScene, 0, 0, 0, None) \
    X(EndScene, 0, 0, 0, None) \
    X(Present, 0, 4, 0, Rect) \
    X(Clear, 4, 1, 1, None) \
    X(CreateTexture, 6, 0, 0, None) \
    X(CreateVertexBuffer, 4, 0, 0, None) \
    X(CreateIndexBuffer, 4, 0, 0, None) \
    X(CreateRenderTarget, 5, 0, 0, None) \
    X(CreateDepthStencilSurface, 4, 0, 0, None) \
    X(CreateImageSurface, 3, 0, 0, None) \
    X(CopyRects, 1, 4, 0, None) \
    X(UpdateTexture, 0, 2, 0, None) \
    X(GetBackBuffer, 2, 0, 0, None) \
    X(SetRenderTarget, 0, 2, 0, None) \
    X(GetRenderTarget, 0, 0, 0, None) \
    X(GetDepthStencilSurface, 0, 0, 0, None) \
    X(SetTransform, 1, 0, 0, Matrix) \
    X(GetTransform, 1, 0, 0, None) \
    X(SetViewport, 0, 0, 0, Viewport) \
    X(GetViewport, 0, 0, 0, None) \
    X(SetMaterial, 0, 0, 0, Material) \
    X(GetMaterial, 0, 0, 0, None) \
    X(SetLight, 1, 0, 0, Light) \
    X(GetLight, 1, 0, 0, None) \
    X(LightEnable, 2, 0, 0, None) \
    X(GetLightEnable, 1, 0, 0, None) \
    X(SetRenderState, 2, 0, 0, None) \
    X(GetRenderState, 1, 0, 0, None) \
    X(SetTexture, 1, 1, 0, None) \
    X(GetTexture, 1, 0, 0, None) \
    X(SetTextureStageState, 3, 0, 0, None) \
    X(GetTextureStageState, 2, 0, 0, None) \
    X(SetVertexShader, 1, 0, 0, None) \
    X(GetVertexShader, 0, 0, 0, None) \
    X(DeleteVertexShader, 1, 0, 0, None) \
    X(SetPixelShader, 1, 0, 0, None) \
    X(GetPixelShader, 0, 0, 0, None) \
    X(DeletePixelShader, 1, 0, 0, None) \
    X(SetStreamSource, 2, 1, 0, None) \
    X(GetStreamSource, 1, 0, 0, None) \
    X(SetIndices, 1, 1, 0, None) \
    X(GetIndices, 0, 0, 0, None) \
    X(DrawPrimitive, 3, 0, 0, None) \
    X(DrawIndexedPrimitive, 5, 0, 0, None) \
    X(DrawPrimitiveUP, 3, 1, 0, None) \
    X(DrawIndexedPrimitiveUP, 6, 2, 0, None) \
    /* Resources */ \
    X(GetDevice, 0, 0, 0, None) \
    X(GetType, 0, 0, 0, None) \
    X(PreLoad, 0, 0, 0, None) \
    X(SetLOD, 1, 0, 0, None) \
    X(GetLOD, 0, 0, 0, None) \
    X(GetLevelCount, 0, 0, 0, None) \
    X(GetLevelDesc, 1, 0, 0, None) /* args: level */ \
    X(GetSurfaceLevel, 1, 0, 0, None) /* args: level */ \
    X(LockRect, 3, 0, 0, Rect) /* args: level (0 for a plain surface), flags, whether a rect was given */ \
    X(UnlockRect, 1, 0, 0, None) /* args: level (0 for a plain surface) */ \
    X(AddDirtyRect, 1, 0, 0, Rect) \
    X(GetDesc, 0, 0, 0, None) \
    X(Lock, 3, 0, 0, None) /* buffers; args: offset, size, flags */ \
    X(Unlock, 0, 0, 0, None) /* buffers */

enum class RecordOp : unsigned char {
#define LUMARE_RECORD_OP_ENUM(op, ints, pointers, value, payload) op,
    LUMARE_RECORD_OPS(LUMARE_RECORD_OP_ENUM)
#undef LUMARE_RECORD_OP_ENUM
    Count
};

// What a call of an op fills in a RecordedCall.
struct RecordOpShape {
    const char* name;
    int ints;      // args[0..ints)
    int pointers;  // objects[0..pointers)
    bool hasValue;
    PayloadKind payload;
};
const RecordOpShape& ShapeOf(RecordOp op);

const char* RecordOpName(RecordOp op);

union RecordPayload {
    D3DMATRIX matrix;
    D3DLIGHT8 light;
    D3DMATERIAL8 material;
    D3DVIEWPORT8 viewport;
    D3DPRESENT_PARAMETERS presentation;
    RECT rect;
};

struct RecordedCall {
    RecordOp op = RecordOp::None;
    const void* object = nullptr;  // the IDirect3D8, device, texture, surface or buffer called
    HRESULT result = D3D_OK;
    DWORD args[6] = {};
    const void* objects[4] = {};
    float value = 0.0f;
    RecordPayload payload;
    const void* created = nullptr;  // the object a successful Create* call made
    std::vector<BYTE> vertices;
    std::vector<BYTE> indices;

    RecordedCall();
    explicit RecordedCall(RecordOp op, const void* object = nullptr);

    friend bool operator==(const RecordedCall& a, const RecordedCall& b);
};

std::string Describe(const RecordedCall& call);
std::ostream& operator<<(std::ostream& out, const RecordedCall& call);

class RecordLog {
public:
    using List = std::vector<RecordedCall>;

    const List& Calls() const { return calls_; }
    std::size_t Size() const { return calls_.size(); }
    void Clear() { calls_.clear(); }

    // The calls from position `mark` on (a mark is a Size() taken earlier).
    List Since(std::size_t mark) const;
    // The calls whose op is one of `ops`, in order; `from` skips the calls before a mark.
    List Only(std::initializer_list<RecordOp> ops, std::size_t from = 0) const;
    // Every call except those whose op is one of `ops` (e.g. leaving out getters).
    List Without(std::initializer_list<RecordOp> ops, std::size_t from = 0) const;
    std::size_t Count(RecordOp op) const;
    // The last call with this op, or null.
    const RecordedCall* Last(RecordOp op) const;
    // One call per line, for failure messages.
    std::string Describe(std::size_t from = 0) const;

    // Appends when logging is on (RecordConfig().logging); the device calls it.
    void Append(RecordedCall&& call) { calls_.push_back(std::move(call)); }

private:
    List calls_;
};

// The process-wide log every recording object appends to.
RecordLog& RecordCalls();

// Expected calls, for comparing with the log.
namespace rec {
RecordedCall Call(RecordOp op, std::initializer_list<DWORD> args = {}, std::initializer_list<const void*> objects = {});
RecordedCall RenderState(D3DRENDERSTATETYPE state, DWORD value);
RecordedCall StageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value);
RecordedCall Texture(DWORD stage, const void* texture);
RecordedCall Transform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX& matrix);
RecordedCall Material(const D3DMATERIAL8& material);
RecordedCall Light(DWORD index, const D3DLIGHT8& light);
RecordedCall LightEnable(DWORD index, BOOL enable);
RecordedCall Viewport(const D3DVIEWPORT8& viewport);
RecordedCall VertexShader(DWORD handle);
RecordedCall PixelShader(DWORD handle);
RecordedCall DeleteVertexShader(DWORD handle);
RecordedCall StreamSource(UINT stream, const void* buffer, UINT stride);
RecordedCall Indices(const void* buffer, UINT baseVertexIndex);
RecordedCall DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount);
RecordedCall DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount, UINT startIndex,
                                  UINT primitiveCount);
RecordedCall DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride);
RecordedCall DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount, UINT primitiveCount,
                                    const void* indices, D3DFORMAT indexFormat, const void* vertices, UINT stride);
RecordedCall Clear(DWORD count, const void* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil);
RecordedCall Present();
RecordedCall SetRenderTarget(const void* renderTarget, const void* depthStencil);
RecordedCall UpdateTexture(const void* source, const void* destination);
RecordedCall CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool);
RecordedCall CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool);
RecordedCall CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool);
RecordedCall Lock(UINT offset, UINT size, DWORD flags);
RecordedCall LockRect(UINT level, DWORD flags);  // whole level: no rectangle
RecordedCall CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat, D3DFORMAT backBufferFormat,
                             BOOL windowed);
RecordedCall CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                               D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat);
RecordedCall CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT surfaceFormat, BOOL windowed,
                                        D3DMULTISAMPLE_TYPE samples);
RecordedCall CreateDevice(UINT adapter, D3DDEVTYPE type, const void* focusWindow, DWORD behaviorFlags,
                          const D3DPRESENT_PARAMETERS& presentation);
}  // namespace rec

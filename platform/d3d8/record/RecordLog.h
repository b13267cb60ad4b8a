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
#include "platform/d3d8/d3d8trace.h"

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

/*
 * Compares, prints, searches and builds RecordedCalls, with one table of op shapes steering the
 * first two. ShapeOf finds an op's row by its enum value; the row tells SamePayload which payload
 * member counts and Describe how many integers and pointers to print. The RecordLog queries hand
 * back copies of the calls they pick, except Last, which points into the log itself. The rec
 * builders fill calls of the same layout without touching the log. Logged and built calls then
 * meet in operator==.
 */
#include "platform/d3d8/record/RecordLog.h"

#include "platform/d3d8/d3d8states.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <ostream>
#include <sstream>

namespace {

// One row per op, generated from the op list. ShapeOf indexes it with the enum value, so the rows
// must stand in the enum's order.
constexpr RecordOpShape kOpShapes[] = {
#define LUMARE_RECORD_OP_SHAPE(op, ints, pointers, value, payload) \
    {#op, ints, pointers, value != 0, PayloadKind::payload},
    LUMARE_RECORD_OPS(LUMARE_RECORD_OP_SHAPE)
#undef LUMARE_RECORD_OP_SHAPE
};
// Catches a missing or extra row at compile time. It checks the number of rows only, not their
// order.
static_assert(std::size(kOpShapes) == static_cast<std::size_t>(RecordOp::Count));

// An op without a payload leaves it all zero, so it is compared whole: whatever an op carries
// that its row does not name still tells two calls apart.
bool SamePayload(RecordOp op, const RecordPayload& a, const RecordPayload& b) {
    // Both calls have the same op by the time operator== gets here, so one row serves for both.
    // The comparison is by bytes: 0.0f and -0.0f differ, while two NaNs with the same bits match.
    switch (ShapeOf(op).payload) {
        case PayloadKind::None: return std::memcmp(&a, &b, sizeof a) == 0;
        case PayloadKind::Matrix: return std::memcmp(&a.matrix, &b.matrix, sizeof a.matrix) == 0;
        case PayloadKind::Light: return std::memcmp(&a.light, &b.light, sizeof a.light) == 0;
        case PayloadKind::Material: return std::memcmp(&a.material, &b.material, sizeof a.material) == 0;
        case PayloadKind::Viewport: return std::memcmp(&a.viewport, &b.viewport, sizeof a.viewport) == 0;
        case PayloadKind::Presentation:
            return std::memcmp(&a.presentation, &b.presentation, sizeof a.presentation) == 0;
        case PayloadKind::Rect: return std::memcmp(&a.rect, &b.rect, sizeof a.rect) == 0;
    }
    // Reached only for a payload kind without a case above; such a call would compare unequal even
    // to itself, so a new kind needs its own case here.
    return false;
}

// Null for a state the table does not know, which makes Describe print the number instead.
const char* RenderStateName(DWORD state) {
    const d3d8front::RenderStateInfo* row = d3d8front::RenderStateInfoOf(state);
    return row ? row->name : nullptr;
}

const char* StageStateName(DWORD type) {
    const d3d8front::StageStateInfo* row = d3d8front::StageStateInfoOf(type);
    return row ? row->name : nullptr;
}

// Uses the stream's default precision of six significant digits, so 0.1234567 and 0.1234568 both
// print as 0.123457: two calls can read alike and still compare unequal.
void WriteFloats(std::ostream& out, const float* values, int count) {
    out << '[';
    for (int i = 0; i < count; ++i) {
        out << (i ? " " : "") << values[i];
    }
    out << ']';
}

// An empty list selects nothing, so Only({}) returns no calls and Without({}) returns them all.
bool Selected(RecordOp op, std::initializer_list<RecordOp> ops) {
    return std::find(ops.begin(), ops.end(), op) != ops.end();
}

}  // namespace

const RecordOpShape& ShapeOf(RecordOp op) {
    // Stands in for a value outside the table, RecordOp::Count included. With no integers,
    // pointers or payload to print, Describe writes such a call as "?()".
    static constexpr RecordOpShape kUnknown = {"?", 0, 0, false, PayloadKind::None};
    const auto index = static_cast<std::size_t>(op);
    return index < std::size(kOpShapes) ? kOpShapes[index] : kUnknown;
}

const char* RecordOpName(RecordOp op) { return ShapeOf(op).name; }

bool operator==(const RecordedCall& a, const RecordedCall& b) {
    // The op is tested first because SamePayload relies on it. The argument and object arrays are
    // compared over their full length, beyond the counts in the op's row, so a stray entry also
    // makes two calls differ.
    return a.op == b.op && std::equal(std::begin(a.args), std::end(a.args), std::begin(b.args)) &&
           std::equal(std::begin(a.objects), std::end(a.objects), std::begin(b.objects)) && a.value == b.value &&
           SamePayload(a.op, a.payload, b.payload);
}

// Prints the parts in a fixed order: integers, pointers, value, payload, then a failing result.
// This is not always the parameter order of the real call. With a row of one integer and one
// pointer, rec::Texture(0, nullptr) reads "SetTexture(0, null)".
std::string Describe(const RecordedCall& call) {
    std::ostringstream out;
    const RecordOpShape& shape = ShapeOf(call.op);
    out << RecordOpName(call.op) << '(';
    // Empty until something has been printed, then ", ", so whichever part comes first gets no
    // leading comma.
    const char* separator = "";
    for (int i = 0; i < shape.ints; ++i) {
        out << separator;
        separator = ", ";
        const char* name = nullptr;
        // The state is the first integer for render states but the second for stage states, after
        // the stage number. Only that position gets a name; the value set stays a number.
        if (i == 0 && (call.op == RecordOp::SetRenderState || call.op == RecordOp::GetRenderState)) {
            name = RenderStateName(call.args[0]);
        } else if (i == 1 && (call.op == RecordOp::SetTextureStageState || call.op == RecordOp::GetTextureStageState)) {
            name = StageStateName(call.args[1]);
        }
        if (name) {
            out << name;
        } else if (call.args[i] > 0xFFFF) {
            // Large values are mostly flags, colors or bit patterns, so they read better in hex:
            // 65535 prints as is, 65536 as 0x10000. The base sticks to the stream, hence the
            // return to dec.
            out << "0x" << std::hex << call.args[i] << std::dec;
        } else {
            out << call.args[i];
        }
    }
    for (int i = 0; i < shape.pointers; ++i) {
        out << separator;
        separator = ", ";
        // Spelled out because the text a stream gives a null pointer depends on the library.
        if (call.objects[i]) {
            out << call.objects[i];
        } else {
            out << "null";
        }
    }
    if (shape.hasValue) {
        out << separator << call.value;
        separator = ", ";
    }
    switch (shape.payload) {
        case PayloadKind::None: break;
        case PayloadKind::Matrix:
            out << separator;
            // Sixteen floats from the first element on, which walks the matrix row by row.
            WriteFloats(out, &call.payload.matrix.m[0][0], 16);
            break;
        // Only the type is shown, so two lights that differ in color or position read alike but
        // compare unequal.
        case PayloadKind::Light: out << separator << "light type " << call.payload.light.Type; break;
        case PayloadKind::Material:
            out << separator << "material ";
            // Starts at the first color and runs through the whole record: four colors of four
            // floats each, then Power, 4 * 4 + 1 = 17.
            WriteFloats(out, &call.payload.material.Diffuse.r, 17);
            break;
        case PayloadKind::Viewport: {
            const D3DVIEWPORT8& v = call.payload.viewport;
            // For example "viewport 0,0 640x480 z 0..1".
            out << separator << "viewport " << v.X << ',' << v.Y << ' ' << v.Width << 'x' << v.Height << " z " << v.MinZ
                << ".." << v.MaxZ;
            break;
        }
        case PayloadKind::Presentation: {
            const D3DPRESENT_PARAMETERS& p = call.payload.presentation;
            // The device window is left out of the text although operator== compares it with the
            // rest of the record.
            out << separator << p.BackBufferWidth << 'x' << p.BackBufferHeight << " fmt " << p.BackBufferFormat
                << " count " << p.BackBufferCount << " ms " << p.MultiSampleType << " swap " << p.SwapEffect
                << " windowed " << p.Windowed << " autodepth " << p.EnableAutoDepthStencil << " fmt "
                << p.AutoDepthStencilFormat << " flags " << p.Flags << " refresh " << p.FullScreen_RefreshRateInHz
                << " interval 0x" << std::hex << p.FullScreen_PresentationInterval << std::dec;
            break;
        }
        case PayloadKind::Rect: {
            const RECT& r = call.payload.rect;
            // Prints the edges left, top, right, bottom, not a width and height.
            out << separator << "rect " << r.left << ',' << r.top << ',' << r.right << ',' << r.bottom;
            break;
        }
    }
    out << ')';
    // Anything but D3D_OK is shown, so other success codes appear too. E_OUTOFMEMORY prints as "
    // -> 0x8007000e".
    if (call.result != D3D_OK) {
        out << " -> 0x" << std::hex << static_cast<DWORD>(call.result) << std::dec;
    }
    return out.str();
}

// Formats in a stream of its own, so a base or precision set on `out` does not change the text.
std::ostream& operator<<(std::ostream& out, const RecordedCall& call) { return out << Describe(call); }

RecordLog::List RecordLog::Since(std::size_t mark) const {
    // A mark can lie past the end when the log was cleared after it was taken; the iterator below
    // would then be out of range.
    if (mark >= calls_.size()) {
        return {};
    }
    return List(calls_.begin() + static_cast<std::ptrdiff_t>(mark), calls_.end());
}

RecordLog::List RecordLog::Only(std::initializer_list<RecordOp> ops, std::size_t from) const {
    List result;
    // A `from` at or past the end gives an empty list.
    for (std::size_t i = from; i < calls_.size(); ++i) {
        if (Selected(calls_[i].op, ops)) {
            result.push_back(calls_[i]);
        }
    }
    return result;
}

RecordLog::List RecordLog::Without(std::initializer_list<RecordOp> ops, std::size_t from) const {
    List result;
    for (std::size_t i = from; i < calls_.size(); ++i) {
        if (!Selected(calls_[i].op, ops)) {
            result.push_back(calls_[i]);
        }
    }
    return result;
}

std::size_t RecordLog::Count(RecordOp op) const {
    return static_cast<std::size_t>(
        std::count_if(calls_.begin(), calls_.end(), [op](const RecordedCall& c) { return c.op == op; }));
}

// Searches from the back. The pointer refers to an element of the vector, so a later Append or
// Clear can leave it dangling; copy the call to keep it.
const RecordedCall* RecordLog::Last(RecordOp op) const {
    for (auto it = calls_.rbegin(); it != calls_.rend(); ++it) {
        if (it->op == op) {
            return &*it;
        }
    }
    return nullptr;
}

std::string RecordLog::Describe(std::size_t from) const {
    std::string text;
    for (std::size_t i = from; i < calls_.size(); ++i) {
        // Numbers are positions in the whole log, not in the printed part, so they can be used as
        // marks. The `::` is needed because this member hides the free function of the same name.
        text += std::to_string(i) + ": " + ::Describe(calls_[i]) + "\n";
    }
    return text;
}

RecordLog& RecordCalls() {
    // Built on the first call, so objects set up before main can already log.
    static RecordLog log;
    return log;
}

namespace rec {

RecordedCall Call(RecordOp op, std::initializer_list<DWORD> args, std::initializer_list<const void*> objects) {
    RecordedCall call(op);
    std::size_t i = 0;
    for (DWORD a : args) {
        // Arguments past the sixth are dropped silently, as are pointers past the fourth below.
        if (i < 6) {
            call.args[i++] = a;
        }
    }
    i = 0;
    for (const void* p : objects) {
        if (i < 4) {
            call.objects[i++] = p;
        }
    }
    return call;
}

RecordedCall RenderState(D3DRENDERSTATETYPE state, DWORD value) {
    return Call(RecordOp::SetRenderState, {state, value});
}
RecordedCall StageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    return Call(RecordOp::SetTextureStageState, {stage, type, value});
}
RecordedCall Texture(DWORD stage, const void* texture) { return Call(RecordOp::SetTexture, {stage}, {texture}); }
RecordedCall Transform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX& matrix) {
    RecordedCall call = Call(RecordOp::SetTransform, {state});
    call.payload.matrix = matrix;
    return call;
}
// The material is the only argument, so it goes straight into the payload and args stay untouched.
RecordedCall Material(const D3DMATERIAL8& material) {
    RecordedCall call(RecordOp::SetMaterial);
    call.payload.material = material;
    return call;
}
RecordedCall Light(DWORD index, const D3DLIGHT8& light) {
    RecordedCall call = Call(RecordOp::SetLight, {index});
    call.payload.light = light;
    return call;
}
RecordedCall LightEnable(DWORD index, BOOL enable) {
    // The cast is needed because braces refuse the narrowing from a signed BOOL. The raw number is
    // kept, so an enable of 2 does not equal one of 1.
    return Call(RecordOp::LightEnable, {index, static_cast<DWORD>(enable)});
}
RecordedCall Viewport(const D3DVIEWPORT8& viewport) {
    RecordedCall call(RecordOp::SetViewport);
    call.payload.viewport = viewport;
    return call;
}
RecordedCall VertexShader(DWORD handle) { return Call(RecordOp::SetVertexShader, {handle}); }
RecordedCall PixelShader(DWORD handle) { return Call(RecordOp::SetPixelShader, {handle}); }
RecordedCall DeleteVertexShader(DWORD handle) { return Call(RecordOp::DeleteVertexShader, {handle}); }
RecordedCall StreamSource(UINT stream, const void* buffer, UINT stride) {
    // Integers and pointers are split, so the stride moves up to args[1] while the buffer goes to
    // objects[0].
    return Call(RecordOp::SetStreamSource, {stream, stride}, {buffer});
}
RecordedCall Indices(const void* buffer, UINT baseVertexIndex) {
    return Call(RecordOp::SetIndices, {baseVertexIndex}, {buffer});
}
RecordedCall DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
    return Call(RecordOp::DrawPrimitive, {type, startVertex, primitiveCount});
}
RecordedCall DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount, UINT startIndex,
                                  UINT primitiveCount) {
    return Call(RecordOp::DrawIndexedPrimitive, {type, minIndex, vertexCount, startIndex, primitiveCount});
}
RecordedCall DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride) {
    return Call(RecordOp::DrawPrimitiveUP, {type, primitiveCount, stride}, {vertices});
}
RecordedCall DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount, UINT primitiveCount,
                                    const void* indices, D3DFORMAT indexFormat, const void* vertices, UINT stride) {
    // Uses all six integer places. The indices come before the vertices, as in the call; swapped
    // pointers compare unequal.
    return Call(RecordOp::DrawIndexedPrimitiveUP, {type, minIndex, vertexCount, primitiveCount, indexFormat, stride},
                {indices, vertices});
}
RecordedCall Clear(DWORD count, const void* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) {
    RecordedCall call = Call(RecordOp::Clear, {count, flags, color, stencil}, {rects});
    // A float cannot go among the integer args without losing its fraction, so z has its own field
    // and must match exactly.
    call.value = z;
    return call;
}
// Matches a logged Present only if its pointers and source rectangle are as a new RecordedCall
// leaves them.
RecordedCall Present() { return RecordedCall(RecordOp::Present); }
RecordedCall SetRenderTarget(const void* renderTarget, const void* depthStencil) {
    return Call(RecordOp::SetRenderTarget, {}, {renderTarget, depthStencil});
}
RecordedCall UpdateTexture(const void* source, const void* destination) {
    return Call(RecordOp::UpdateTexture, {}, {source, destination});
}
RecordedCall CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool) {
    return Call(RecordOp::CreateTexture, {width, height, levels, usage, format, pool});
}
RecordedCall CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool) {
    return Call(RecordOp::CreateVertexBuffer, {length, usage, fvf, pool});
}
RecordedCall CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool) {
    return Call(RecordOp::CreateIndexBuffer, {length, usage, format, pool});
}
RecordedCall Lock(UINT offset, UINT size, DWORD flags) { return Call(RecordOp::Lock, {offset, size, flags}); }
// The third integer is fixed at 0, so a logged call with another number there does not match;
// build that one with Call.
RecordedCall LockRect(UINT level, DWORD flags) { return Call(RecordOp::LockRect, {level, flags, 0}); }
RecordedCall CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat, D3DFORMAT backBufferFormat,
                             BOOL windowed) {
    return Call(RecordOp::CheckDeviceType,
                {adapter, type, displayFormat, backBufferFormat, static_cast<DWORD>(windowed)});
}
RecordedCall CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                               D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) {
    return Call(RecordOp::CheckDeviceFormat, {adapter, type, adapterFormat, usage, resourceType, checkFormat});
}
RecordedCall CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT surfaceFormat, BOOL windowed,
                                        D3DMULTISAMPLE_TYPE samples) {
    return Call(RecordOp::CheckDeviceMultiSampleType,
                {adapter, type, surfaceFormat, static_cast<DWORD>(windowed), samples});
}
RecordedCall CreateDevice(UINT adapter, D3DDEVTYPE type, const void* focusWindow, DWORD behaviorFlags,
                          const D3DPRESENT_PARAMETERS& presentation) {
    RecordedCall call = Call(RecordOp::CreateDevice, {adapter, type, behaviorFlags}, {focusWindow});
    // The whole record is copied and compared, so every field must be set as the caller passes it,
    // including those Describe does not print.
    call.payload.presentation = presentation;
    return call;
}

}  // namespace rec

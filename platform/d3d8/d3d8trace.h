/*
 * Defines the record that one device call is turned into and the interface that receives it. One
 * macro list drives everything: each entry names an op and states how many numbers and pointers it
 * carries, and the op's value then tells a reader which parts of a RecordedCall mean something.
 * The code making a call fills the record through `With`, adds a payload or a created object where
 * the op has one, and moves it into the hook. Records hold object addresses purely as identities
 * and take no references.
 */
#pragma once
// The vocabulary of a traced device call, and the hook a device hands each call to: the
// recording device's log (record/RecordLog.h) is one. A hook sees every call of the device
// interface with its arguments and result, and may make a call fail before it runs.
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <vector>

#include "platform/d3d8/d3d8.h"

// Which record a call's payload holds.
enum class PayloadKind : unsigned char { None, Matrix, Light, Material, Viewport, Presentation, Rect };

// Every recorded call, once: X(op, integer arguments, pointer arguments, has the float value,
// payload). The op enumeration, the names, the descriptions and the comparison all come from
// this list, so a new op states what it carries where it is added.
#define LUMARE_RECORD_OPS(X)                                                                                     \
    X(None, 0, 0, 0, None)                                                                                       \
    /* IDirect3D8 (and the entry point) */                                                                       \
    X(Direct3DCreate8, 1, 0, 0, None)                                                                            \
    X(GetAdapterCount, 0, 0, 0, None)                                                                            \
    X(GetAdapterIdentifier, 2, 0, 0, None)                                                                       \
    X(GetAdapterModeCount, 1, 0, 0, None)                                                                        \
    X(EnumAdapterModes, 2, 0, 0, None)                                                                           \
    X(GetAdapterDisplayMode, 1, 0, 0, None)                                                                      \
    X(CheckDeviceType, 5, 0, 0, None)                                                                            \
    X(CheckDeviceFormat, 6, 0, 0, None)                                                                          \
    X(CheckDeviceMultiSampleType, 5, 0, 0, None)                                                                 \
    X(CheckDepthStencilMatch, 5, 0, 0, None)                                                                     \
    X(GetDeviceCaps, 2, 0, 0, None) /* on IDirect3D8 (args adapter, type) and on the device (no args) */         \
    X(CreateDevice, 3, 1, 0, Presentation)                                                                       \
    /* IDirect3DDevice8 */                                                                                       \
    X(TestCooperativeLevel, 0, 0, 0, None)                                                                       \
    X(GetDirect3D, 0, 0, 0, None)                                                                                \
    X(GetDisplayMode, 0, 0, 0, None)                                                                             \
    X(BeginScene, 0, 0, 0, None)                                                                                 \
    X(EndScene, 0, 0, 0, None)                                                                                   \
    X(Present, 0, 4, 0, Rect)                                                                                    \
    X(Clear, 4, 1, 1, None)                                                                                      \
    X(CreateTexture, 6, 0, 0, None)                                                                              \
    X(CreateVertexBuffer, 4, 0, 0, None)                                                                         \
    X(CreateIndexBuffer, 4, 0, 0, None)                                                                          \
    X(CreateRenderTarget, 5, 0, 0, None)                                                                         \
    X(CreateDepthStencilSurface, 4, 0, 0, None)                                                                  \
    X(CreateImageSurface, 3, 0, 0, None)                                                                         \
    X(CopyRects, 1, 4, 0, None)                                                                                  \
    X(UpdateTexture, 0, 2, 0, None)                                                                              \
    X(GetBackBuffer, 2, 0, 0, None)                                                                              \
    X(SetRenderTarget, 0, 2, 0, None)                                                                            \
    X(GetRenderTarget, 0, 0, 0, None)                                                                            \
    X(GetDepthStencilSurface, 0, 0, 0, None)                                                                     \
    X(SetTransform, 1, 0, 0, Matrix)                                                                             \
    X(GetTransform, 1, 0, 0, None)                                                                               \
    X(SetViewport, 0, 0, 0, Viewport)                                                                            \
    X(GetViewport, 0, 0, 0, None)                                                                                \
    X(SetMaterial, 0, 0, 0, Material)                                                                            \
    X(GetMaterial, 0, 0, 0, None)                                                                                \
    X(SetLight, 1, 0, 0, Light)                                                                                  \
    X(GetLight, 1, 0, 0, None)                                                                                   \
    X(LightEnable, 2, 0, 0, None)                                                                                \
    X(GetLightEnable, 1, 0, 0, None)                                                                             \
    X(SetClipStatus, 2, 0, 0, None)                                                                              \
    X(GetClipStatus, 0, 0, 0, None)                                                                              \
    X(SetRenderState, 2, 0, 0, None)                                                                             \
    X(GetRenderState, 1, 0, 0, None)                                                                             \
    X(SetTexture, 1, 1, 0, None)                                                                                 \
    X(GetTexture, 1, 0, 0, None)                                                                                 \
    X(SetTextureStageState, 3, 0, 0, None)                                                                       \
    X(GetTextureStageState, 2, 0, 0, None)                                                                       \
    X(SetVertexShader, 1, 0, 0, None)                                                                            \
    X(GetVertexShader, 0, 0, 0, None)                                                                            \
    X(DeleteVertexShader, 1, 0, 0, None)                                                                         \
    X(SetPixelShader, 1, 0, 0, None)                                                                             \
    X(GetPixelShader, 0, 0, 0, None)                                                                             \
    X(DeletePixelShader, 1, 0, 0, None)                                                                          \
    X(SetStreamSource, 2, 1, 0, None)                                                                            \
    X(GetStreamSource, 1, 0, 0, None)                                                                            \
    X(SetIndices, 1, 1, 0, None)                                                                                 \
    X(GetIndices, 0, 0, 0, None)                                                                                 \
    X(DrawPrimitive, 3, 0, 0, None)                                                                              \
    X(DrawIndexedPrimitive, 5, 0, 0, None)                                                                       \
    X(DrawPrimitiveUP, 3, 1, 0, None)                                                                            \
    X(DrawIndexedPrimitiveUP, 6, 2, 0, None)                                                                     \
    X(CreateStateBlock, 1, 0, 0, None)                                                                           \
    X(BeginStateBlock, 0, 0, 0, None)                                                                            \
    X(EndStateBlock, 0, 0, 0, None)                                                                              \
    X(ApplyStateBlock, 1, 0, 0, None)                                                                            \
    X(CaptureStateBlock, 1, 0, 0, None)                                                                          \
    X(DeleteStateBlock, 1, 0, 0, None)                                                                           \
    /* Resources */                                                                                              \
    X(GetDevice, 0, 0, 0, None)                                                                                  \
    X(GetType, 0, 0, 0, None)                                                                                    \
    X(PreLoad, 0, 0, 0, None)                                                                                    \
    X(SetLOD, 1, 0, 0, None)                                                                                     \
    X(GetLOD, 0, 0, 0, None)                                                                                     \
    X(GetLevelCount, 0, 0, 0, None)                                                                              \
    X(GetLevelDesc, 1, 0, 0, None)    /* args: level */                                                          \
    X(GetSurfaceLevel, 1, 0, 0, None) /* args: level */                                                          \
    X(LockRect, 3, 0, 0, Rect)        /* args: level (0 for a plain surface), flags, whether a rect was given */ \
    X(UnlockRect, 1, 0, 0, None)      /* args: level (0 for a plain surface) */                                  \
    X(AddDirtyRect, 1, 0, 0, Rect)                                                                               \
    X(GetDesc, 0, 0, 0, None)                                                                                    \
    X(Lock, 3, 0, 0, None)   /* buffers; args: offset, size, flags */                                            \
    X(Unlock, 0, 0, 0, None) /* buffers */

// Values follow the order of the list, with None as 0 and Direct3DCreate8 as 1, and `Count` is the
// number of entries including None. Inserting an op in the middle shifts all later values, which
// matters to anything that stores them as numbers. The type is one byte, so the list can hold at
// most 255 entries if `Count` is still to fit.
enum class RecordOp : unsigned char {
// Only the name is used in this expansion; the four other columns are accepted and dropped. The
// comma belongs to the macro because the list puts none between its entries.
#define LUMARE_RECORD_OP_ENUM(op, ints, pointers, value, payload) op,
    // The expansion ends with a comma, which lets `Count` follow directly. Notes within the list
    // have to be block comments: its lines are joined by backslashes before comments are removed,
    // so a line comment would swallow all entries after it.
    LUMARE_RECORD_OPS(LUMARE_RECORD_OP_ENUM)
#undef LUMARE_RECORD_OP_ENUM
        Count
};

// Holds one of these at a time and carries no tag of its own. The payload column of the op's entry
// in the list says which member is valid, so the op must be looked at before reading. Each record
// takes the room of the largest member, whichever is used.
union RecordPayload {
    // Filled for SetTransform, whose single number is the transform being set.
    D3DMATRIX matrix;
    // Filled for SetLight; the light's index is in the numbers, not here.
    D3DLIGHT8 light;
    D3DMATERIAL8 material;
    D3DVIEWPORT8 viewport;
    // Filled for CreateDevice, the one op in the list with this payload.
    D3DPRESENT_PARAMETERS presentation;
    // Shared by Present, LockRect and AddDirtyRect. A rectangle of zeros can also mean that none
    // was given, and for LockRect the third number tells the two apart.
    RECT rect;
};

// One call as a self-contained value. Numbers, payload and byte arrays are copies, so they outlast
// the caller's own data. The pointers are bare addresses: the objects behind them may be gone when
// the record is read, so they serve for telling objects apart and not for access.
struct RecordedCall {
    // Decides how the remaining fields are read; None marks a record that stands for no call.
    RecordOp op = RecordOp::None;
    const void* object = nullptr;  // the IDirect3D8, device, texture, surface or buffer called
    HRESULT result = D3D_OK;
    // Six is the highest number count in the list, reached by CheckDeviceFormat, CreateTexture and
    // DrawIndexedPrimitiveUP. An op with more needs a larger array here, since `With` drops the
    // excess. Enumerations and flags are stored as plain DWORDs.
    DWORD args[6] = {};
    // Four is the highest pointer count in the list, reached by Present and CopyRects. Entries may
    // be null, either because the caller passed null or because the op has fewer pointers.
    const void* objects[4] = {};
    // Used by Clear alone, the one op whose entry has a 1 in the float column; it is the depth
    // value to clear to.
    float value = 0.0f;
    // Has no initializer here, so each constructor has to zero it.
    RecordPayload payload;
    const void* created = nullptr;  // the object a successful Create* call made
    // These two own their bytes, unlike the addresses above, so the data stays readable after the
    // caller's array has changed or gone. The list has no column for them, and an empty vector
    // means that none were stored.
    std::vector<BYTE> vertices;
    std::vector<BYTE> indices;

    // The whole union is zeroed so that bytes no member has written are the same in each record.
    // Empty braces would promise only the first member, the 64 bytes of the matrix, while a light
    // takes 104.
    RecordedCall() { std::memset(&payload, 0, sizeof payload); }
    // Explicit, so that a bare op is never silently turned into a record where one is expected.
    // The object stays null when none is named.
    explicit RecordedCall(RecordOp op_, const void* object_ = nullptr) : op(op_), object(object_) {
        std::memset(&payload, 0, sizeof payload);
    }

    // Writes the call's arguments as the log keeps them: its numbers, then its pointers, each in
    // the order of the call.
    void With(std::initializer_list<DWORD> numbers, std::initializer_list<const void*> pointers = {}) {
        // Copies at most six numbers and leaves the remaining slots untouched. In a fresh record
        // those are zero: CreateIndexBuffer fills the first four, and the last two stay 0. A
        // second call on the same record does not clear what the first one wrote.
        std::copy_n(numbers.begin(), std::min<std::size_t>(numbers.size(), std::size(args)), args);
        // A null pointer still takes its place, so the positions hold: SetRenderTarget with a null
        // colour surface stores null in slot 0 and the depth surface in slot 1. CopyRects fills
        // all four slots.
        std::copy_n(pointers.begin(), std::min<std::size_t>(pointers.size(), std::size(objects)), objects);
    }

    // Written by hand and not defaulted, because the union has no comparison of its own. A field
    // added to the record takes part only once the definition handles it.
    friend bool operator==(const RecordedCall& a, const RecordedCall& b);
};

// Failing and keeping are separate questions, so an implementation can make calls fail while it
// keeps none, or keep calls without ever interfering. A code placed in `result` counts only when
// `Fails` answers true.
class D3D8TraceHook {
public:
    // True when this call is to fail without any effect; `result` is then its code.
    virtual bool Fails(RecordOp op, HRESULT& result) = 0;
    // Whether calls are kept now (building the record is skipped otherwise).
    virtual bool Keeping() = 0;
    // The record is handed over as an rvalue, so the hook may take its vectors without copying
    // them. The caller must not rely on the record's contents afterwards.
    virtual void Keep(RecordedCall&& call) = 0;

protected:
    // Protected and not virtual: a hook cannot be deleted through this interface. Whoever made the
    // concrete object destroys it as its own type, and a device holding only this pointer never
    // owns it.
    ~D3D8TraceHook() = default;
};

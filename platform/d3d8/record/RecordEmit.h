#pragma once
// How recording objects log a call and consult the configured faults (internal to the device).
#include <new>
#include <utility>

#include "platform/d3d8/record/RecordConfig.h"
#include "platform/d3d8/record/RecordLog.h"

// Appends the call when logging is on; `fill` writes its arguments.
template <class Fill>
inline void RecordEmit(RecordOp op, const void* self, HRESULT result, Fill&& fill) {
    if (!RecordConfig().logging) {
        return;
    }
    RecordedCall call(op, self);
    call.result = result;
    std::forward<Fill>(fill)(call);
    RecordCalls().Append(std::move(call));
}

inline void RecordEmitPlain(RecordOp op, const void* self, HRESULT result) {
    RecordEmit(op, self, result, [](RecordedCall&) {});
}

// True when a configured fault makes this call fail; `result` is then its code.
inline bool RecordFaulted(RecordOp op, HRESULT& result) {
    return !RecordConfig().faults.empty() && RecordFaultHit(op, result);
}

// The frame of every logged call: a configured fault fails it before `work` runs; either way
// the call is logged with its result, `fill` writing its arguments.
template <class Work, class Fill>
HRESULT RecordCall(RecordOp op, const void* self, Work&& work, Fill&& fill) {
    HRESULT hr = D3D_OK;
    if (!RecordFaulted(op, hr)) {
        hr = std::forward<Work>(work)();
    }
    RecordEmit(op, self, hr, std::forward<Fill>(fill));
    return hr;
}

template <class Work>
HRESULT RecordCall(RecordOp op, const void* self, Work&& work) {
    return RecordCall(op, self, std::forward<Work>(work), [](RecordedCall&) {});
}

// The COM-style release every recording object shares: a call on a dead count changes nothing.
template <class Object>
ULONG RecordRelease(Object* self, ULONG& refs) {
    if (refs == 0) {
        return 0;
    }
    const ULONG left = --refs;
    if (left == 0) {
        delete self;
    }
    return left;
}

// Hands `object` (null when the call failed) to the caller with a reference of its own.
template <class Interface, class Object>
void RecordHandOut(Interface** out, Object* object) {
    if (!out) {
        return;
    }
    *out = object;
    if (*out) {
        (*out)->AddRef();
    }
}

// A plain getter: copies `source` out, or refuses a null destination.
template <class Value>
HRESULT RecordGetCopy(RecordOp op, const void* self, const Value& source, Value* out) {
    return RecordCall(op, self, [&]() -> HRESULT {
        if (!out) {
            return D3DERR_INVALIDCALL;
        }
        *out = source;
        return D3D_OK;
    });
}

// Makes a device object; an allocation that fails becomes E_OUTOFMEMORY in `hr` rather than an exception.
template <class Object, class... Args>
Object* RecordCreate(HRESULT& hr, Args&&... args) {
    try {
        return new Object(std::forward<Args>(args)...);
    } catch (const std::bad_alloc&) {
        hr = E_OUTOFMEMORY;
        return nullptr;
    }
}

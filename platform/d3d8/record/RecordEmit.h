#pragma once
// How recording objects log a call and consult the configured faults (internal to the device).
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

/*
 * Resets the recording configuration, applies the logging choice, selects the recording device and
 * only then has a new engine create the context.
 */
#include "tools/inspect3ds/RecordContext.h"

#include "3deng_dx8/3dengine/Engine.h"
#include "3deng_dx8/3dengine/GraphicsContext.h"
#include "tools/inspect3ds/ToolSettings.h"
#include "platform/d3d8/d3d8devices.h"
#include "platform/d3d8/record/RecordConfig.h"

RecordContext::RecordContext(bool logging) {
    ResetRecordConfig();
    RecordConfig().logging = logging;
    D3D8UseDevice("record");
    engine_ = std::make_unique<Engine>();
    EngineSettings settings = ToolEngineSettings();
    context_.reset(engine_->CreateContext(nullptr, 0, settings));
    if (!context_) throw EngineInitException("recording device: " + engine_->LastFailureReason());
}

// Defined here, where Engine and GraphicsContext are complete types, as unique_ptr needs to delete
// them.
RecordContext::~RecordContext() = default;

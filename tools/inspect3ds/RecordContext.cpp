#include "tools/inspect3ds/RecordContext.h"

#include "3deng_dx8/3dengine/Engine.h"
#include "3deng_dx8/3dengine/GraphicsContext.h"
#include "platform/d3d8/record/RecordConfig.h"

RecordContext::RecordContext(bool logging) {
    ResetRecordConfig();
    RecordConfig().logging = logging;
    engine_ = std::make_unique<Engine>();
    EngineSettings settings;
    settings.width = 640;
    settings.height = 480;
    settings.bpp = 32;
    settings.device = D3DDEVTYPE_HAL;
    settings.tnl = true;
    settings.zbufferdepth = 24;
    settings.flipchain = 1;
    settings.dontcareabout = DontCareRefresh | DontCareZBufferDepth;
    context_.reset(engine_->CreateContext(nullptr, 0, settings));
    if (!context_) throw EngineInitException("recording device: " + engine_->LastFailureReason());
}

RecordContext::~RecordContext() = default;

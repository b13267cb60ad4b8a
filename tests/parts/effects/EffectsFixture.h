#pragma once
// The effects on the recording device, in a scratch show folder holding the fixture data, with
// every clock on one virtual clock so a test sets each part's local time to the millisecond.
#include <gtest/gtest.h>

#include <memory>

#include "3deng_dx8/3dengine/Engine.h"
#include "3deng_dx8/3dengine/GraphicsContext.h"
#include "3deng_dx8/FatalError.h"
#include "3deng_dx8/math/Random.h"
#include "parts/ClearColor.h"
#include "parts/clouds/NoiseFrames.h"
#include "parts/scroller/ScrollerPart.h"
#include "platform/d3d8/record/RecordLog.h"
#include "platform/win32/Clock.h"
#include "tests/support/EngineTestSupport.h"
#include "tests/support/RecordTestSupport.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/support/ShowData.h"
#include "timeline/Part.h"

class EffectsTest : public ::testing::Test {
protected:
    void SetUp() override {
        scratch.Enter("effects");
        WriteShowData();
        leaks.Start();
        // The recording device clears real memory: a small mode keeps the frames quick.
        RecordConfig().adapters[0].modes.push_back(D3DDISPLAYMODE{160, 120, 60, D3DFMT_X8R8G8B8});
        previousHandler = SetFatalErrorHandler(ThrowingFatalErrorHandler);
        SetRandState();
        ResetScrollerTimes();
        ClearColor = Color(1.0f, 1.0f, 1.0f, 1.0f);
        NoiseFrames = NoiseFrameSet{};
        engine = std::make_unique<Engine>();
        EngineSettings settings = GoodSettings();
        settings.width = 160;
        settings.height = 120;
        context.reset(engine->CreateContext(TestWindow(), 0, settings));
        ASSERT_NE(context, nullptr);
    }

    void TearDown() override {
        // The show keeps its effects and clouds to the end; a test gives them back.
        parts.clear();
        for (std::uint32_t i = 0; i < NoiseFrames.count; ++i) NoiseFrames.textures[i]->Release();
        delete[] NoiseFrames.textures;
        NoiseFrames = NoiseFrameSet{};
        context.reset();
        engine.reset();
        SetFatalErrorHandler(previousHandler);
        leaks.ExpectNoLeaks();
        scratch.Leave();
    }

    // Made on the virtual clock (a part's timer reads the clock's frequency when made) and kept
    // to the end of the test.
    template <typename P>
    P& Make() {
        parts.push_back(std::make_unique<P>(context.get()));
        return static_cast<P&>(*parts.back());
    }

    // One frame of the part at `ms` of its clock (started at 0 by the first call).
    void RenderAt(Part& part, std::uint32_t ms) {
        if (!started) {
            part.Start();
            started = true;
        }
        virtualClock.Set(static_cast<std::int64_t>(ms) * 1000);
        part.Render();
    }

    VirtualClock virtualClock{1000000};
    ScopedClockSource clockSource{virtualClock};
    ScratchDirectory scratch;
    RecordLeakCheck leaks;
    FatalErrorHandler previousHandler = nullptr;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<GraphicsContext> context;
    std::vector<std::unique_ptr<Part>> parts;
    bool started = false;
};

// Point sprites drawn since `mark`: every particle alive in those frames.
inline std::size_t ParticlesDrawn(std::size_t mark = 0) {
    std::size_t n = 0;
    for (const RecordedCall& call : RecordCalls().Only({RecordOp::DrawPrimitive}, mark)) {
        if (call.args[0] == D3DPT_POINTLIST) n += call.args[2];
    }
    return n;
}

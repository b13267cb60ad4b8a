#pragma once
// Shared set-up of the engine tests: a fresh recording adapter and log per test, a leak check
// at the end, and settings that the default recording adapter accepts.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "3deng_dx8/3dengine/Engine.h"
#include "3deng_dx8/3dengine/GraphicsContext.h"
#include "3deng_dx8/math/Matrix.h"
#include "platform/d3d8/record/RecordConfig.h"
#include "platform/d3d8/record/RecordLog.h"

inline EngineSettings GoodSettings() {
    EngineSettings s;
    s.width = 800;
    s.height = 600;
    s.bpp = 32;
    s.refresh = 60;
    s.zbufferdepth = 24;
    s.device = 1;
    s.tnl = true;
    s.fullscreen = true;
    s.flipchain = 1;
    return s;
}

inline D3DMATRIX ToD3D(const Matrix4x4& m) {
    D3DMATRIX out;
    std::memcpy(&out, m.Data(), sizeof out);
    return out;
}

inline HWND TestWindow() { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x1234)); }

class RecordingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetRecordConfig();
        RecordCalls().Clear();
        liveBefore = RecordLive();
    }
    void TearDown() override {
        contexts.clear();
        engine.reset();
        EXPECT_EQ(RecordLive(), liveBefore) << Describe(RecordLive());
    }

    RecordAdapter& Adapter() { return RecordConfig().adapters.at(0); }

    Engine& MakeEngine() {
        engine = std::make_unique<Engine>();
        return *engine;
    }

    // CreateContext on a new engine; the context (if any) is destroyed at the end of the test.
    GraphicsContext* Create(EngineSettings& settings) {
        if (!engine) MakeEngine();
        GraphicsContext* context = engine->CreateContext(TestWindow(), 0, settings);
        if (context) contexts.emplace_back(context);
        return context;
    }

    std::unique_ptr<Engine> engine;
    std::vector<std::unique_ptr<GraphicsContext>> contexts;
    RecordLiveCounts liveBefore;
};

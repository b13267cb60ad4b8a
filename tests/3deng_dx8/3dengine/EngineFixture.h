#pragma once
// Shared set-up of the engine tests: a fresh recording adapter and log per test, a leak check
// at the end, and settings that the default recording adapter accepts.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "3deng_dx8/3dengine/Engine.h"
#include "3deng_dx8/3dengine/GraphicsContext.h"
#include "platform/d3d8/record/RecordConfig.h"
#include "platform/d3d8/record/RecordLog.h"
#include "tests/support/EngineTestSupport.h"
#include "tests/support/RecordTestSupport.h"

class RecordingTest : public ::testing::Test {
protected:
    void SetUp() override { leaks.Start(); }
    void TearDown() override {
        contexts.clear();
        engine.reset();
        leaks.ExpectNoLeaks();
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
    RecordLeakCheck leaks;
};

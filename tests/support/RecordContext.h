#pragma once
// A graphics context on the recording device, a fresh call log per test and a leak check at
// the end. Shared by the mesh, object and scene-loader tests.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "3deng_dx8/3dengine/Engine.h"
#include "3deng_dx8/3dengine/GraphicsContext.h"
#include "platform/d3d8/record/RecordConfig.h"
#include "platform/d3d8/record/RecordLog.h"
#include "tests/support/EngineTestSupport.h"
#include "tests/support/RecordTestSupport.h"

class RecordContextTest : public ::testing::Test {
protected:
    void SetUp() override {
        leaks.Start();
        engine = std::make_unique<Engine>();
        EngineSettings settings = GoodSettings();
        context.reset(engine->CreateContext(TestWindow(), 0, settings));
        ASSERT_NE(context, nullptr);
        device = context->GetDevice();
        Mark();
    }

    void TearDown() override {
        for (IDirect3DTexture8* texture : textures) texture->Release();
        textures.clear();
        context.reset();
        engine.reset();
        leaks.ExpectNoLeaks();
    }

    // A small texture that lives until the end of the test.
    IDirect3DTexture8* MakeTexture() {
        IDirect3DTexture8* texture = nullptr;
        EXPECT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
        textures.push_back(texture);
        return texture;
    }

    void Mark() { mark = RecordCalls().Size(); }
    // The calls since the last mark, without the buffer descriptions read along the way.
    RecordLog::List Sent() const { return RecordCalls().Without({RecordOp::GetDesc}, mark); }

    std::unique_ptr<Engine> engine;
    std::unique_ptr<GraphicsContext> context;
    IDirect3DDevice8* device = nullptr;
    std::vector<IDirect3DTexture8*> textures;
    std::size_t mark = 0;
    RecordLeakCheck leaks;
};

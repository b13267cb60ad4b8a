#pragma once
// A graphics context on the recording device, a fresh call log per test and a leak check at
// the end. Shared by the mesh and object tests.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "3deng_dx8/3dengine/Engine.h"
#include "3deng_dx8/3dengine/GraphicsContext.h"
#include "3deng_dx8/math/Matrix.h"
#include "platform/d3d8/record/RecordConfig.h"
#include "platform/d3d8/record/RecordLog.h"

inline D3DMATRIX ToDevice(const Matrix4x4& m) {
    D3DMATRIX out;
    std::memcpy(&out, m.Data(), sizeof out);
    return out;
}

class RecordContextTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetRecordConfig();
        RecordCalls().Clear();
        liveBefore = RecordLive();
        engine = std::make_unique<Engine>();
        EngineSettings settings;
        settings.width = 800;
        settings.height = 600;
        settings.bpp = 32;
        settings.refresh = 60;
        settings.zbufferdepth = 24;
        settings.device = 1;
        settings.tnl = true;
        settings.fullscreen = true;
        settings.flipchain = 1;
        context.reset(engine->CreateContext(reinterpret_cast<HWND>(std::uintptr_t{0x1234}), 0, settings));
        ASSERT_NE(context, nullptr);
        device = context->GetDevice();
        Mark();
    }

    void TearDown() override {
        for (IDirect3DTexture8* texture : textures) texture->Release();
        textures.clear();
        context.reset();
        engine.reset();
        EXPECT_EQ(RecordLive(), liveBefore) << Describe(RecordLive());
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
    RecordLiveCounts liveBefore;
};

#pragma once
// A fresh recording set-up per test, a device on the default adapter, and a leak check at the end.
#include <gtest/gtest.h>

#include "platform/d3d8/record/RecordDirect3D.h"

class RecordTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetRecordConfig();
        RecordCalls().Clear();
        liveBefore_ = RecordLive();
    }

    void TearDown() override {
        if (device_) {
            device_->Release();
        }
        if (d3d_) {
            d3d_->Release();
        }
        ResetRecordConfig();
        EXPECT_EQ(RecordLive(), liveBefore_) << Describe(RecordLive());
    }

    static D3DPRESENT_PARAMETERS Windowed(UINT width = 320, UINT height = 240) {
        D3DPRESENT_PARAMETERS pp{};
        pp.BackBufferWidth = width;
        pp.BackBufferHeight = height;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.BackBufferCount = 1;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.Windowed = TRUE;
        pp.EnableAutoDepthStencil = TRUE;
        pp.AutoDepthStencilFormat = D3DFMT_D24S8;
        return pp;
    }

    // Opens the interface and a windowed device; both are released at teardown.
    IDirect3DDevice8* MakeDevice() {
        d3d_ = Direct3DCreate8(D3D_SDK_VERSION);
        EXPECT_NE(d3d_, nullptr);
        D3DPRESENT_PARAMETERS pp = Windowed();
        EXPECT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device_),
                  D3D_OK);
        return device_;
    }

    IDirect3D8* d3d_ = nullptr;
    IDirect3DDevice8* device_ = nullptr;

private:
    RecordLiveCounts liveBefore_;
};

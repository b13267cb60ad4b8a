#pragma once
// A fresh recording set-up per test, a device on the default adapter, and a leak check at the end.
#include <gtest/gtest.h>

#include "platform/d3d8/d3d8devices.h"
#include "platform/d3d8/record/RecordDirect3D.h"
#include "tests/support/RecordTestSupport.h"

class RecordTest : public ::testing::Test {
protected:
    void SetUp() override { leaks_.Start(); }

    void TearDown() override {
        if (device_) {
            device_->Release();
        }
        if (d3d_) {
            d3d_->Release();
        }
        ResetRecordConfig();
        leaks_.ExpectNoLeaks();
    }

    static D3DPRESENT_PARAMETERS Windowed(UINT width = 320, UINT height = 240) {
        return WindowedPresentation(width, height);
    }

    // Opens the interface and a windowed device; both are released at teardown.
    IDirect3DDevice8* MakeDevice() {
        d3d_ = Direct3DCreate8ByName("record", D3D_SDK_VERSION);
        EXPECT_NE(d3d_, nullptr);
        D3DPRESENT_PARAMETERS pp = Windowed();
        EXPECT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device_),
                  D3D_OK);
        return device_;
    }

    IDirect3D8* d3d_ = nullptr;
    IDirect3DDevice8* device_ = nullptr;

private:
    RecordLeakCheck leaks_;
};

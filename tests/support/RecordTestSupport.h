#pragma once
// What the tests on the recording device share: a clean recording set-up whose end checks that
// every device object made since is gone again, and the windowed presentation most tests open with.
#include <gtest/gtest.h>

#include "platform/d3d8/d3d8.h"
#include "platform/d3d8/record/RecordConfig.h"
#include "platform/d3d8/record/RecordLog.h"

// A 32-bit windowed back buffer with a 24-bit depth and 8-bit stencil buffer.
inline D3DPRESENT_PARAMETERS WindowedPresentation(UINT width, UINT height) {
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

// Start() in SetUp: the default recording configuration, an empty log, and a note of which device
// objects are alive. ExpectNoLeaks() in TearDown, once the test has let go of what it made.
class RecordLeakCheck {
public:
    void Start() {
        ResetRecordConfig();
        RecordCalls().Clear();
        before_ = RecordLive();
    }

    void ExpectNoLeaks() const {
        EXPECT_EQ(RecordLive(), before_) << "alive now: " << Describe(RecordLive()) << "; before: " << Describe(before_);
    }

private:
    RecordLiveCounts before_;
};

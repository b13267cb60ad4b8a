// The timeline's switch to a part's target texture, on the recording device.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "3deng_dx8/3dengine/GraphicsContext.h"
#include "platform/d3d8/record/RecordConfig.h"
#include "platform/win32/Clock.h"
#include "tests/support/RecordTestSupport.h"
#include "timeline/DemoSystem.h"
#include "timeline/Part.h"

namespace {

constexpr UINT kSize = 16;

// Clears whatever target is current to its own colour, and may turn its switch while drawing.
class ClearingPart : public Part {
public:
    D3DCOLOR color = 0xFF00FF00u;
    // A negative value leaves the switch alone; 0 or more is stored in the part in the middle of
    // its Render.
    std::int32_t switchDuringRender = -1;

    void Render() override {
        GetContext()->ClearTarget(color);
        if (switchDuringRender >= 0) {
            SetRenderToTexture(switchDuringRender);
        }
    }
};

// Gives each test a device whose back buffer and target texture have the same size but start with
// different contents, so a draw that lands in the wrong one shows up in its pixels.
class RenderToTextureTest : public testing::Test {
protected:
    void SetUp() override {
        // Comes before any Direct3D object is created, so that the check at the end of TearDown
        // covers them all.
        leaks.Start();
        d3d = Direct3DCreate8(D3D_SDK_VERSION);
        ASSERT_NE(d3d, nullptr);
        D3DPRESENT_PARAMETERS pp = WindowedPresentation(kSize, kSize);
        // Without this flag Direct3D 8 refuses to lock the back buffer, and Pixel could not read
        // it.
        pp.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
        ASSERT_EQ(
            d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &context->device),
            D3D_OK);
        context->device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &context->defaultRenderTarget);
        context->device->GetDepthStencilSurface(&context->defaultDepthStencil);
        ASSERT_EQ(context->device->CreateTexture(kSize, kSize, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8,
                                                 D3DPOOL_DEFAULT, &texture),
                  D3D_OK);
        // Adds a reference of its own, which TearDown releases apart from the texture's.
        texture->GetSurfaceLevel(0, &level0);
        FillTexture(0xDEADBEEFu);
        context->ClearTarget(0xFF0000FFu);
    }

    void TearDown() override {
        // TearDown also runs when an ASSERT has cut SetUp short, so these pointers may still be
        // null. What was made from the device goes before the device, and the device before the
        // interface that created it.
        if (level0 != nullptr) {
            level0->Release();
        }
        if (texture != nullptr) {
            texture->Release();
        }
        context.reset();  // releases the device and its default surfaces
        if (d3d != nullptr) {
            d3d->Release();
        }
        ResetRecordConfig();
        leaks.ExpectNoLeaks();
    }

    void FillTexture(DWORD value) {
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
        for (UINT y = 0; y < kSize; ++y) {
            // Steps by Pitch, in bytes, because rows may be padded beyond kSize pixels.
            auto* row = reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch);
            for (UINT x = 0; x < kSize; ++x) {
                row[x] = value;
            }
        }
        texture->UnlockRect(0);
    }

    // Reads the centre pixel. A failed lock is reported and gives 0, since ASSERT macros cannot be
    // used in a function that returns a value.
    DWORD Pixel(IDirect3DSurface8* surface) {
        D3DLOCKED_RECT locked{};
        if (surface->LockRect(&locked, nullptr, D3DLOCK_READONLY) != D3D_OK) {
            ADD_FAILURE() << "surface not lockable";
            return 0;
        }
        // Pitch / 4 turns bytes into pixels: with an unpadded pitch of 64 the index is 8 * 16 + 8
        // = 136.
        const DWORD value = static_cast<DWORD*>(locked.pBits)[kSize / 2 * (locked.Pitch / 4) + kSize / 2];
        surface->UnlockRect();
        return value;
    }

    // One update at show time 0 with the part on the timeline.
    void RunOnce(ClearingPart& part) {
        VirtualClock clock(1000000);
        ScopedClockSource use(clock);
        DemoSystem demo(context.get());
        part.SetTimeWindow(0, 1000);
        // The texture is set on every run, so only the part's switch decides whether it is used.
        part.SetTargetTexture(texture);
        demo.AddPart(&part);
        demo.Start();
        // Drops the calls made by SetUp and by earlier runs, so the log holds just this update.
        RecordCalls().Clear();
        demo.Update();
    }

    RecordLog::List Switches() const { return RecordCalls().Only({RecordOp::SetRenderTarget, RecordOp::Clear}); }

    RecordLeakCheck leaks;
    IDirect3D8* d3d = nullptr;
    std::unique_ptr<GraphicsContext> context = std::make_unique<GraphicsContext>();
    IDirect3DTexture8* texture = nullptr;
    IDirect3DSurface8* level0 = nullptr;
};

TEST_F(RenderToTextureTest, SwitchOneDrawsIntoTheClearedTextureAndComesBack) {
    ClearingPart part;
    part.SetRenderToTexture(1);
    RunOnce(part);
    // The texture is bound without a depth buffer, then colour and depth with stencil are cleared
    // separately, before the part's own green clear. The default surfaces come back last.
    const RecordLog::List expected = {
        rec::SetRenderTarget(level0, nullptr),
        rec::Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0),
        rec::Clear(0, nullptr, D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1.0f, 0),
        rec::Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00u, 1.0f, 0),
        rec::SetRenderTarget(context->defaultRenderTarget, context->defaultDepthStencil),
    };
    EXPECT_EQ(Switches(), expected) << RecordCalls().Describe();
    // The top byte of an X8R8G8B8 pixel carries no colour, so it is masked off.
    EXPECT_EQ(Pixel(level0) & 0x00FFFFFFu, 0x0000FF00u);
    // Still the blue from SetUp: the part's green never reached the back buffer.
    EXPECT_EQ(Pixel(context->defaultRenderTarget) & 0x00FFFFFFu, 0x000000FFu);
}

TEST_F(RenderToTextureTest, AnyOtherValueDrawsIntoTheCurrentTarget) {
    for (std::int32_t value : {0, 2, -1}) {
        SCOPED_TRACE(value);
        ClearingPart part;
        part.SetRenderToTexture(value);
        RunOnce(part);
        const RecordLog::List expected = {rec::Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00u, 1.0f, 0)};
        EXPECT_EQ(Switches(), expected) << RecordCalls().Describe();
    }
    // The fill from SetUp survived all three runs, so the whole value can be compared, top byte
    // included.
    EXPECT_EQ(Pixel(level0), 0xDEADBEEFu);
}

TEST_F(RenderToTextureTest, TheSwitchIsAskedAgainAfterRendering) {
    // Turned off while drawing: the back buffer is not restored.
    ClearingPart off;
    off.SetRenderToTexture(1);
    off.switchDuringRender = 0;
    RunOnce(off);
    // The one call is the switch to the texture; restoring the back buffer would have made it two.
    EXPECT_EQ(RecordCalls().Count(RecordOp::SetRenderTarget), 1u);
    EXPECT_EQ(RecordCalls().Last(RecordOp::SetRenderTarget)->objects[0], level0);

    // Turned on while drawing: restored although it never switched away.
    ClearingPart on;
    on.SetRenderToTexture(0);
    on.switchDuringRender = 1;
    // The device still has the texture as its target from the run above, so this part draws there
    // too. The test compares only the recorded calls, which do not depend on that.
    RunOnce(on);
    const RecordLog::List expected = {
        rec::Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00u, 1.0f, 0),
        rec::SetRenderTarget(context->defaultRenderTarget, context->defaultDepthStencil),
    };
    EXPECT_EQ(Switches(), expected) << RecordCalls().Describe();
}

}  // namespace

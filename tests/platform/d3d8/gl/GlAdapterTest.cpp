// What the adapters report to the engine's mode, depth and multisample checks.
#include "platform/d3d8/d3d8devices.h"
#include "platform/d3d8/d3d8.h"
#include "platform/win32/SdlWindow.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <string>

namespace {

// Compares size and format only, so modes that differ just in refresh rate count as the same. The
// struct is zeroed for each index, so no result carries over from the mode before it.
bool HasMode(IDirect3D8* d3d, UINT adapter, UINT w, UINT h, D3DFORMAT f) {
    for (UINT i = 0; i < d3d->GetAdapterModeCount(adapter); ++i) {
        D3DDISPLAYMODE m{};
        d3d->EnumAdapterModes(adapter, i, &m);
        if (m.Width == w && m.Height == h && m.Format == f) return true;
    }
    return false;
}

// Both tests run this, so the answers have to hold with and without a display. A failed ASSERT
// returns from this helper alone; the caller still goes on to release the interface.
void ExpectDeviceAnswers(IDirect3D8* d3d) {
    D3DCAPS8 caps{};
    ASSERT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
    EXPECT_TRUE(caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT);
    EXPECT_GE(caps.MaxSimultaneousTextures, 4u);
    EXPECT_GE(caps.MaxActiveLights, 8u);
    EXPECT_GE(caps.MaxPointSize, 64.0f);
    EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, FALSE), D3D_OK);
    EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, D3DFMT_R5G6B5, FALSE), D3D_OK);
    // D15S1 is the one format that must be refused, so an adapter that accepts whatever it is
    // asked fails here.
    struct DepthCase {
        D3DFORMAT format;
        HRESULT expected;
    } depths[] = {{D3DFMT_D24S8, D3D_OK},
                  {D3DFMT_D24X8, D3D_OK},
                  {D3DFMT_D16, D3D_OK},
                  {D3DFMT_D32, D3D_OK},
                  {D3DFMT_D15S1, D3DERR_NOTAVAILABLE}};
    for (const DepthCase& c : depths) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                                         c.format),
                  c.expected);
    }
    // The engine's search from 16 samples down takes the first count offered; 1 is not a count.
    EXPECT_EQ(d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, FALSE, D3DMULTISAMPLE_TYPE(1)),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, FALSE, D3DMULTISAMPLE_2_SAMPLES),
              D3D_OK);
    // Zeroed first, so Description is an empty string unless the call fills it in.
    D3DADAPTER_IDENTIFIER8 id{};
    EXPECT_EQ(d3d->GetAdapterIdentifier(0, D3DENUM_NO_WHQL_LEVEL, &id), D3D_OK);
    EXPECT_NE(std::string(id.Description), "");
}

TEST(GlAdapter, OffscreenAdapterOffersAFixedModeListAndTheEnginesFormats) {
    IDirect3D8* d3d = Direct3DCreate8ByName("gl", D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    EXPECT_EQ(Direct3DCreate8ByName("gl", 120), nullptr) << "only the 8.1 SDK version";
    // The fixed list is expected only while SDL video is not running. If something earlier in the
    // process has started it, these checks are passed over and only the device answers are tested.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        EXPECT_EQ(d3d->GetAdapterCount(), 1u);
        EXPECT_TRUE(HasMode(d3d, 0, 800, 600, D3DFMT_X8R8G8B8));
        EXPECT_TRUE(HasMode(d3d, 0, 640, 480, D3DFMT_R5G6B5));
        D3DDISPLAYMODE desktop{};
        ASSERT_EQ(d3d->GetAdapterDisplayMode(0, &desktop), D3D_OK);
        EXPECT_EQ(desktop.Format, D3DFMT_X8R8G8B8);
    }
    ExpectDeviceAnswers(d3d);
    d3d->Release();
}

TEST(GlAdapter, DisplayAdapterOffersTheDesktopAndSmallerCommonSizes) {
    std::string reason;
    // A machine without a display skips the test instead of failing it, and the skip message
    // carries the reason StartVideo gave.
    if (!StartVideo(reason)) {
        GTEST_SKIP() << "no display: " << reason;
    }
    SDL_DisplayMode desktop{};
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0);
    IDirect3D8* d3d = Direct3DCreate8ByName("gl", D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    EXPECT_EQ(d3d->GetAdapterCount(), UINT(SDL_GetNumVideoDisplays()));
    EXPECT_TRUE(HasMode(d3d, 0, UINT(desktop.w), UINT(desktop.h), D3DFMT_X8R8G8B8));
    // No mode may exceed the desktop, so 800 x 600 is required only where it fits: a 1366 x 768
    // desktop must list it, a 1024 x 576 one need not.
    if (desktop.w >= 800 && desktop.h >= 600) {
        EXPECT_TRUE(HasMode(d3d, 0, 800, 600, D3DFMT_R5G6B5));
    }
    // Width and height are bounded separately, so a mode that is narrower but taller than the
    // desktop fails too.
    for (UINT i = 0; i < d3d->GetAdapterModeCount(0); ++i) {
        D3DDISPLAYMODE m{};
        d3d->EnumAdapterModes(0, i, &m);
        EXPECT_LE(m.Width, UINT(desktop.w));
        EXPECT_LE(m.Height, UINT(desktop.h));
    }
    ExpectDeviceAnswers(d3d);
    d3d->Release();
}

}  // namespace

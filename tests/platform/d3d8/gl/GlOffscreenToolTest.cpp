// What tools that draw without showing get from the OpenGL device: an offscreen adapter of any
// size, whatever displays are open, whose frames stay readable after Present.
#include "platform/d3d8/d3d8devices.h"
#include "platform/d3d8/d3d8.h"
#include "platform/d3d8/d3d8extras.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Creates an OpenGL-backed device on an offscreen adapter of a chosen size, clears and presents
// one frame, then locks the back buffer and checks a pixel. The mode search looks at adapter 0 and
// accepts only D3DFMT_X8R8G8B8 entries of the exact size.
bool HasMode(IDirect3D8* d3d, UINT w, UINT h) {
    for (UINT i = 0; i < d3d->GetAdapterModeCount(0); ++i) {
        D3DDISPLAYMODE m{};
        d3d->EnumAdapterModes(0, i, &m);
        if (m.Width == w && m.Height == h && m.Format == D3DFMT_X8R8G8B8) return true;
    }
    return false;
}

TEST(GlOffscreenTool, AskedSizeIsOfferedOffscreenAndTheFrameIsReadAfterPresent) {
    D3D8GlUseOffscreenAdapter(200, 150);
    IDirect3D8* d3d = Direct3DCreate8ByName("gl", D3D_SDK_VERSION);
    // The size must be set before the object is created. It goes back to 0, 0 right after, ahead
    // of the assertion, so this also runs when creation fails.
    D3D8GlUseOffscreenAdapter(0, 0);
    ASSERT_NE(d3d, nullptr);
    EXPECT_EQ(d3d->GetAdapterCount(), 1u);
    EXPECT_TRUE(HasMode(d3d, 200, 150));
    EXPECT_TRUE(HasMode(d3d, 640, 480));

    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = 200;
    pp.BackBufferHeight = 150;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    // DISCARD normally leaves the back buffer undefined after Present; the read below needs it
    // kept.
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.Windowed = TRUE;
    IDirect3DDevice8* device = nullptr;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device), D3D_OK);
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030, 1.0f, 0), D3D_OK);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    IDirect3DSurface8* back = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(back->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    // Pitch counts bytes, so the row is found before the cast to pixels.
    const auto* row = static_cast<const std::uint8_t*>(locked.pBits) + locked.Pitch * 75;
    EXPECT_EQ(reinterpret_cast<const DWORD*>(row)[100], 0xFF102030u);
    back->UnlockRect();
    back->Release();
    device->Release();
    d3d->Release();
}

}  // namespace

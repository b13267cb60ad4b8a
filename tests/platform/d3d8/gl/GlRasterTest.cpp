// Framebuffer conventions, culling, blending, clearing, stencil counting and render to texture.
#include "GlTestDevice.h"

#include "platform/d3d8/d3d8extras.h"

namespace gltest {
namespace {

using RasterTest = GlDeviceTest;

// Draws plain coloured shapes and reads single pixels back to see where, whether and in what
// colour something landed. The usual path is to set up clip space, clear, set the states under
// test, draw, and compare the pixels with values worked out by hand. Render states last from one
// draw to the next, so the order of the calls within a test is part of what it checks. The second
// half repeats orientation, depth, culling, render to texture and point sprites on a device
// created with clip control switched off.
TEST_F(RasterTest, ClearFillsTheBackBufferAndTheTopOfClipSpaceIsRowZero) {
    UseClipSpace();
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF204060, 1.0f, 0), D3D_OK);
    EXPECT_TRUE(Near(Pixel(5, 5), 0x20 / 255.0f, 0x40 / 255.0f, 0x60 / 255.0f, 0));
    // A quad over the upper half of clip space (y > 0) lands in the rows read first.
    Draw(Quad(-1, 0, 1, 1, 0.5f, 0xFFFF0000));
    Save("orientation");
    EXPECT_TRUE(Near(Pixel(64, 10), 1, 0, 0, 0));
    EXPECT_TRUE(Near(Pixel(64, 118), 0x20 / 255.0f, 0x40 / 255.0f, 0x60 / 255.0f, 0));
}

TEST_F(RasterTest, IndexedDrawFromUserMemoryUnbindsTheStreams) {
    UseClipSpace();
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    // The light gizmo's corner order: (-h, h), (h, h), (h, -h), (-h, -h); indices 0, 2, 1, 0, 3, 2.
    Vertex corners[4] = {{-0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {0.5f, -0.5f, 0.5f}, {-0.5f, -0.5f, 0.5f}};
    // Cyan, so that the covered centre differs from the black clear colour in two channels. Both
    // triangles run counter-clockwise on screen and would vanish under D3DCULL_CCW.
    for (Vertex& v : corners) v.diffuse = 0xFF00FFFF;
    const WORD indices[6] = {0, 2, 1, 0, 3, 2};
    // This buffer only has to be bound: the draw takes its vertices from corners. Drawing from
    // user memory must leave stream 0 empty, which is why a null pointer is expected afterwards.
    IDirect3DVertexBuffer8* vb = nullptr;
    device_->CreateVertexBuffer(68, 0, kVertexFormat, D3DPOOL_DEFAULT, &vb);
    device_->SetStreamSource(0, vb, 68);
    ASSERT_EQ(
        device_->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, indices, D3DFMT_INDEX16, corners, sizeof(Vertex)),
        D3D_OK);
    EXPECT_TRUE(Near(Pixel(64, 64), 0, 1, 1, 0));
    EXPECT_TRUE(Near(Pixel(10, 10), 0, 0, 0, 0));
    IDirect3DVertexBuffer8* bound = nullptr;
    UINT stride = 1;
    device_->GetStreamSource(0, &bound, &stride);
    EXPECT_EQ(bound, nullptr);
    vb->Release();
}

TEST_F(RasterTest, PixelCentresSitOnIntegerScreenCoordinates) {
    // Pre-transformed vertices in pixels: a square from (0, 0) to (2, 2) covers exactly the
    // pixels (0..1, 0..1) under the device's top-left rule.
    struct Screen {
        // The member order has to match the vertex format set below: position with rhw first, then
        // the diffuse colour.
        float x, y, z, rhw;
        D3DCOLOR diffuse;
    };
    const Screen square[6] = {{0, 0, 0.5f, 1, 0xFFFFFFFF}, {2, 0, 0.5f, 1, 0xFFFFFFFF}, {2, 2, 0.5f, 1, 0xFFFFFFFF},
                              {0, 0, 0.5f, 1, 0xFFFFFFFF}, {2, 2, 0.5f, 1, 0xFFFFFFFF}, {0, 2, 0.5f, 1, 0xFFFFFFFF}};
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // Pre-transformed positions skip the transforms, which is why this test does not set up clip
    // space.
    device_->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, square, sizeof(Screen)), D3D_OK);
    struct Case {
        int x, y;
        // Pixel 2 has its centre exactly on the right or bottom edge of the square, and those
        // edges do not count as covered. Pixel 0 lies on the left and top edges, which do.
        bool lit;
    } cases[] = {{0, 0, true}, {1, 1, true}, {2, 1, false}, {1, 2, false}, {2, 2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(Pixel(c.x, c.y).r, c.lit ? 255 : 0);
    }
    // Puts back the format that draws with Vertex need.
    device_->SetVertexShader(kVertexFormat);
}

TEST_F(RasterTest, ClearOfDepthWithoutADepthSurfaceFailsAndClearsNothing) {
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0), D3D_OK);
    IDirect3DSurface8* bb = nullptr;
    device_->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &bb);
    // Keeps the same colour target but takes the depth surface away.
    ASSERT_EQ(device_->SetRenderTarget(bb, nullptr), D3D_OK);
    // The call asks for colour and depth together. It must be refused as a whole, so the green
    // from the first clear has to survive instead of turning red.
    EXPECT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFFF0000, 1.0f, 0), D3DERR_INVALIDCALL);
    EXPECT_TRUE(Near(Pixel(3, 3), 0, 1, 0, 0));
    bb->Release();
}

// The mode names the winding that is removed, not the one that is kept: D3DCULL_CCW leaves the
// clockwise triangle. Both triangles are drawn in each pass, with one pixel read inside each, so a
// swapped rule shows up as the wrong half being lit.
TEST_F(RasterTest, CullingFollowsTheDeviceWindingRules) {
    UseClipSpace();
    // Left half: clockwise on screen; right half: counter-clockwise.
    const Vertex cw[3] = {{-0.9f, 0.9f, 0.5f}, {-0.1f, -0.9f, 0.5f}, {-0.9f, -0.9f, 0.5f}};
    const Vertex ccw[3] = {{0.1f, 0.9f, 0.5f}, {0.1f, -0.9f, 0.5f}, {0.9f, -0.9f, 0.5f}};
    struct Case {
        DWORD cull;
        bool cwDrawn, ccwDrawn;
    } cases[] = {{D3DCULL_NONE, true, true}, {D3DCULL_CW, false, true}, {D3DCULL_CCW, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cull);
        device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        device_->SetRenderState(D3DRS_CULLMODE, c.cull);
        device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, cw, sizeof(Vertex));
        device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, ccw, sizeof(Vertex));
        if (c.cull == D3DCULL_CCW) Save("culling_ccw");
        EXPECT_EQ(Pixel(20, 100).r, c.cwDrawn ? 255 : 0);
        EXPECT_EQ(Pixel(108, 100).r, c.ccwDrawn ? 255 : 0);
    }
}

// The result is source * src + frame * dst per channel. For one_one, red is 0x30 + 0x40 = 0x70.
// For srcalpha, alpha 0x80 keeps 128/255 of the red source and 127/255 of the blue frame. For
// destcolor_zero, green is 128 * 128 / 255 = 64 and the frame itself adds nothing.
TEST_F(RasterTest, BlendFactorsCombineSourceAndFrame) {
    UseClipSpace();
    struct Case {
        const char* name;
        DWORD src, dst;
        D3DCOLOR frame, source;
        float r, g, b;
    } cases[] = {
        {"one_one", D3DBLEND_ONE, D3DBLEND_ONE, 0xFF402010, 0xFF303030, 0x70 / 255.0f, 0x50 / 255.0f, 0x40 / 255.0f},
        {"srcalpha", D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0xFF0000FF, 0x80FF0000, 128 / 255.0f, 0, 127 / 255.0f},
        {"destcolor_zero", D3DBLEND_DESTCOLOR, D3DBLEND_ZERO, 0xFF808080, 0xFFFF8000, 128 / 255.0f, 64 / 255.0f, 0},
    };
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device_->Clear(0, nullptr, D3DCLEAR_TARGET, c.frame, 1.0f, 0);
        device_->SetRenderState(D3DRS_SRCBLEND, c.src);
        device_->SetRenderState(D3DRS_DESTBLEND, c.dst);
        Draw(Quad(-1, -1, 1, 1, 0.5f, c.source));
        EXPECT_TRUE(Near(Pixel(64, 64), c.r, c.g, c.b, 1));
    }
}

TEST_F(RasterTest, DepthTestAndWritesFollowTheirStates) {
    UseClipSpace();
    device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    Draw(Quad(-1, -1, 1, 1, 0.3f, 0xFFFF0000));
    Draw(Quad(-1, -1, 0, 1, 0.6f, 0xFF00FF00));  // behind: hidden on the left
    EXPECT_TRUE(Near(Pixel(32, 64), 1, 0, 0, 0));
    // Had the blue quad at 0.1 been written to depth, the yellow one at 0.2 would fail its test
    // and the right half would stay blue.
    device_->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    Draw(Quad(-1, -1, 1, 1, 0.1f, 0xFF0000FF));  // in front, not written
    device_->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    Draw(Quad(0, -1, 1, 1, 0.2f, 0xFFFFFF00));  // passes against 0.3 left in depth
    EXPECT_TRUE(Near(Pixel(32, 64), 0, 0, 1, 0));
    EXPECT_TRUE(Near(Pixel(96, 64), 1, 1, 0, 0));
    // With the depth test off, even a quad at 0.9 covers everything drawn nearer.
    device_->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    Draw(Quad(-1, -1, 1, 1, 0.9f, 0xFFFFFFFF));
    EXPECT_TRUE(Near(Pixel(96, 64), 1, 1, 1, 0));
}

// Uses the stencil as an overlap counter that starts at 0 after the clear. Left: 3 increments and
// 1 decrement give 2. Right: 1 increment and 2 decrements go through 0 to 255, since INCR and DECR
// wrap while the saturating variants would stop at 0.
TEST_F(RasterTest, StencilIncrementAndDecrementCountOverlaps) {
    UseClipSpace();
    device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF000000, 1.0f, 0);
    // Count: the left half is covered three times, the right half once, then one decrement everywhere.
    device_->SetRenderState(D3DRS_STENCILENABLE, TRUE);
    device_->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    device_->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_INCR);
    // Counting must leave no colour behind. Depth writes go off as well and stay off, so depth
    // keeps the cleared 1.0 and the quads at 0.5 go on passing.
    device_->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
    device_->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    for (int i = 0; i < 3; ++i) Draw(Quad(-1, -1, 0, 1, 0.5f));
    Draw(Quad(0, -1, 1, 1, 0.5f));
    device_->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_DECR);
    Draw(Quad(-1, -1, 1, 1, 0.5f));
    Draw(Quad(0, -1, 1, 1, 0.5f));  // right: 1 - 1 - 1 wraps to 255
    device_->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
    // KEEP stops the checks below from changing the counts, so the cases can run one after another
    // on the same stencil values.
    device_->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    device_->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
    struct Case {
        DWORD ref;
        bool left, right;
    } cases[] = {{2, true, false}, {255, false, true}, {0, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ref);
        // Paints the frame black with the stencil test off, so white from the previous case cannot
        // be mistaken for a pass in this one.
        device_->SetRenderState(D3DRS_STENCILENABLE, FALSE);
        Draw(Quad(-1, -1, 1, 1, 0.5f, 0xFF000000));
        device_->SetRenderState(D3DRS_STENCILENABLE, TRUE);
        device_->SetRenderState(D3DRS_STENCILREF, c.ref);
        Draw(Quad(-1, -1, 1, 1, 0.5f, 0xFFFFFFFF));
        EXPECT_EQ(Pixel(32, 64).g, c.left ? 255 : 0);
        EXPECT_EQ(Pixel(96, 64).g, c.right ? 255 : 0);
    }
}

// The clear runs before the mask is set, so it fills all channels. The white quad then replaces
// only red and blue, and green must still be the 0x20 of the clear.
TEST_F(RasterTest, ColorWriteMaskKeepsMaskedChannels) {
    UseClipSpace();
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030, 1.0f, 0);
    device_->SetRenderState(D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_BLUE);
    Draw(Quad(-1, -1, 1, 1, 0.5f, 0xFFFFFFFF));
    EXPECT_TRUE(Near(Pixel(64, 64), 1, 0x20 / 255.0f, 1, 0));
}

TEST_F(RasterTest, RenderToTextureAndBack) {
    UseClipSpace();
    IDirect3DTexture8* target = nullptr;
    ASSERT_EQ(device_->CreateTexture(64, 64, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target),
              D3D_OK);
    IDirect3DSurface8* level = nullptr;
    ASSERT_EQ(target->GetSurfaceLevel(0, &level), D3D_OK);
    IDirect3DSurface8* backBuffer = nullptr;
    IDirect3DSurface8* depth = nullptr;
    // Both surfaces are fetched before the switch, as they are needed to restore the target later.
    // The getters add a reference, released at the end.
    device_->GetRenderTarget(&backBuffer);
    device_->GetDepthStencilSurface(&depth);

    ASSERT_EQ(device_->SetRenderTarget(level, nullptr), D3D_OK);
    D3DVIEWPORT8 vp{};
    // Changing the render target must also reset the viewport to the size of the new target.
    device_->GetViewport(&vp);
    EXPECT_EQ(vp.Width, 64u);
    // The timeline clears depth right after switching; that fails without a depth surface.
    EXPECT_EQ(device_->Clear(0, nullptr, D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0);
    Draw(Quad(-1, 0, 0, 1, 0.5f, 0xFF00FF00));  // top-left quarter green

    ASSERT_EQ(device_->SetRenderTarget(backBuffer, depth), D3D_OK);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    device_->SetTexture(0, target);
    // Shows the texture alone, so the vertex colour has no influence on the pixels checked below.
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    Draw(Quad(-1, -1, 1, 1, 0.5f));
    Save("render_to_texture");
    EXPECT_TRUE(Near(Pixel(20, 20), 0, 1, 0, 0));
    EXPECT_TRUE(Near(Pixel(100, 20), 1, 0, 0, 0));
    EXPECT_TRUE(Near(Pixel(20, 100), 1, 0, 0, 0));

    // Locking the level reads what was rendered, top row first.
    D3DLOCKED_RECT lr{};
    ASSERT_EQ(target->LockRect(0, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    // Steps by the byte pitch per row and 4 bytes per texel. The alpha byte is masked off, so only
    // the colour is compared.
    const auto texel = [&](int x, int y) {
        return *reinterpret_cast<const DWORD*>(static_cast<const std::uint8_t*>(lr.pBits) + y * lr.Pitch + x * 4) &
               0x00FFFFFFu;
    };
    EXPECT_EQ(texel(0, 0), 0x0000FF00u);
    EXPECT_EQ(texel(10, 10), 0x0000FF00u);
    EXPECT_EQ(texel(50, 10), 0x00FF0000u);
    EXPECT_EQ(texel(10, 50), 0x00FF0000u);
    target->UnlockRect(0);

    // The texture is taken off the stage before its references are released.
    device_->SetTexture(0, nullptr);
    level->Release();
    target->Release();
    backBuffer->Release();
    depth->Release();
}

TEST_F(RasterTest, RedundantStatesAreFilteredAndCounted) {
    UseClipSpace();
    // This draw comes before the first snapshot, so a program needed for the fixture's own states
    // is already counted in before.
    Draw(Quad(-1, -1, 1, 1, 0.5f));
    D3D8GlStats before{};
    ASSERT_TRUE(D3D8GlGetStats(device_, &before));
    for (int i = 0; i < 10; ++i) {
        device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
        Draw(Quad(-1, -1, 1, 1, 0.5f));
    }
    D3D8GlStats after{};
    D3D8GlGetStats(device_, &after);
    EXPECT_EQ(after.draws - before.draws, 10u);
    // Each pass sets 2 states. Only the first pass can change them, so the other 9 give at least 2
    // * 9 = 18 unchanged calls; there may be more if a state already had its value.
    EXPECT_GE(after.stateCallsUnchanged - before.stateCallsUnchanged, 18u);
    EXPECT_EQ(after.programs, before.programs) << "the same state needs no new program";
    EXPECT_GT(after.glStateSkipped, before.glStateSkipped);
}

}  // namespace
}  // namespace gltest

namespace gltest {
namespace {

// The same conventions on the path for drivers without clip control (y flipped and z rewritten
// in the shader, front face turned), forced through the device's switch for it.
class NoClipControlTest : public GlDeviceTest {
protected:
    // The variable has to be set while the base set-up creates the device. It is removed straight
    // after, so devices created by later tests in the same process do not pick it up.
    void SetUp() override {
        setenv("LUMARE_GL_NO_CLIP_CONTROL", "1", 1);
        GlDeviceTest::SetUp();
        unsetenv("LUMARE_GL_NO_CLIP_CONTROL");
    }
};

TEST_F(NoClipControlTest, OrientationCullingDepthAndRenderToTextureHold) {
    UseClipSpace();
    device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    Draw(Quad(-1, 0, 1, 1, 0.5f, 0xFFFF0000));  // upper half of clip space: the first rows
    EXPECT_TRUE(Near(Pixel(64, 10), 1, 0, 0, 0));
    EXPECT_TRUE(Near(Pixel(64, 118), 0, 0, 0, 0));
    EXPECT_TRUE(Near(Pixel(0, 0), 1, 0, 0, 0)) << "the top-left pixel is covered";

    // Depth 0..1 maps as with clip control: 0.3 in front of 0.6, and z = 0 and z = 1 are kept.
    Draw(Quad(-1, -1, 1, 1, 0.3f, 0xFF00FF00));
    // Drawn last but farther away, so it must stay hidden behind the green quad.
    Draw(Quad(-1, -1, 1, 1, 0.6f, 0xFF0000FF));
    EXPECT_TRUE(Near(Pixel(64, 64), 0, 1, 0, 0));
    device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    Draw(Quad(-1, -1, 0, 1, 0.0f, 0xFFFFFFFF));
    // A quad exactly at 1.0 must not be clipped away, and it shows only if the depth compare
    // accepts a value equal to the cleared 1.0.
    Draw(Quad(0, -1, 1, 1, 1.0f, 0xFFFFFFFF));
    EXPECT_EQ(Pixel(32, 64).r, 255);
    EXPECT_EQ(Pixel(96, 64).r, 255);

    // Clockwise on screen is still the front.
    const Vertex cw[3] = {{-0.9f, 0.9f, 0.5f}, {-0.1f, -0.9f, 0.5f}, {-0.9f, -0.9f, 0.5f}};
    device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    // D3DCULL_CCW has to keep this triangle and D3DCULL_CW has to drop it. Checking both catches a
    // front face that was not turned together with the flipped y.
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, cw, sizeof(Vertex));
    EXPECT_EQ(Pixel(20, 100).r, 255);
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, cw, sizeof(Vertex));
    EXPECT_EQ(Pixel(20, 100).r, 0);
    // Turns culling off, so the quads and the sprite below do not depend on their winding.
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);

    // A texture rendered on this path reads back top row first and maps the same way.
    IDirect3DTexture8* target = nullptr;
    ASSERT_EQ(device_->CreateTexture(64, 64, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target),
              D3D_OK);
    IDirect3DSurface8* level = nullptr;
    IDirect3DSurface8* backBuffer = nullptr;
    IDirect3DSurface8* depth = nullptr;
    target->GetSurfaceLevel(0, &level);
    device_->GetRenderTarget(&backBuffer);
    device_->GetDepthStencilSurface(&depth);
    device_->SetRenderTarget(level, nullptr);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0);
    Draw(Quad(-1, 0, 0, 1, 0.5f, 0xFF00FF00));
    device_->SetRenderTarget(backBuffer, depth);
    device_->SetTexture(0, target);
    // COLORARG1 is not set here; its default on stage 0 is already the texture.
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    Draw(Quad(-1, -1, 1, 1, 0.5f));
    EXPECT_TRUE(Near(Pixel(20, 20), 0, 1, 0, 0));
    EXPECT_TRUE(Near(Pixel(100, 100), 1, 0, 0, 0));
    D3DLOCKED_RECT lr{};
    ASSERT_EQ(target->LockRect(0, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    // The first texel in memory is the top-left one, inside the green quarter. Red here would mean
    // the image is stored upside down.
    EXPECT_EQ(static_cast<const DWORD*>(lr.pBits)[0] & 0x00FFFFFFu, 0x0000FF00u);
    target->UnlockRect(0);

    // Sprite corners keep u left to right and v top to bottom.
    IDirect3DTexture8* quads = MakeTexture(2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF});
    device_->SetTexture(0, quads);
    device_->SetRenderState(D3DRS_POINTSPRITEENABLE, TRUE);
    // The render state takes a DWORD, so the float size is passed as its bit pattern.
    device_->SetRenderState(D3DRS_POINTSIZE, FloatBits(64.0f));
    device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    Vertex point{0.0f, 0.0f, 0.5f};
    // The sprite is 64 pixels wide around (64, 64) and so spans 32 to 96. Pixel (48, 48) falls in
    // the top-left quarter, the red first texel, and (80, 80) in the bottom-right quarter, the
    // white last one. A flipped v would show blue and green instead.
    device_->DrawPrimitiveUP(D3DPT_POINTLIST, 1, &point, sizeof point);
    EXPECT_TRUE(Near(Pixel(48, 48), 1, 0, 0, 0));
    EXPECT_TRUE(Near(Pixel(80, 80), 1, 1, 1, 0));

    device_->SetTexture(0, nullptr);
    quads->Release();
    level->Release();
    target->Release();
    backBuffer->Release();
    depth->Release();
}

}  // namespace
}  // namespace gltest

// Textures and buffers as the engine uses them: system-memory staging uploaded to the default
// pool, levels rebuilt by locking, dynamic buffers, multisampled back buffers, and programs built
// ahead of the frames that need them.
#include "GlTestDevice.h"

#include "platform/d3d8/d3d8devices.h"
#include "platform/d3d8/d3d8extras.h"

#include <cstring>

namespace gltest {
namespace {

using ResourceTest = GlDeviceTest;

// Overwrites one whole level with a single colour, taking the height and width from the level's
// own description so that it works down to 1x1. It writes a DWORD for each pixel, so the texture
// must have a 32-bit format. A failed assertion here returns from Fill alone, and the calling test
// carries on.
void Fill(IDirect3DTexture8* t, UINT level, D3DCOLOR c) {
    D3DLOCKED_RECT lr{};
    ASSERT_EQ(t->LockRect(level, &lr, nullptr, 0), D3D_OK);
    D3DSURFACE_DESC desc{};
    t->GetLevelDesc(level, &desc);
    for (UINT y = 0; y < desc.Height; ++y) {
        // Pitch is in bytes and a row may be longer than its pixels, so the row offset is y *
        // Pitch / 4 in DWORDs: with a pitch of 8, pixel (1, 1) of a 2x2 level is entry 3.
        for (UINT x = 0; x < desc.Width; ++x) static_cast<DWORD*>(lr.pBits)[y * lr.Pitch / 4 + x] = c;
    }
    ASSERT_EQ(t->UnlockRect(level), D3D_OK);
}

TEST_F(ResourceTest, UpdateTextureMatchesLevelsFromTheSmallestEndAndLockedLevelsRedraw) {
    UseClipSpace();
    IDirect3DTexture8* staging = nullptr;
    ASSERT_EQ(device_->CreateTexture(8, 8, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &staging), D3D_OK);
    // Asking for 0 levels gives the full chain: 8x8, 4x4, 2x2 and 1x1.
    ASSERT_EQ(staging->GetLevelCount(), 4u);
    const D3DCOLOR colors[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00};
    // A colour of its own for each level lets the pixel drawn later tell which level was copied:
    // level 2, the 2x2 one, is blue.
    for (UINT i = 0; i < 4; ++i) Fill(staging, i, colors[i]);
    // A system-memory texture cannot be drawn with.
    EXPECT_EQ(device_->SetTexture(0, staging), D3DERR_INVALIDCALL);

    IDirect3DTexture8* small = nullptr;
    // Two levels, 2x2 and 1x1, pair with staging levels 2 and 3. Pairing from the largest end
    // instead would match 2x2 with 8x8.
    ASSERT_EQ(device_->CreateTexture(2, 2, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &small), D3D_OK);
    ASSERT_EQ(device_->UpdateTexture(staging, small), D3D_OK);
    IDirect3DTexture8* larger = nullptr;
    // The full chain from 16x16 has 5 levels and staging has 4, so the largest has no source.
    ASSERT_EQ(device_->CreateTexture(16, 16, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &larger), D3D_OK);
    EXPECT_EQ(device_->UpdateTexture(staging, larger), D3DERR_INVALIDCALL) << "more levels than the source";

    device_->SetTexture(0, small);
    // Selecting the first argument alone keeps the quad's vertex colour out of the result, so the
    // pixel shows the texel itself.
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    Draw(Quad(-1, -1, 1, 1, 0.5f));
    EXPECT_TRUE(Near(Pixel(64, 64), 0, 0, 1, 0)) << "level 0 of the 2x2 texture is the source's 2x2 level";

    // Rebuilding a level by locking it (as the mip filter does) shows at the next draw.
    Fill(small, 0, 0xFF808080);
    // The texture stays bound and no SetTexture comes between, so the draw itself has to pick up
    // the level changed by the lock.
    Draw(Quad(-1, -1, 1, 1, 0.5f));
    EXPECT_TRUE(Near(Pixel(64, 64), 128 / 255.0f, 128 / 255.0f, 128 / 255.0f, 0));

    // The device holds a reference to a bound texture, so the stage is emptied before the test
    // gives up its own.
    device_->SetTexture(0, nullptr);
    small->Release();
    larger->Release();
    staging->Release();
}

TEST_F(ResourceTest, DynamicVertexBufferRefilledEveryDraw) {
    UseClipSpace();
    IDirect3DVertexBuffer8* vb = nullptr;
    // Room for exactly the six vertices of a quad's two triangles. The copy below takes its length
    // from the quad, so a quad with more vertices would run past the locked memory.
    ASSERT_EQ(device_->CreateVertexBuffer(6 * sizeof(Vertex), D3DUSAGE_DYNAMIC, kVertexFormat, D3DPOOL_DEFAULT, &vb),
              D3D_OK);
    D3DVERTEXBUFFER_DESC desc{};
    vb->GetDesc(&desc);
    EXPECT_EQ(desc.Size, 6 * sizeof(Vertex));
    EXPECT_EQ(desc.Usage, D3DUSAGE_DYNAMIC);
    // One buffer serves all three colours, so a draw that used the contents of an earlier round
    // would show the wrong one.
    for (const D3DCOLOR c : {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu}) {
        SCOPED_TRACE(c);
        BYTE* p = nullptr;
        // Offset 0 and size 0 lock the whole buffer.
        ASSERT_EQ(vb->Lock(0, 0, &p, D3DLOCK_DISCARD | D3DLOCK_NOOVERWRITE), D3D_OK);
        const std::vector<Vertex> quad = Quad(-1, -1, 1, 1, 0.5f, c);
        std::memcpy(p, quad.data(), quad.size() * sizeof(Vertex));
        ASSERT_EQ(vb->Unlock(), D3D_OK);
        device_->SetStreamSource(0, vb, sizeof(Vertex));
        ASSERT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), D3D_OK);
        EXPECT_TRUE(
            Near(Pixel(64, 64), ((c >> 16) & 0xFF) / 255.0f, ((c >> 8) & 0xFF) / 255.0f, (c & 0xFF) / 255.0f, 0));
    }
    // Two triangles starting at vertex 1 need vertices 1 to 6, and the buffer ends at 5. The
    // stream must still be bound here, or the call could fail for another reason.
    EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, 1, 2), D3DERR_INVALIDCALL) << "past the buffer's end";
    device_->SetStreamSource(0, nullptr, 0);
    vb->Release();
}

TEST_F(ResourceTest, ImpossibleSizesAreRefusedNotAllocated) {
    IDirect3DVertexBuffer8* vb = nullptr;
    // The size is 256 bytes short of 4 GiB, so adding 256 or more to it in 32 bits would wrap
    // round to a small number that could be allocated.
    EXPECT_EQ(device_->CreateVertexBuffer(0xFFFFFF00u, 0, kVertexFormat, D3DPOOL_DEFAULT, &vb),
              D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(vb, nullptr);
    IDirect3DIndexBuffer8* ib = nullptr;
    EXPECT_EQ(device_->CreateIndexBuffer(0xFFFFFF00u, 0, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &ib),
              D3DERR_OUTOFVIDEOMEMORY);
    IDirect3DTexture8* t = nullptr;
    // One level of this size is 1048576 * 4 * 4 bytes, or 16 MiB, which is modest: the width is
    // what makes it impossible, hence a different error from the buffers'.
    EXPECT_EQ(device_->CreateTexture(1u << 20, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3DERR_INVALIDCALL);
    EXPECT_EQ(t, nullptr);
}

TEST_F(ResourceTest, WarmUpBuildsProgramsWithoutDrawing) {
    UseClipSpace();
    // A black target gives the red channel a known 0, so the white quad would show if warm-up let
    // it through.
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    device_->SetRenderState(D3DRS_SPECULARENABLE, TRUE);  // a combination not drawn before
    D3D8GlStats before{};
    ASSERT_TRUE(D3D8GlGetStats(device_, &before));
    ASSERT_TRUE(D3D8GlSetWarmUp(device_, true));
    Draw(Quad(-1, -1, 1, 1, 0.5f, 0xFFFFFFFF));
    ASSERT_TRUE(D3D8GlSetWarmUp(device_, false));
    D3D8GlStats warmed{};
    D3D8GlGetStats(device_, &warmed);
    // Exactly one more: the count would stay the same had this state been drawn earlier, which is
    // why the specular switch is set before the first reading.
    EXPECT_EQ(warmed.programCompiles, before.programCompiles + 1);
    EXPECT_EQ(Pixel(64, 64).r, 0) << "warm-up draws nothing";
    // The same quad under the same state, now with warm-up off, must reach the target without
    // another compile.
    Draw(Quad(-1, -1, 1, 1, 0.5f, 0xFFFFFFFF));
    D3D8GlStats after{};
    D3D8GlGetStats(device_, &after);
    EXPECT_EQ(after.programCompiles, warmed.programCompiles) << "the draw found its program ready";
    EXPECT_EQ(Pixel(64, 64).r, 255);
}

// On a desktop context a lit draw's vertex stage is a program of its own: draws whose keys differ
// only in what the pixels do, or in switches the vertex stage reads from its block, compile it
// once.
TEST_F(ResourceTest, LitDrawsThatDifferOnlyInTheirPixelsShareOneVertexStage) {
    D3DADAPTER_IDENTIFIER8 id{};
    d3d_->GetAdapterIdentifier(0, 0, &id);
    // The test's claim depends on vertex stages being compiled apart from the pixel stage, so it
    // runs on the desktop driver alone.
    if (std::strcmp(id.Driver, "lumare-gl") != 0) GTEST_SKIP() << "OpenGL ES links each program whole";
    UseClipSpace();
    device_->SetRenderState(D3DRS_LIGHTING, TRUE);
    D3DLIGHT8 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Direction = {0.0f, 0.0f, 1.0f};
    device_->SetLight(0, &light);
    device_->LightEnable(0, TRUE);
    D3DMATERIAL8 glow{};
    // White emission saturates the colour whatever the light adds, so the final pixel is 255 in
    // each variant. Alpha is 1 from the material as well as from the quad's colour, so the alpha
    // test passes too.
    glow.Emissive = {1.0f, 1.0f, 1.0f, 1.0f};
    glow.Diffuse.a = 1.0f;
    device_->SetMaterial(&glow);
    device_->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
    // This draw builds the shared vertex stage, so it has to come before the counters are first
    // read.
    Draw(Quad(-1, -1, 1, 1, 0.5f, 0xFFFFFFFF));
    D3D8GlStats before{};
    ASSERT_TRUE(D3D8GlGetStats(device_, &before));
    device_->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    device_->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    Draw(Quad(-1, -1, 1, 1, 0.5f, 0xFFFFFFFF));
    // The alpha test stays on, so the three draws are specular alone, specular with alpha test,
    // and alpha test alone: two new programs after the first reading.
    device_->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
    Draw(Quad(-1, -1, 1, 1, 0.5f, 0xFFFFFFFF));
    device_->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    D3D8GlStats after{};
    D3D8GlGetStats(device_, &after);
    EXPECT_EQ(after.programCompiles, before.programCompiles + 2);
    EXPECT_EQ(after.vertexStages, before.vertexStages) << "both found the first draw's vertex stage";
    EXPECT_EQ(Pixel(64, 64).r, 255);
    device_->LightEnable(0, FALSE);
    device_->SetRenderState(D3DRS_LIGHTING, FALSE);
}

// Draws three different set-ups: lit and textured, blended without texture, and sprites.
void DrawSetups(IDirect3DDevice8* device, IDirect3DTexture8* texture) {
    // The first draw relies on lighting being on at entry, as it is on a new device, and the last
    // line turns it on again, so the function can be repeated. Light 0 stays enabled afterwards.
    // The alpha of 0x80 gives the blended draws a half-transparent colour.
    const std::vector<Vertex> quad = Quad(-1, -1, 1, 1, 0.5f, 0x80FFFFFF);
    D3DLIGHT8 light{};
    light.Type = D3DLIGHT_POINT;
    light.Diffuse = {1, 1, 1, 1};
    light.Range = 100.0f;
    // With the other two factors at zero the attenuation is 1 / 1 at any distance within range;
    // leaving this one at zero too would divide by zero.
    light.Attenuation0 = 1.0f;
    device->SetLight(0, &light);
    device->LightEnable(0, TRUE);
    device->SetTexture(0, texture);
    device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad.data(), sizeof(Vertex));
    device->SetTexture(0, nullptr);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad.data(), sizeof(Vertex));
    // Blending is still on here, so the sprite, taken from the quad's first vertex, is a third
    // combination and not the second one again.
    device->SetRenderState(D3DRS_POINTSPRITEENABLE, TRUE);
    device->DrawPrimitiveUP(D3DPT_POINTLIST, 1, quad.data(), sizeof(Vertex));
    device->SetRenderState(D3DRS_POINTSPRITEENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
}

TEST_F(ResourceTest, RecordedStatesPrepareAnotherDeviceWithoutTouchingItsState) {
    const D3DMATRIX id = Identity();
    device_->SetTransform(D3DTS_PROJECTION, &id);
    IDirect3DTexture8* texture = MakeTexture(1, 1, {0xFFFFFFFF});
    DrawSetups(device_, texture);
    // Taken after the draws, because the list describes what this device has drawn with so far.
    const std::vector<std::uint32_t> states = D3D8GlRecordedStates(device_);
    ASSERT_FALSE(states.empty());
    D3D8GlStats first{};
    D3D8GlGetStats(device_, &first);

    // A second device, as a later run of the program would have.
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = pp.BackBufferHeight = kSize;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.Windowed = TRUE;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    IDirect3DDevice8* other = nullptr;
    ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &other), D3D_OK);
    // The vertex format and projection match those of the first device, so that the same draws
    // lead to the same programs.
    other->SetVertexShader(kVertexFormat);
    other->SetTransform(D3DTS_PROJECTION, &id);
    std::vector<std::uint32_t> broken = states;
    // One flipped bit in a copy must get the whole list refused. The compile count is read after
    // both calls, so programs built from the broken list in addition would show there as well.
    broken[0] ^= 1u;
    EXPECT_FALSE(D3D8GlPrepareStates(other, broken.data(), broken.size()));
    ASSERT_TRUE(D3D8GlPrepareStates(other, states.data(), states.size()));
    D3D8GlStats prepared{};
    D3D8GlGetStats(other, &prepared);
    EXPECT_EQ(prepared.programCompiles, first.programCompiles);
    EXPECT_EQ(prepared.draws, 0u) << "nothing was drawn";
    // Starts as 1 so that a call which wrote nothing could not pass for FALSE.
    DWORD blend = 1;
    other->GetRenderState(D3DRS_ALPHABLENDENABLE, &blend);
    EXPECT_EQ(blend, DWORD(FALSE)) << "the device's own state is back";

    IDirect3DTexture8* otherTexture = nullptr;
    // The texels are never filled in: this device's draws are judged by the compile count, not by
    // their pixels.
    other->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &otherTexture);
    DrawSetups(other, otherTexture);
    D3D8GlStats after{};
    D3D8GlGetStats(other, &after);
    EXPECT_EQ(after.programCompiles, prepared.programCompiles) << "every program was ready";
    // The texture is unbound and released before the device, whose count must then reach 0; a
    // reference left behind would show here.
    other->SetTexture(0, nullptr);
    otherTexture->Release();
    EXPECT_EQ(other->Release(), 0u);
    device_->SetTexture(0, nullptr);
    texture->Release();
}

// Builds a device of its own because the sample count is fixed when the device is created.
TEST(GlDeviceCreation, MultisampledBackBufferResolvesEdges) {
    IDirect3D8* d3d = Direct3DCreate8ByName(TestDeviceName(), D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    EXPECT_EQ(d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, TRUE, D3DMULTISAMPLE_NONE), D3D_OK);
    EXPECT_EQ(d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, TRUE, D3DMULTISAMPLE_3_SAMPLES),
              D3DERR_NOTAVAILABLE);
    if (d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, TRUE, D3DMULTISAMPLE_4_SAMPLES) != D3D_OK) {
        // The skip below returns from the test, so the interface has to be released first.
        d3d->Release();
        GTEST_SKIP() << "no 4x multisampling here";
    }
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = pp.BackBufferHeight = 64;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.MultiSampleType = D3DMULTISAMPLE_4_SAMPLES;
    // Direct3D 8 accepts multisampling with this swap effect alone.
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.Windowed = TRUE;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    IDirect3DDevice8* device = nullptr;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device), D3D_OK);
    const D3DMATRIX id = Identity();
    device->SetTransform(D3DTS_PROJECTION, &id);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetVertexShader(kVertexFormat);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    // The long edge runs from the top right corner to the bottom left, through all 64 rows, so
    // about one pixel in each row is partly covered.
    const Vertex tri[3] = {{-1, 1, 0.5f}, {1, 1, 0.5f}, {-1, -1, 0.5f}};  // the diagonal crosses pixel centres' rows
    device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(Vertex));
    IDirect3DSurface8* bb = nullptr;
    device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &bb);
    D3DLOCKED_RECT lr{};
    ASSERT_EQ(bb->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    int partial = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const DWORD r = (static_cast<const DWORD*>(lr.pBits)[y * lr.Pitch / 4 + x] >> 16) & 0xFF;
            // Counts values that are neither background nor full colour: a pixel with 2 of its 4
            // samples covered by full red averages about 128. An edge without smoothing would give
            // none, and the 30 asked for below is under half of the 64 rows.
            partial += (r > 10 && r < 245) ? 1 : 0;
        }
    }
    bb->UnlockRect();
    bb->Release();
    EXPECT_GT(partial, 30) << "the diagonal edge is smoothed";
    EXPECT_EQ(device->Release(), 0u);
    d3d->Release();
}

}  // namespace
}  // namespace gltest

// The texture-stage cascade with the combinations the engine sets up, texture-coordinate
// transforms and generation, filtering, and point sprites.
#include "GlTestDevice.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace gltest {
namespace {

// The shift selects the byte: 24 alpha, 16 red, 8 green, 0 blue. 0x80 becomes 128 / 255 = 0.502,
// not exactly one half.
float Channel(D3DCOLOR c, int shift) { return static_cast<float>((c >> shift) & 0xFF) / 255.0f; }

// Channels as 0..1 floats, so expected results can be written as stage arithmetic. Sums may pass 1
// and are clamped only when compared.
struct Color {
    float r, g, b, a;
};
Color Of(D3DCOLOR c) { return {Channel(c, 16), Channel(c, 8), Channel(c, 0), Channel(c, 24)}; }

// Adds stage setup to the device fixture. Each test gets a fresh fixture and so a fresh device,
// which means state set by one test doesn't reach the next; cases looping inside one test do share
// state.
class StageTest : public GlDeviceTest {
protected:
    void SetUp() override {
        GlDeviceTest::SetUp();
        // The base SetUp may have skipped without creating a device, and its skip does not return
        // from this override.
        if (!device_) return;
        UseClipSpace();
        for (DWORD s = 0; s < 8; ++s) {
            // Point sampling returns a texel's colour unblended, which is what lets tests compare
            // with little or no tolerance.
            device_->SetTextureStageState(s, D3DTSS_MINFILTER, D3DTEXF_POINT);
            device_->SetTextureStageState(s, D3DTSS_MAGFILTER, D3DTEXF_POINT);
        }
    }
    // Arguments go colour first, then alpha, each as operation, argument 1, argument 2. Textures
    // are bound separately.
    void Stage(DWORD s, DWORD cop, DWORD c1, DWORD c2, DWORD aop, DWORD a1, DWORD a2) {
        device_->SetTextureStageState(s, D3DTSS_COLOROP, cop);
        device_->SetTextureStageState(s, D3DTSS_COLORARG1, c1);
        device_->SetTextureStageState(s, D3DTSS_COLORARG2, c2);
        device_->SetTextureStageState(s, D3DTSS_ALPHAOP, aop);
        device_->SetTextureStageState(s, D3DTSS_ALPHAARG1, a1);
        device_->SetTextureStageState(s, D3DTSS_ALPHAARG2, a2);
    }
    // Puts the stages back to the Direct3D 8 defaults: stage 0 modulates texture with current and
    // takes alpha from the texture, later stages are off, and each reads its own uv set. Filters,
    // addressing modes and texture matrices are left alone.
    void ResetStages() {
        for (DWORD s = 0; s < 8; ++s) {
            device_->SetTexture(s, nullptr);
            Stage(s, s == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_CURRENT,
                  s == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_CURRENT);
            device_->SetTextureStageState(s, D3DTSS_TEXCOORDINDEX, s);
            device_->SetTextureStageState(s, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
        }
    }
    IDirect3DTexture8* Solid(D3DCOLOR c) { return MakeTexture(4, 4, std::vector<D3DCOLOR>(16, c)); }
};

// Each case configures the cascade and states the colour it should produce by the same arithmetic
// in floats. Near ignores alpha, so alpha is made visible by blending over black, which scales the
// colour by it. For texture_map, red is 0.502 x 1.0, times texel alpha 0.502, giving 0.252, or 64.
TEST_F(StageTest, TheEngineStageCombinations) {
    // These are ARGB, so diffuse has alpha 0xC0 and red 0x80. Red, green and blue differ in both
    // diffuse and texel, so mixed-up channels show.
    const D3DCOLOR diffuse = 0xC0804020, texel = 0x80FF8040, texel2 = 0xFF202020, factor = 0x7F7F7F7F;
    IDirect3DTexture8* map = Solid(texel);
    IDirect3DTexture8* map2 = Solid(texel2);
    const Color d = Of(diffuse), t = Of(texel), t2 = Of(texel2), f = Of(factor);
    struct Case {
        const char* name;
        std::function<void()> setup;
        Color want;  // colour before blending; the test blends it over black by its alpha
    } cases[] = {
        {"untextured_opaque",
         [&] {
             // CURRENT in stage 0 means the diffuse colour, as no earlier stage has run, so the
             // alpha expected is 0xC0.
             Stage(0, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_TEXTURE, D3DTOP_SELECTARG1, D3DTA_CURRENT, D3DTA_TEXTURE);
         },
         {d.r, d.g, d.b, d.a}},
        {"untextured_tfactor_alpha",
         [&] {
             Stage(0, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_TEXTURE, D3DTOP_SELECTARG1, D3DTA_TFACTOR, D3DTA_DIFFUSE);
         },
         {d.r, d.g, d.b, f.a}},
        {"texture_map",
         [&] {
             device_->SetTexture(0, map);
             // SELECTARG2 takes the second argument, here the texture, so alpha comes from the
             // texel while the colour is modulated.
             Stage(0, D3DTOP_MODULATE, D3DTA_CURRENT, D3DTA_TEXTURE, D3DTOP_SELECTARG2, D3DTA_CURRENT, D3DTA_TEXTURE);
         },
         {d.r * t.r, d.g * t.g, d.b * t.b, t.a}},
        {"texture_map_tfactor_alpha",
         [&] {
             device_->SetTexture(0, map);
             Stage(0, D3DTOP_MODULATE, D3DTA_CURRENT, D3DTA_TEXTURE, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_TFACTOR);
         },
         {d.r * t.r, d.g * t.g, d.b * t.b, t.a * f.a}},
        {"texture_map2_added",
         [&] {
             device_->SetTexture(0, map);
             device_->SetTexture(1, map2);
             Stage(0, D3DTOP_MODULATE, D3DTA_CURRENT, D3DTA_TEXTURE, D3DTOP_SELECTARG2, D3DTA_CURRENT, D3DTA_TEXTURE);
             // Stage 1 adds the second map to stage 0's result and passes its alpha on. Red is
             // 0.502 + 0.125 = 0.627, and after blending by 0.502 it is 80.
             Stage(1, D3DTOP_ADD, D3DTA_CURRENT, D3DTA_TEXTURE, D3DTOP_SELECTARG1, D3DTA_CURRENT, D3DTA_TEXTURE);
         },
         {d.r * t.r + t2.r, d.g * t.g + t2.g, d.b * t.b + t2.b, t.a}},
        {"self_illumination_pass",
         [&] {
             device_->SetTexture(0, map);
             // The colour is the texel alone, yet alpha stays the diffuse one: red 1.0 x 0.753
             // gives 192.
             Stage(0, D3DTOP_SELECTARG2, D3DTA_CURRENT, D3DTA_TEXTURE, D3DTOP_SELECTARG1, D3DTA_CURRENT, D3DTA_TEXTURE);
         },
         {t.r, t.g, t.b, d.a}},
        {"default_stage_without_texture", [] {}, {d.r, d.g, d.b, d.a}},
        {"particle",
         [&] {
             device_->SetTexture(0, map);
             Stage(0, D3DTOP_MODULATE, D3DTA_CURRENT, D3DTA_TEXTURE, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT);
         },
         {d.r * t.r, d.g * t.g, d.b * t.b, t.a}},
        {"scroller",
         [&] {
             device_->SetTexture(0, map);
             device_->SetTexture(1, map2);
             Stage(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT);
             // Only the alpha half of stage 1 is disabled, so stage 0's texel alpha must survive
             // while the colour is still multiplied by the second map.
             Stage(1, D3DTOP_MODULATE, D3DTA_CURRENT, D3DTA_TEXTURE, D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_CURRENT);
         },
         {d.r * t.r * t2.r, d.g * t.g * t2.g, d.b * t.b * t2.b, t.a}},
        {"alpha_of_a_stage_without_texture_is_zero",
         [&] {
             // The colour operation does not read the unbound texture but the alpha one does, and
             // zero is expected, so the quad blends to black. In default_stage_without_texture the
             // colour operation reads it too, and there the diffuse alpha is expected.
             Stage(0, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_TEXTURE, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE);
         },
         {d.r, d.g, d.b, 0.0f}},
        {"disabled_stage_0_shows_diffuse",
         [&] {
             device_->SetTexture(0, map);
             // Disabling stage 0 ends the cascade at once; the bound map must have no effect.
             Stage(0, D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_CURRENT);
         },
         {d.r, d.g, d.b, d.a}},
        {"complement_and_alpha_replicate",
         [&] {
             device_->SetTexture(0, map);
             // COMPLEMENT uses 1 - texel and ALPHAREPLICATE spreads diffuse alpha over red, green
             // and blue. Green is (1 - 0.502) x 0.753 = 0.375, then blended by 0.753 to 0.282, or
             // 72.
             Stage(0, D3DTOP_MODULATE, D3DTA_TEXTURE | D3DTA_COMPLEMENT, D3DTA_DIFFUSE | D3DTA_ALPHAREPLICATE,
                   D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_CURRENT);
         },
         {(1 - t.r) * d.a, (1 - t.g) * d.a, (1 - t.b) * d.a, d.a}},
    };
    // Factor and blending are set once, since ResetStages doesn't touch render states.
    device_->SetRenderState(D3DRS_TEXTUREFACTOR, factor);
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetStages();
        c.setup();
        // Blending reads the target, so the previous case's picture has to be replaced by black
        // first.
        device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        Draw(Quad(-1, -1, 1, 1, 0.5f, diffuse));
        const float a = std::clamp(c.want.a, 0.0f, 1.0f);
        // Colour is limited to 1 before it is multiplied by alpha, because stage results saturate
        // before blending. The black destination adds nothing.
        EXPECT_TRUE(Near(Pixel(64, 64), std::min(c.want.r, 1.0f) * a, std::min(c.want.g, 1.0f) * a,
                         std::min(c.want.b, 1.0f) * a, 2));
    }
    ResetStages();
    map->Release();
    map2->Release();
}

// Four rows of texels: red, green, blue, white from the top.
std::vector<D3DCOLOR> Bands() {
    std::vector<D3DCOLOR> t(16);
    const D3DCOLOR rows[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    // i / 4 is the row: texels 0 to 3 are red, 4 to 7 green, and so on, so a sampled colour tells
    // which quarter of v was hit.
    for (int i = 0; i < 16; ++i) t[i] = rows[i / 4];
    return t;
}

// Two-component coordinates enter the matrix as (u, v, 1), so the third row is the translation.
// The sampled band at two pixel rows shows which v came out of the transform.
TEST_F(StageTest, TextureTransformOfTwoComponentCoordinatesScrolls) {
    IDirect3DTexture8* bands = MakeTexture(4, 4, Bands());
    device_->SetTexture(0, bands);
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    auto scroller = [](float seconds) {
        // Scale(1, 1/3, 1) times the translation the scroller builds in the third row.
        D3DMATRIX m = Identity();
        m._22 = 0.33333334f;
        m._32 = 0.01f * seconds;
        return m;
    };
    // Adding 0.25 moves v = 0.066 to 0.316, the green band, and 0.785 to 1.035, which wraps to
    // 0.035, red. Were the fourth row applied instead, 0.066 would become 0.566 and show blue.
    D3DMATRIX thirdRow = Identity();
    thirdRow._32 = 0.25f;
    thirdRow._42 = 0.5f;  // the fourth row is not used for (u, v) coordinates
    D3DMATRIX wrapped = thirdRow;
    // One whole repeat more than thirdRow, so with wrapping the same two colours are expected.
    wrapped._32 = 1.25f;
    struct Case {
        const char* name;
        DWORD flags;
        D3DMATRIX matrix;
        D3DCOLOR row8, row100;  // v = 0.066 and v = 0.785 before the transform
    } cases[] = {
        {"disabled", D3DTTFF_DISABLE, thirdRow, 0xFF0000, 0xFFFFFF},
        {"count1_is_not_transformed", D3DTTFF_COUNT1, thirdRow, 0xFF0000, 0xFFFFFF},
        {"count2_third_row_translates", D3DTTFF_COUNT2, thirdRow, 0x00FF00, 0xFF0000},
        {"count2_wraps", D3DTTFF_COUNT2, wrapped, 0x00FF00, 0xFF0000},
        {"scroller_at_25_seconds", D3DTTFF_COUNT2, scroller(25.0f), 0x00FF00, 0x0000FF},
    };
    // No clear is needed between cases, as the opaque quad covers the whole target. For the
    // scroller at 25 seconds v becomes v / 3 + 0.25: 0.066 gives 0.272, green, and 0.785 gives
    // 0.512, blue.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device_->SetTransform(D3DTS_TEXTURE0, &c.matrix);
        device_->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, c.flags);
        Draw(Quad(-1, -1, 1, 1, 0.5f));
        if (std::string(c.name) == "scroller_at_25_seconds") Save("scroller_transform");
        EXPECT_TRUE(Near(Pixel(64, 8), Channel(c.row8, 16), Channel(c.row8, 8), Channel(c.row8, 0), 0));
        EXPECT_TRUE(Near(Pixel(64, 100), Channel(c.row100, 16), Channel(c.row100, 8), Channel(c.row100, 0), 0));
    }
    device_->SetTexture(0, nullptr);
    bands->Release();
}

// Texture coordinates are generated from the normal in camera space rather than read from the
// vertex. Every texel has its own colour, so one pixel tells which column and row was sampled.
TEST_F(StageTest, SphereMapFromCameraSpaceNormals) {
    // Texel (column, row) = red 64 * column + 32, green 64 * row + 32.
    std::vector<D3DCOLOR> grid(16);
    for (int i = 0; i < 16; ++i) grid[i] = D3DCOLOR_ARGB(255, 64 * (i % 4) + 32, 64 * (i / 4) + 32, 0);
    IDirect3DTexture8* map = MakeTexture(4, 4, grid);
    device_->SetTexture(0, map);
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    // The flag replaces the vertex's uv with the transformed normal. That has three components, so
    // here the fourth row of the texture matrix translates, unlike in the scrolling test.
    device_->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACENORMAL);
    device_->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    D3DMATRIX r = Identity();  // the engine's sphere-map matrix
    // Maps -1..1 onto 0..1 and flips y, since v grows downwards. The normal (0.6, 0.48) gives u =
    // 0.8, column 3, and v = 0.26, row 1.
    r._11 = 0.5f, r._22 = -0.5f, r._41 = 0.5f, r._42 = 0.5f;
    device_->SetTransform(D3DTS_TEXTURE0, &r);
    struct Case {
        const char* name;
        float nx, ny, nz;
        D3DMATRIX view;
        int column, row;
    } cases[] = {
        // u = 0.5 x + 0.5, v = 0.5 - 0.5 y of the camera-space normal.
        {"right_and_up", 0.6f, 0.48f, -0.64f, Identity(), 3, 1},
        {"left_and_down", -0.6f, -0.48f, -0.64f, Identity(), 0, 2},
        {"turned_by_the_view", 0.0f, 0.0f, -1.0f, Identity(), 1, 1},
    };
    // The last case turns a normal facing the viewer in world space by a view of 37 degrees
    // about y: (0, 0, -1) times the view's third row negated is (0.6, 0, -0.8) in camera
    // space, so u = 0.8 (column 3), and v = 0.5 (row 2 with point sampling).
    cases[2].view._11 = 0.8f, cases[2].view._13 = 0.6f, cases[2].view._31 = -0.6f, cases[2].view._33 = 0.8f;
    // Replaces the column and row given in the initializer, which do not allow for the rotated
    // view.
    cases[2].column = 3, cases[2].row = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Keep clip positions: the view moves normals only if positions stay put, so undo it in
        // the projection.
        device_->SetTransform(D3DTS_VIEW, &c.view);
        // The inverse of a rotation is its transpose, and only _13 and _31 differ across the
        // diagonal, so one swap is enough. View times projection is then the identity and the quad
        // still fills the target.
        D3DMATRIX inverse = c.view;
        std::swap(inverse._13, inverse._31);
        device_->SetTransform(D3DTS_PROJECTION, &inverse);
        std::vector<Vertex> quad = Quad(-1, -1, 1, 1, 0.5f);
        // All six vertices share one normal, so the generated coordinate is constant over the quad
        // and the centre pixel stands for all of it.
        for (Vertex& v : quad) v.nx = c.nx, v.ny = c.ny, v.nz = c.nz;
        Draw(quad);
        EXPECT_TRUE(Near(Pixel(64, 64), (64 * c.column + 32) / 255.0f, (64 * c.row + 32) / 255.0f, 0, 1));
    }
    const D3DMATRIX id = Identity();
    device_->SetTransform(D3DTS_VIEW, &id);
    device_->SetTransform(D3DTS_PROJECTION, &id);
    device_->SetTexture(0, nullptr);
    map->Release();
}

TEST_F(StageTest, MipAndMagnificationFilters) {
    IDirect3DTexture8* t = nullptr;
    // Zero levels asks for the full chain: 4x4, 2x2 and 1x1. It is filled by hand because
    // MakeTexture would repeat the top level's colours, and here the colour has to identify the
    // level.
    ASSERT_EQ(device_->CreateTexture(4, 4, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
    ASSERT_EQ(t->GetLevelCount(), 3u);
    const D3DCOLOR levelColor[3] = {0xFFFFFFFF, 0xFFFF0000, 0xFF00FF00};
    for (UINT level = 0; level < 3; ++level) {
        D3DLOCKED_RECT lr{};
        ASSERT_EQ(t->LockRect(level, &lr, nullptr, 0), D3D_OK);
        const UINT size = 4u >> level;
        for (UINT y = 0; y < size; ++y) {
            for (UINT x = 0; x < size; ++x) static_cast<DWORD*>(lr.pBits)[y * lr.Pitch / 4 + x] = levelColor[level];
        }
        t->UnlockRect(level);
    }
    device_->SetTexture(0, t);
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    // 64 repeats over 128 pixels: two texels per pixel, level 1.
    std::vector<Vertex> quad = Quad(-1, -1, 1, 1, 0.5f);
    // 64 repeats of 4 texels are 256 texels across 128 pixels. The level is log2(2) = 1, so red is
    // expected once mipmapping is on.
    for (Vertex& v : quad) v.uv[0][0] *= 64.0f, v.uv[0][1] *= 64.0f;
    // Without a mip filter only the top level is sampled, white here, despite the minification.
    device_->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_NONE);
    Draw(quad);
    EXPECT_TRUE(Near(Pixel(64, 64), 1, 1, 1, 0));
    device_->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_POINT);
    Draw(quad);
    EXPECT_TRUE(Near(Pixel(64, 64), 1, 0, 0, 0));
    device_->SetTexture(0, nullptr);
    t->Release();

    // Two texels stretched over 128 pixels have their edge at x = 64 and their centres at 32 and
    // 96. Pixel 60 lies left of the edge, so point sampling gives pure black.
    IDirect3DTexture8* ramp = MakeTexture(2, 1, {0xFF000000, 0xFFFFFFFF});
    device_->SetTexture(0, ramp);
    device_->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_NONE);
    device_->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    device_->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
    Draw(Quad(-1, -1, 1, 1, 0.5f));
    EXPECT_EQ(Pixel(60, 64).r, 0);
    device_->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    Draw(Quad(-1, -1, 1, 1, 0.5f));
    // Linear filtering at pixel 60 weighs white by 60.5 / 64 - 0.5 = 0.445, about 114. The wide
    // limits only require that blending took place.
    const int mid = Pixel(60, 64).r;
    EXPECT_GT(mid, 60);
    EXPECT_LT(mid, 200);
    device_->SetTexture(0, nullptr);
    ramp->Release();
}

// Draws single green points over black and measures them by counting lit pixels in a row. It
// inherits the clip-space setup, so a point at the origin lands in the middle of the target.
class PointSpriteTest : public StageTest {
protected:
    // Width in pixels of what was drawn along row y.
    int LitWidth(int y) {
        int n = 0;
        // Counts green pixels over the full row, connected or not, so the target must be cleared
        // before each measurement.
        for (int x = 0; x < int(kSize); ++x) n += Pixel(x, y).g > 128 ? 1 : 0;
        return n;
    }
    void DrawPoint(float z) {
        Vertex v{0.0f, 0.0f, z};
        v.diffuse = 0xFF00FF00;
        ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_POINTLIST, 1, &v, sizeof v), D3D_OK);
    }
};

// The 90 degree field of view gives a scale of 1, and with an identity view the eye distance of a
// centred point is simply its z.
TEST_F(PointSpriteTest, ScaledSpriteSizeFollowsEyeDistance) {
    const D3DMATRIX projection = Perspective(1.5707964f, 1.0f, 0.1f, 100.0f);
    device_->SetTransform(D3DTS_PROJECTION, &projection);
    device_->SetRenderState(D3DRS_POINTSPRITEENABLE, TRUE);
    device_->SetRenderState(D3DRS_POINTSCALEENABLE, TRUE);
    device_->SetRenderState(D3DRS_POINTSIZE, FloatBits(0.25f));
    // Direct3D divides the size by sqrt(A + B d + C d^2). With A = B = 0 and C = 1 that is d
    // itself, so the sprite is 16 pixels wide at distance 2 and 8 at distance 4.
    device_->SetRenderState(D3DRS_POINTSCALE_A, FloatBits(0.0f));
    device_->SetRenderState(D3DRS_POINTSCALE_B, FloatBits(0.0f));
    device_->SetRenderState(D3DRS_POINTSCALE_C, FloatBits(1.0f));
    // Size = viewport height x size / distance = 128 x 0.25 / d.
    for (const float d : {2.0f, 4.0f}) {
        SCOPED_TRACE(d);
        // Depth is cleared too, or with depth testing on the nearer sprite from d = 2 would hide
        // the one at d = 4.
        device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        DrawPoint(d);
        if (d == 2.0f) Save("sprite_distance_2");
        EXPECT_NEAR(LitWidth(64), 128.0f * 0.25f / d, 1.0f);
    }
    // With scaling off the size is in pixels and distance no longer matters: 10 wide at z = 3.
    device_->SetRenderState(D3DRS_POINTSCALEENABLE, FALSE);
    device_->SetRenderState(D3DRS_POINTSIZE, FloatBits(10.0f));
    device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    DrawPoint(3.0f);
    EXPECT_NEAR(LitWidth(64), 10, 1);
}

// OpenGL's clipping rule discards a point whose centre is outside the view volume, while Direct3D
// still shows the part that reaches inside. This holds the device to the Direct3D result.
TEST_F(PointSpriteTest, SpriteWithItsCentreOffScreenStillShowsItsVisiblePart) {
    device_->SetRenderState(D3DRS_POINTSPRITEENABLE, TRUE);
    device_->SetRenderState(D3DRS_POINTSIZE, FloatBits(32.0f));
    device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    Vertex v{-1.0625f, 0.0f, 0.5f};  // centre 4 pixels left of the picture
    v.diffuse = 0xFF00FF00;
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_POINTLIST, 1, &v, sizeof v), D3D_OK);
    // The centre is at x = -4 and the sprite reaches 16 pixels to each side, from -20 to 12,
    // leaving 12 pixels in the picture.
    EXPECT_NEAR(LitWidth(64), 12, 1);
}

// The vertex's own uv is (0, 0) throughout, so seeing four colours proves that coordinates are
// generated across the sprite, and their places show the direction.
TEST_F(PointSpriteTest, SpriteCoordinatesRunLeftToRightAndTopToBottom) {
    IDirect3DTexture8* quads = MakeTexture(2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF});
    device_->SetTexture(0, quads);
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device_->SetRenderState(D3DRS_POINTSPRITEENABLE, TRUE);
    device_->SetRenderState(D3DRS_POINTSIZE, FloatBits(64.0f));
    device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    DrawPoint(0.5f);
    Save("sprite_corners");
    // The 64-pixel sprite covers 32 to 96 on both axes and its texels meet at 64, so 48 and 80 are
    // the middles of the halves, well away from an edge.
    EXPECT_TRUE(Near(Pixel(48, 48), 1, 0, 0, 0));
    EXPECT_TRUE(Near(Pixel(80, 48), 0, 1, 0, 0));
    EXPECT_TRUE(Near(Pixel(48, 80), 0, 0, 1, 0));
    EXPECT_TRUE(Near(Pixel(80, 80), 1, 1, 1, 0));
    device_->SetTexture(0, nullptr);
    quads->Release();
}

}  // namespace
}  // namespace gltest

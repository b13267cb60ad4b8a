// Corners of the device where a plain GL translation gives a different picture than the device
// the engine was written for: the reference value's width, depth of pre-transformed vertices,
// normals under projective world matrices and destination alpha on targets without alpha.
#include "GlTestDevice.h"

#include "platform/d3d8/d3d8extras.h"

#include <string>

namespace gltest {
namespace {

using DeviceEdgeTest = GlDeviceTest;

TEST_F(DeviceEdgeTest, StencilReferenceUsesItsLowEightBits) {
    UseClipSpace();
    device_->SetRenderState(D3DRS_STENCILENABLE, TRUE);
    device_->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    struct Case {
        const char* name;
        DWORD func, pass, ref;
        DWORD readRef;  // the EQUAL reference that then passes everywhere
        bool drawn;
    } cases[] = {
        {"0xFF05 compares as 5", D3DCMP_EQUAL, D3DSTENCILOP_KEEP, 0xFF05, 5, true},
        {"0x105 compares as 5", D3DCMP_EQUAL, D3DSTENCILOP_KEEP, 0x105, 5, true},
        {"0xFF is not 5", D3DCMP_EQUAL, D3DSTENCILOP_KEEP, 0xFF, 5, false},
        {"0x1FF04 is not greater than 5", D3DCMP_GREATER, D3DSTENCILOP_KEEP, 0x1FF04, 5, false},
        {"REPLACE writes the low bits of 0x203", D3DCMP_ALWAYS, D3DSTENCILOP_REPLACE, 0x203, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_STENCIL, 0xFF000000, 1.0f, 5);
        device_->SetRenderState(D3DRS_STENCILFUNC, c.func);
        device_->SetRenderState(D3DRS_STENCILPASS, c.pass);
        device_->SetRenderState(D3DRS_STENCILREF, c.ref);
        Draw(Quad(-1, -1, 1, 1, 0.5f, 0xFF00FF00));
        EXPECT_EQ(Pixel(64, 64).g, c.drawn ? 255 : 0);
        // What the stencil buffer holds afterwards.
        device_->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
        device_->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
        device_->SetRenderState(D3DRS_STENCILREF, c.readRef);
        Draw(Quad(-1, -1, 1, 1, 0.5f, 0xFF0000FF));
        EXPECT_EQ(Pixel(64, 64).b, 255);
    }
    Save("stencil_reference_low_bits");
}

TEST_F(DeviceEdgeTest, PreTransformedVerticesOutsideTheDepthRangeAreClampedNotClipped) {
    // The device reports no D3DPMISCCAPS_CLIPTLVERTS: screen-space vertices are not clipped in
    // depth, with or without the depth test; untransformed ones are.
    struct Screen {
        float x, y, z, rhw;
        D3DCOLOR diffuse;
    };
    auto screenQuad = [](float z) {
        const float s = static_cast<float>(kSize);
        const D3DCOLOR c = 0xFFFF0000;
        return std::vector<Screen>{{0, 0, z, 1, c}, {s, 0, z, 1, c}, {s, s, z, 1, c},
                                   {0, 0, z, 1, c}, {s, s, z, 1, c}, {0, s, z, 1, c}};
    };
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device_->SetRenderState(D3DRS_LIGHTING, FALSE);
    struct Case {
        const char* name;
        bool pretransformed;
        float z;
        DWORD zenable;
        bool drawn;
    } cases[] = {
        {"screen z 1.5, depth test off", true, 1.5f, D3DZB_FALSE, true},
        {"screen z -0.5, depth test off", true, -0.5f, D3DZB_FALSE, true},
        {"screen z 1.5 against a cleared 1.0", true, 1.5f, D3DZB_TRUE, true},
        {"screen z -0.5 against a cleared 1.0", true, -0.5f, D3DZB_TRUE, true},
        {"untransformed z 1.5 is clipped", false, 1.5f, D3DZB_FALSE, false},
        {"untransformed z -0.5 is clipped", false, -0.5f, D3DZB_FALSE, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        device_->SetRenderState(D3DRS_ZENABLE, c.zenable);
        if (c.pretransformed) {
            device_->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
            const std::vector<Screen> quad = screenQuad(c.z);
            ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad.data(), sizeof(Screen)), D3D_OK);
        } else {
            UseClipSpace();
            device_->SetVertexShader(kVertexFormat);
            Draw(Quad(-1, -1, 1, 1, c.z, 0xFFFF0000));
        }
        if (c.pretransformed && c.z > 1.0f && c.zenable) Save("pretransformed_depth_clamped");
        EXPECT_EQ(Pixel(64, 64).r, c.drawn ? 255 : 0);
    }
    device_->SetVertexShader(kVertexFormat);
}

TEST_F(DeviceEdgeTest, NormalsGoThroughTheInverseOfTheWholeWorldViewMatrix) {
    // A white directional light of 0.4 straight along the quad's normal; normals are not
    // renormalised, so the lit colour is 0.4 times the length the normal transform gives it.
    UseClipSpace();
    device_->SetRenderState(D3DRS_LIGHTING, TRUE);
    D3DLIGHT8 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {0.4f, 0.4f, 0.4f, 1.0f};
    light.Direction = {0.0f, 0.0f, 1.0f};
    device_->SetLight(0, &light);
    device_->LightEnable(0, TRUE);
    D3DMATERIAL8 material{};
    material.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    device_->SetMaterial(&material);
    struct Case {
        const char* name;
        float _33, _34, _43;
        float lit;
    } cases[] = {
        // Affine: the inverse of the upper 3x3 alone halves the normal.
        {"scale 2 in z", 2.0f, 0.0f, 0.0f, 0.2f},
        // z and w coupled (last column (0, 0, 1, 1)): the upper 3x3 of the whole inverse scales z
        // by 2; the inverse of the upper 3x3 alone would leave it at 1 (0.4).
        {"projective in z", 1.0f, 1.0f, 0.5f, 0.8f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        D3DMATRIX world = Identity();
        world._33 = c._33, world._34 = c._34, world._43 = c._43;
        device_->SetTransform(D3DTS_WORLD, &world);
        device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        Draw(Quad(-1, -1, 1, 1, 0.25f));
        if (c._34 != 0.0f) Save("normals_projective_world");
        EXPECT_TRUE(Near(Pixel(64, 64), c.lit, c.lit, c.lit, 1));
    }
}

TEST_F(DeviceEdgeTest, DestinationAlphaOfATargetWithoutAlphaIsOne) {
    // The frame is cleared with alpha 0; a target without alpha reads it as 1, so DESTALPHA is
    // ONE and INVDESTALPHA is ZERO there, and only a target with alpha keeps the frame.
    UseClipSpace();
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    IDirect3DSurface8* backBuffer = nullptr;
    IDirect3DSurface8* depth = nullptr;
    device_->GetRenderTarget(&backBuffer);
    device_->GetDepthStencilSurface(&depth);
    const D3DCOLOR frame = 0x000000FF, source = 0xFFFF0000;  // blue frame of alpha 0, red source
    struct Case {
        const char* name;
        D3DFORMAT format;  // UNKNOWN: the X8R8G8B8 back buffer
        DWORD src, dst;
        bool showsSource;
    } cases[] = {
        {"back buffer, DESTALPHA/INVDESTALPHA", D3DFMT_UNKNOWN, D3DBLEND_DESTALPHA, D3DBLEND_INVDESTALPHA, true},
        {"back buffer, INVDESTALPHA/DESTALPHA", D3DFMT_UNKNOWN, D3DBLEND_INVDESTALPHA, D3DBLEND_DESTALPHA, false},
        {"X8R8G8B8 texture", D3DFMT_X8R8G8B8, D3DBLEND_DESTALPHA, D3DBLEND_INVDESTALPHA, true},
        {"R5G6B5 texture", D3DFMT_R5G6B5, D3DBLEND_DESTALPHA, D3DBLEND_INVDESTALPHA, true},
        {"A8R8G8B8 texture keeps its alpha", D3DFMT_A8R8G8B8, D3DBLEND_DESTALPHA, D3DBLEND_INVDESTALPHA, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IDirect3DTexture8* texture = nullptr;
        IDirect3DSurface8* level = nullptr;
        if (c.format != D3DFMT_UNKNOWN) {
            ASSERT_EQ(device_->CreateTexture(32, 32, 1, D3DUSAGE_RENDERTARGET, c.format, D3DPOOL_DEFAULT, &texture),
                      D3D_OK);
            texture->GetSurfaceLevel(0, &level);
            ASSERT_EQ(device_->SetRenderTarget(level, nullptr), D3D_OK);
        }
        device_->Clear(0, nullptr, D3DCLEAR_TARGET, frame, 1.0f, 0);
        device_->SetRenderState(D3DRS_SRCBLEND, c.src);
        device_->SetRenderState(D3DRS_DESTBLEND, c.dst);
        Draw(Quad(-1, -1, 1, 1, 0.5f, source));
        Rgba got{};
        if (level) {
            D3DLOCKED_RECT locked{};
            ASSERT_EQ(level->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
            const BYTE* row = static_cast<const BYTE*>(locked.pBits) + 16 * locked.Pitch;
            if (c.format == D3DFMT_R5G6B5) {
                const WORD p = reinterpret_cast<const WORD*>(row)[16];
                got = {(p >> 11) * 255 / 31, ((p >> 5) & 63) * 255 / 63, (p & 31) * 255 / 31, 255};
            } else {
                const DWORD p = reinterpret_cast<const DWORD*>(row)[16];
                got = {int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF), int(p >> 24)};
            }
            level->UnlockRect();
            device_->SetRenderTarget(backBuffer, depth);
            level->Release();
            texture->Release();
        } else {
            got = Pixel(64, 64);
            Save(std::string("destalpha_") + (c.showsSource ? "source" : "frame"));
        }
        EXPECT_TRUE(Near(got, c.showsSource ? 1.0f : 0.0f, 0.0f, c.showsSource ? 0.0f : 1.0f, 0));
    }
    depth->Release();
    backBuffer->Release();
}

TEST_F(DeviceEdgeTest, CapsOfferExactlyTheTextureOperationsTheDeviceDraws) {
    D3DCAPS8 caps{};
    ASSERT_EQ(device_->GetDeviceCaps(&caps), D3D_OK);
    UseClipSpace();
    IDirect3DTexture8* texture = MakeTexture(1, 1, {0xFF808080});
    device_->SetTexture(0, texture);
    for (DWORD op = D3DTOP_SELECTARG1; op <= D3DTOP_LERP; ++op) {
        SCOPED_TRACE(testing::Message() << "operation " << op);
        D3D8GlStats before{}, after{};
        ASSERT_TRUE(D3D8GlGetStats(device_, &before));
        device_->SetTextureStageState(0, D3DTSS_COLOROP, op);
        Draw(Quad(-1, -1, 1, 1, 0.5f));
        D3D8GlGetStats(device_, &after);
        EXPECT_EQ(after.unsupported == before.unsupported, (caps.TextureOpCaps & (1u << (op - 1))) != 0)
            << "an operation the caps offer draws; one they do not is reported";
    }
    device_->SetTexture(0, nullptr);
    texture->Release();

    // TEMP (D3DPMISCCAPS_TSSARGTEMP): stage 0 puts the factor in TEMP and leaves CURRENT the
    // diffuse colour; stage 1 adds the two.
    ASSERT_NE(caps.PrimitiveMiscCaps & D3DPMISCCAPS_TSSARGTEMP, 0u);
    device_->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF20C040);
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
    device_->SetTextureStageState(0, D3DTSS_RESULTARG, D3DTA_TEMP);
    device_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD);
    device_->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEMP);
    device_->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    device_->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device_->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    Draw(Quad(-1, -1, 1, 1, 0.5f, 0xFF000010));
    Save("temp_register");
    EXPECT_TRUE(Near(Pixel(64, 64), 0x20 / 255.0f, 0xC0 / 255.0f, 0x50 / 255.0f, 1));
}

}  // namespace
}  // namespace gltest

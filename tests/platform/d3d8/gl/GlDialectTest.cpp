// What the two GL dialects do differently underneath and must not show: texel layouts on the
// way in and out, base vertices, points from indices, flat strips, LOD bias, and the address
// modes OpenGL ES lacks. These run on "gl" and, through their own ctest entries, on "gles".
#include "GlTestDevice.h"

#include "platform/d3d8/d3d8extras.h"

#include <cstring>

namespace gltest {
namespace {

// Fixture for tests that run unchanged on both dialects. It starts each test in clip space and
// records which dialect is running, for the few expectations that differ between them.
class DialectTest : public GlDeviceTest {
protected:
    void SetUp() override {
        GlDeviceTest::SetUp();
        // The base SetUp provides device_; without one there is nothing to configure, and the
        // calls below would go through a null pointer.
        if (!device_) return;
        UseClipSpace();
        D3DADAPTER_IDENTIFIER8 id{};
        d3d_->GetAdapterIdentifier(0, 0, &id);
        // The driver name in the adapter identifier is what tells the dialects apart here; any
        // name but this one counts as desktop GL.
        es_ = std::strcmp(id.Driver, "lumare-gles") == 0;
    }

    // A texture of `format` with the given texels (in the device's layout), `bytes` each.
    IDirect3DTexture8* Texture(D3DFORMAT format, UINT w, UINT h, const std::vector<DWORD>& texels, UINT bytes) {
        // The caller owns the returned reference and must release it. A failed creation is
        // recorded as a test failure and gives null, so callers check before using the texture.
        // `texels` must hold w * h entries, row by row.
        IDirect3DTexture8* t = nullptr;
        EXPECT_EQ(device_->CreateTexture(w, h, 1, 0, format, D3DPOOL_MANAGED, &t), D3D_OK);
        if (!t) return nullptr;
        D3DLOCKED_RECT lr{};
        EXPECT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
        for (UINT y = 0; y < h; ++y) {
            // Rows are placed by the locked pitch, which may be wider than w * bytes. Copying the
            // first `bytes` bytes of a DWORD takes its low part on a little-endian machine, so a
            // 16-bit texel is written in the low half of its entry.
            for (UINT x = 0; x < w; ++x)
                std::memcpy(static_cast<std::uint8_t*>(lr.pBits) + y * lr.Pitch + x * bytes, &texels[y * w + x], bytes);
        }
        t->UnlockRect(0);
        return t;
    }

    bool es_ = false;
};

::testing::AssertionResult Is(const Rgba& got, int r, int g, int b) {
    // Exact match with no tolerance, and alpha is not compared; the expected colours in these
    // tests can leave it at any value.
    if (got.r == r && got.g == g && got.b == b) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << got.r << ", " << got.g << ", " << got.b << "), expected (" << r
                                         << ", " << g << ", " << b << ")";
}

TEST_F(DialectTest, ColourFormatsSampleAndReadBackInTheDeviceLayout) {
    // Channels narrower than 8 bits are widened by scaling to 255 and rounding: 16 of 63 gives
    // 64.8, so 65, and 4 of 31 gives 32.9, so 33. Formats without alpha sample it as 255 whatever
    // their unused bits hold.
    struct Texel {
        DWORD bits;
        int r, g, b, a;  // as sampled, in 0..255
    };
    struct Case {
        const char* name;
        D3DFORMAT format;
        UINT bytes;
        Texel left, right;
        DWORD cleared;    // Clear(0xCC336699) read back from a render target of the format
        DWORD alphaMask;  // bits of `cleared` that are alpha a format without alpha may hold either way
    };
    // The cleared values round each channel of 0xCC336699 to the format's width. For R5G6B5, 0x33
    // is 51 and 51 * 31 / 255 = 6.2 gives 6, 0x66 gives 25 of 63, and 0x99 gives 18.6, so 19. For
    // A4R4G4B4 each byte is an exact multiple of 17, which makes 0xC369.
    const Case cases[] = {
        {"A8R8G8B8", D3DFMT_A8R8G8B8, 4, {0x80FF4020, 255, 64, 32, 128}, {0x10204080, 32, 64, 128, 16}, 0xCC336699, 0},
        {"X8R8G8B8", D3DFMT_X8R8G8B8, 4, {0x00FF4020, 255, 64, 32, 255}, {0x7F204080, 32, 64, 128, 255}, 0xFF336699, 0},
        {"R5G6B5",
         D3DFMT_R5G6B5,
         2,
         {31u << 11 | 16u << 5 | 4u, 255, 65, 33, 255},
         {2u << 11 | 63u << 5 | 31u, 16, 255, 255, 255},
         6u << 11 | 25u << 5 | 19u,
         0},
        {"A1R5G5B5",
         D3DFMT_A1R5G5B5,
         2,
         {0x8000u | 31u << 10 | 10u, 255, 0, 82, 255},
         {5u << 10 | 31u << 5, 41, 255, 0, 0},
         0x8000u | 6u << 10 | 12u << 5 | 19u,
         0},
        {"X1R5G5B5",
         D3DFMT_X1R5G5B5,
         2,
         {31u << 10 | 10u, 255, 0, 82, 255},
         {5u << 10 | 31u << 5, 41, 255, 0, 255},
         0x8000u | 6u << 10 | 12u << 5 | 19u,
         0x8000},
        {"A4R4G4B4", D3DFMT_A4R4G4B4, 2, {0x8F41, 255, 68, 17, 136}, {0x1234, 34, 51, 68, 17}, 0xC369, 0},
        {"X4R4G4B4", D3DFMT_X4R4G4B4, 2, {0x0F41, 255, 68, 17, 255}, {0x1234, 34, 51, 68, 255}, 0xC369, 0xF000},
    };
    // Each case switches to its own render target, so the original pair is fetched once to be put
    // back. Both getters add a reference, released after the loop.
    IDirect3DSurface8 *backBuffer = nullptr, *depth = nullptr;
    device_->GetRenderTarget(&backBuffer);
    device_->GetDepthStencilSurface(&depth);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Stretched over the 128-pixel target, the left texel covers columns 0 to 63 and the right
        // one 64 to 127. Columns 32 and 96 lie next to the texel centres, far from the seam.
        IDirect3DTexture8* t = Texture(c.format, 2, 1, {c.left.bits, c.right.bits}, c.bytes);
        ASSERT_NE(t, nullptr);
        device_->SetTexture(0, t);
        device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        Draw(Quad(-1, -1, 1, 1, 0.5f));
        EXPECT_TRUE(Is(Pixel(32, 64), c.left.r, c.left.g, c.left.b));
        EXPECT_TRUE(Is(Pixel(96, 64), c.right.r, c.right.g, c.right.b));
        // Alpha is copied into the colour channels, so the sampled alpha can be read from red even
        // though the back buffer need not store any.
        device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE | D3DTA_ALPHAREPLICATE);
        Draw(Quad(-1, -1, 1, 1, 0.5f));
        EXPECT_EQ(Pixel(32, 64).r, c.left.a);
        EXPECT_EQ(Pixel(96, 64).r, c.right.a);
        device_->SetTexture(0, nullptr);
        t->Release();

        IDirect3DSurface8* target = nullptr;
        // The TRUE argument makes the target lockable, which the read-back below depends on.
        ASSERT_EQ(device_->CreateRenderTarget(4, 4, c.format, D3DMULTISAMPLE_NONE, TRUE, &target), D3D_OK);
        ASSERT_EQ(device_->SetRenderTarget(target, nullptr), D3D_OK);
        ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xCC336699, 1.0f, 0), D3D_OK);
        D3DLOCKED_RECT lr{};
        ASSERT_EQ(target->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
        DWORD got = 0;
        // Reads the texel in column 1 of row 1, so both the pitch and the texel size matter to the
        // address. `got` starts at zero, so the upper half stays clear when only two bytes are
        // copied.
        std::memcpy(&got, static_cast<const std::uint8_t*>(lr.pBits) + lr.Pitch + c.bytes, c.bytes);
        target->UnlockRect();
        // Masked bits are dropped from both sides: X1R5G5B5 may read back with 0x8000 set or
        // clear, but its 15 colour bits must match.
        EXPECT_EQ(got & ~c.alphaMask, c.cleared & ~c.alphaMask) << std::hex << got;
        // The next case draws to and reads from the back buffer again, so it is restored before
        // the target is released.
        device_->SetRenderTarget(backBuffer, depth);
        target->Release();
    }
    backBuffer->Release();
    if (depth) depth->Release();
}

TEST_F(DialectTest, IndexedDrawsStartAtTheBaseVertexForTrianglesAndPoints) {
    // Four stray vertices, then the quad the indices mean, offset by the base vertex.
    std::vector<Vertex> vertices(4, Vertex{0.0f, 0.0f, 0.5f});
    // The strays are red and all sit at the centre. Triangles built from them would have no area
    // and leave the target black, while points would show as red at the centre.
    for (Vertex& v : vertices) v.diffuse = 0xFFFF0000;
    const std::vector<Vertex> quad = Quad(-1, -1, 1, 1, 0.5f, 0xFF00FF00);
    // The quad's corners become vertices 4 to 7, so index i means vertex 4 + i. Quad lists six
    // vertices for two triangles; these four are its distinct corners.
    for (const int i : {0, 1, 2, 5}) vertices.push_back(quad[i]);  // top left, top right, bottom right, bottom left
    const WORD indices[] = {0, 1, 2, 0, 2, 3};
    IDirect3DVertexBuffer8* vb = nullptr;
    IDirect3DIndexBuffer8* ib = nullptr;
    const UINT bytes = static_cast<UINT>(vertices.size() * sizeof(Vertex));
    ASSERT_EQ(device_->CreateVertexBuffer(bytes, 0, kVertexFormat, D3DPOOL_DEFAULT, &vb), D3D_OK);
    ASSERT_EQ(device_->CreateIndexBuffer(sizeof indices, 0, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &ib), D3D_OK);
    BYTE* data = nullptr;
    vb->Lock(0, 0, &data, 0);
    std::memcpy(data, vertices.data(), bytes);
    vb->Unlock();
    ib->Lock(0, 0, &data, 0);
    std::memcpy(data, indices, sizeof indices);
    ib->Unlock();
    device_->SetStreamSource(0, vb, sizeof(Vertex));
    // In Direct3D 8 the base vertex is set along with the index buffer, not passed to the draw.
    // With base 4, index 2 fetches vertex 6.
    device_->SetIndices(ib, 4);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    // The arguments after the primitive type are the lowest index, the number of vertices, the
    // first index and the primitive count. The lowest index is counted from the base vertex, hence
    // 0 and not 4.
    ASSERT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), D3D_OK);
    EXPECT_TRUE(Is(Pixel(10, 10), 0, 255, 0));
    EXPECT_TRUE(Is(Pixel(117, 117), 0, 255, 0));

    // Points from indices: index 2 past base 4 is the bottom-right corner, 1 the top right.
    device_->SetRenderState(D3DRS_POINTSIZE, FloatBits(16.0f));
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    // Starting at index 1 and drawing two points uses indices 1 and 2, which are vertices 5 and 6.
    // A 16-pixel point centred on a corner reaches 8 pixels into the target, so the samples 3 or 4
    // pixels from the edges fall inside it.
    ASSERT_EQ(device_->DrawIndexedPrimitive(D3DPT_POINTLIST, 0, 4, 1, 2), D3D_OK);
    EXPECT_TRUE(Is(Pixel(124, 124), 0, 255, 0)) << "the bottom-right corner's point";
    EXPECT_TRUE(Is(Pixel(124, 3), 0, 255, 0)) << "the top-right corner's point";
    EXPECT_TRUE(Is(Pixel(3, 3), 0, 0, 0)) << "the top-left corner was not drawn";
    EXPECT_TRUE(Is(Pixel(64, 64), 0, 0, 0)) << "no stray vertex was drawn";
    // The buffers are unbound before the test gives up its references.
    device_->SetStreamSource(0, nullptr, 0);
    device_->SetIndices(nullptr, 0);
    vb->Release();
    ib->Release();
}

TEST_F(DialectTest, FlatStripsTakeEachTrianglesFirstVertex) {
    // A strip over the whole target: triangle 0 is (0, 1, 2), the upper left; triangle 1 is
    // (1, 2, 3), the lower right. Each is the colour of its first vertex.
    Vertex strip[4] = {{-1, 1, 0.5f}, {1, 1, 0.5f}, {-1, -1, 0.5f}, {1, -1, 0.5f}};
    // Four different colours make a wrong choice visible. OpenGL's usual last-vertex rule would
    // give blue for triangle 0 and white for triangle 1 instead of red and green.
    const D3DCOLOR colours[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    for (int i = 0; i < 4; ++i) strip[i].diffuse = colours[i];
    device_->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, strip, sizeof(Vertex)), D3D_OK);
    // The triangles meet along the diagonal from top right to bottom left, where x + y is about
    // 128. The sum is 40 here and 214 for the next sample, so each lies well inside its own
    // triangle.
    EXPECT_TRUE(Is(Pixel(20, 20), 255, 0, 0));
    EXPECT_TRUE(Is(Pixel(107, 107), 0, 255, 0));
    // The same from an index buffer in memory, and culling still sees the strip's winding.
    const WORD indices[4] = {0, 1, 2, 3};
    // Strips alternate their winding. Triangle 0 is clockwise as listed, but (1, 2, 3) runs
    // counter-clockwise and counts as (1, 3, 2). Both must survive CULL_CCW, so any reordering for
    // the flat colour has to keep the winding as well as vertex 1's colour.
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    ASSERT_EQ(
        device_->DrawIndexedPrimitiveUP(D3DPT_TRIANGLESTRIP, 0, 4, 2, indices, D3DFMT_INDEX16, strip, sizeof(Vertex)),
        D3D_OK);
    EXPECT_TRUE(Is(Pixel(20, 20), 255, 0, 0));
    EXPECT_TRUE(Is(Pixel(107, 107), 0, 255, 0));
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    // Without this clear, the red and green of the previous draw would remain and hide whether the
    // triangles were culled.
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    device_->DrawIndexedPrimitiveUP(D3DPT_TRIANGLESTRIP, 0, 4, 2, indices, D3DFMT_INDEX16, strip, sizeof(Vertex));
    EXPECT_TRUE(Is(Pixel(20, 20), 0, 0, 0)) << "clockwise triangles are culled by CULL_CW";
    EXPECT_TRUE(Is(Pixel(107, 107), 0, 0, 0));
}

TEST_F(DialectTest, LodBiasMovesTheChosenMipLevel) {
    // 4 x 4 texels over 128 pixels: level 0 is magnified; a bias of 6.25 reaches level 1.
    IDirect3DTexture8* t = nullptr;
    // Three levels of 4, 2 and 1 texels a side, each filled with one colour, so the pixel's colour
    // tells which level was sampled.
    ASSERT_EQ(device_->CreateTexture(4, 4, 3, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
    const D3DCOLOR levels[3] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
    for (UINT level = 0; level < 3; ++level) {
        D3DLOCKED_RECT lr{};
        t->LockRect(level, &lr, nullptr, 0);
        const UINT size = 4u >> level;
        for (UINT y = 0; y < size; ++y) {
            for (UINT x = 0; x < size; ++x)
                std::memcpy(static_cast<std::uint8_t*>(lr.pBits) + y * lr.Pitch + x * 4, &levels[level], 4);
        }
        t->UnlockRect(level);
    }
    device_->SetTexture(0, t);
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    // Point mip filtering picks a single level; linear filtering would blend two and the exact
    // colours below would not hold.
    device_->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_POINT);
    // Each texel spans 32 pixels, so the computed level is log2(4 / 128) = -5, which is clamped to
    // level 0 and shows red.
    Draw(Quad(-1, -1, 1, 1, 0.5f));
    EXPECT_TRUE(Is(Pixel(64, 64), 255, 0, 0));
    // The bias is a float passed as its bit pattern in a DWORD. It must be added before the clamp:
    // -5 + 6.25 = 1.25, and the nearest level is 1, green. Added after the clamp, 6.25 would end
    // at the last level, blue.
    device_->SetTextureStageState(0, D3DTSS_MIPMAPLODBIAS, FloatBits(6.25f));
    Draw(Quad(-1, -1, 1, 1, 0.5f));
    EXPECT_TRUE(Is(Pixel(64, 64), 0, 255, 0));
    device_->SetTexture(0, nullptr);
    t->Release();
}

TEST_F(DialectTest, AddressModesOpenGlEsLacksFallBackToTheirNearestAndAreReported) {
    // A red and a green texel over the middle half of the picture; coordinates run -0.5..1.5.
    IDirect3DTexture8* t = MakeTexture(2, 1, {0xFFFF0000, 0xFF00FF00});
    device_->SetTexture(0, t);
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    std::vector<Vertex> quad = Quad(-1, -1, 1, 1, 0.5f);
    // Maps u from 0..1 to -0.5..1.5, so one pixel is 1/64 in u. Column 0 samples about -0.492 and
    // column 127 about 1.492, both outside the texture.
    for (Vertex& v : quad) v.uv[0][0] = v.uv[0][0] * 2.0f - 0.5f;
    struct Case {
        const char* name;
        DWORD address;
        Rgba leftEdge, rightEdge;  // the first and last column, on a device with the mode
    } cases[] = {
        {"BORDER", D3DTADDRESS_BORDER, {0, 0, 255, 0}, {0, 0, 255, 0}},
        // Mirrored repeat, its stand-in, agrees wherever |u| < 2 folds to the same texel.
        {"MIRRORONCE", D3DTADDRESS_MIRRORONCE, {255, 0, 0, 0}, {0, 255, 0, 0}},
    };
    // Blue occurs in neither texel, so a blue edge can only come from the border.
    device_->SetTextureStageState(0, D3DTSS_BORDERCOLOR, 0xFF0000FF);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        D3D8GlStats before{}, after{};
        // The counter is compared around a single draw, so reports from earlier cases do not count
        // towards this one.
        D3D8GlGetStats(device_, &before);
        device_->SetTextureStageState(0, D3DTSS_ADDRESSU, c.address);
        Draw(quad);
        D3D8GlGetStats(device_, &after);
        Rgba left = c.leftEdge, right = c.rightEdge;
        // Only BORDER needs a different expectation on ES: clamping gives the red texel on the
        // left and the green one on the right. For MIRRORONCE, -0.492 mirrors to 0.492, red, and
        // 1.492 ends in the green half whether it is clamped to 1 or folded back to 0.508.
        if (es_ && c.address == D3DTADDRESS_BORDER)
            left = {255, 0, 0, 0}, right = {0, 255, 0, 0};  // clamped to the edge
        EXPECT_TRUE(Is(Pixel(0, 64), left.r, left.g, left.b));
        EXPECT_TRUE(Is(Pixel(127, 64), right.r, right.g, right.b));
        // Checks both directions: ES has to report each substitution, and desktop GL must report
        // none.
        EXPECT_EQ(after.unsupported > before.unsupported, es_);
    }
    device_->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
    device_->SetTexture(0, nullptr);
    t->Release();
}

// Every kind of generated code builds in the dialect: each texture operation with modified
// arguments in three stages, each light kind with specular and a local viewer, generated and
// projected coordinates, every alpha test, pre-transformed vertices and points. A program
// that fails to build fails its draw.
TEST_F(DialectTest, EveryKindOfGeneratedProgramBuilds) {
    IDirect3DTexture8* t = MakeTexture(1, 1, {0x80FF8040});
    for (DWORD s = 0; s < 3; ++s) device_->SetTexture(s, t);
    const D3DMATRIX projection = Perspective(1.0f, 1.0f, 0.5f, 10.0f);
    // These draws are judged by their result code, not by pixels. Depth 2 lies within the 0.5 to
    // 10 range of the projection that is set for the lighting and coordinate draws.
    const std::vector<Vertex> quad = Quad(-1, -1, 1, 1, 2.0f);
    auto draw = [&](const char* what, DWORD value) {
        SCOPED_TRACE(::testing::Message() << what << " " << value);
        EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad.data(), sizeof(Vertex)), D3D_OK);
    };
    const DWORD modifiers[] = {0, D3DTA_COMPLEMENT, D3DTA_ALPHAREPLICATE};
    for (DWORD op = D3DTOP_SELECTARG1; op <= D3DTOP_LERP; ++op) {
        for (DWORD s = 0; s < 3; ++s) {
            // The three stages get three different modifiers in each draw, and each stage meets
            // all of them over three successive operations. For operation 2, stage 0 replicates
            // alpha, stage 1 has no modifier and stage 2 complements.
            const DWORD m = modifiers[(op + s) % 3];
            device_->SetTextureStageState(s, D3DTSS_COLOROP, op);
            device_->SetTextureStageState(s, D3DTSS_COLORARG0, D3DTA_TFACTOR | m);
            device_->SetTextureStageState(s, D3DTSS_COLORARG1, D3DTA_TEXTURE | m);
            // At stage 0 CURRENT is just the diffuse colour, so that stage reads specular instead
            // to bring one more argument source into the generated code.
            device_->SetTextureStageState(s, D3DTSS_COLORARG2, (s == 0 ? D3DTA_SPECULAR : D3DTA_CURRENT) | m);
            device_->SetTextureStageState(s, D3DTSS_ALPHAOP, op);
            device_->SetTextureStageState(s, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE | m);
            device_->SetTextureStageState(s, D3DTSS_ALPHAARG2, D3DTA_TEXTURE);
            // Stage 1 writes TEMP, so stage 2 still reads stage 0's result as CURRENT. Stage 2
            // must write CURRENT, because that register is the pipeline's output.
            device_->SetTextureStageState(s, D3DTSS_RESULTARG, s == 1 ? D3DTA_TEMP : D3DTA_CURRENT);
        }
        draw("texture operation", op);
    }
    // Back to one modulating stage, so the draws that follow vary the vertex side and the alpha
    // test rather than the texture operations.
    for (DWORD s = 1; s < 3; ++s) device_->SetTextureStageState(s, D3DTSS_COLOROP, D3DTOP_DISABLE);
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device_->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);

    device_->SetTransform(D3DTS_PROJECTION, &projection);
    device_->SetRenderState(D3DRS_LIGHTING, TRUE);
    device_->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
    device_->SetRenderState(D3DRS_LOCALVIEWER, TRUE);
    device_->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
    // The type also serves as the light's index, and no light is switched off again. The second
    // draw therefore combines point and spot lights, and the third has all three kinds at once.
    for (const D3DLIGHTTYPE type : {D3DLIGHT_POINT, D3DLIGHT_SPOT, D3DLIGHT_DIRECTIONAL}) {
        D3DLIGHT8 light{};
        light.Type = type;
        light.Diffuse = light.Specular = {1, 1, 1, 1};
        light.Position = {0, 0, -1};
        light.Direction = {0, 0, 1};
        light.Range = 100.0f;
        light.Attenuation0 = 1.0f;
        // The spot cone needs its inner angle Theta no larger than the outer angle Phi.
        light.Theta = 0.5f, light.Phi = 1.0f, light.Falloff = 1.0f;
        device_->SetLight(static_cast<DWORD>(type), &light);
        device_->LightEnable(static_cast<DWORD>(type), TRUE);
        draw("light kind", type);
    }
    for (const DWORD source :
         {D3DTSS_TCI_CAMERASPACENORMAL, D3DTSS_TCI_CAMERASPACEPOSITION, D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR}) {
        device_->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, source);
        // Each source is drawn with plain 2D coordinates, then with a division by the third and by
        // the fourth component, nine draws in all. The source sits in the high bits and the flags
        // in the low ones, so the traced value still identifies both.
        for (const DWORD flags : {DWORD(D3DTTFF_COUNT2), DWORD(D3DTTFF_COUNT3 | D3DTTFF_PROJECTED),
                                  DWORD(D3DTTFF_COUNT4 | D3DTTFF_PROJECTED)}) {
            device_->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, flags);
            draw("coordinates", source | flags);
        }
    }
    // Coordinates come from the vertices again, so the alpha tests and points do not also depend
    // on the last generated source.
    device_->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    device_->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    device_->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    for (DWORD f = D3DCMP_NEVER; f <= D3DCMP_ALWAYS; ++f) {
        device_->SetRenderState(D3DRS_ALPHAFUNC, f);
        draw("alpha test", f);
    }
    device_->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);

    // Point scaling is on in both passes, so size attenuation is built with and without sprite
    // coordinates. One vertex of the quad is enough for a point.
    for (const BOOL sprite : {FALSE, TRUE}) {
        device_->SetRenderState(D3DRS_POINTSPRITEENABLE, sprite);
        device_->SetRenderState(D3DRS_POINTSCALEENABLE, TRUE);
        EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_POINTLIST, 1, quad.data(), sizeof(Vertex)), D3D_OK) << sprite;
    }
    // The field order must follow the vertex format set below: position with rhw, diffuse,
    // specular, then one coordinate pair, 32 bytes in total.
    struct Screen {
        float x, y, z, rhw;
        D3DCOLOR diffuse, specular;
        float u, v;
    } const screen[3] = {{0, 0, 0.5f, 1, 0, 0, 0, 0}, {9, 0, 0.5f, 1, 0, 0, 1, 0}, {0, 9, 0.5f, 1, 0, 0, 0, 1}};
    device_->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1);
    EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, screen, sizeof(Screen)), D3D_OK);
    // All three stages hold the same texture, so each is unbound before the test's own reference
    // goes.
    for (DWORD s = 0; s < 3; ++s) device_->SetTexture(s, nullptr);
    t->Release();
}

}  // namespace
}  // namespace gltest

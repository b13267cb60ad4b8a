/*
 * Checks which Direct3D 8 calls a graphics context makes, in what order and with what values, by
 * comparing them with the log of a recording device. A test notes the log's length, calls the
 * context and compares what was logged since then with an expected list; some tests also read back
 * what the context remembers. The log position is shared by the fixture, the table runner and the
 * tests, so it must be moved past set-up calls before a comparison. Rows of one table run in order
 * on the same context, and some depend on state left by earlier rows.
 */
#include <cmath>
#include <functional>
#include <numbers>

#include "3deng_dx8/math/Color.h"
#include "EngineFixture.h"

namespace {

// GoogleTest builds a new fixture and runs SetUp for each test, so a test starts from a newly
// created context and cannot inherit culling, filter or matrix settings from another test.
class ContextTest : public RecordingTest {
protected:
    void SetUp() override {
        RecordingTest::SetUp();
        EngineSettings settings = GoodSettings();
        context = Create(settings);
        // A fatal failure in SetUp keeps GoogleTest from running the test body, which is why the
        // tests use the context without checking it for null.
        ASSERT_NE(context, nullptr);
        device = context->device;
        // Whatever creating the context logged lies before this position and stays out of the
        // first comparison.
        mark = RecordCalls().Size();
    }

    // The calls since the last mark, leaving out getters and descriptions, and a new mark.
    RecordLog::List Sent() {
        // Getters change nothing on the device, so a test using this list does not depend on how
        // often the context asks for a buffer's size or a texture's surface.
        RecordLog::List calls = RecordCalls().Without({RecordOp::GetDesc, RecordOp::GetSurfaceLevel}, mark);
        mark = RecordCalls().Size();
        return calls;
    }

    GraphicsContext* context = nullptr;
    IDirect3DDevice8* device = nullptr;
    // Index in the log of the first call not yet examined. Calls pile up behind it until Sent,
    // RunCases or the test itself moves it.
    std::size_t mark = 0;
};

using Op = std::function<void(GraphicsContext&)>;

// One row of a table: a label for failure messages, the operation, and the exact calls it must
// cause. The expected list is built together with the table, so a pointer used in it must already
// have its final value by then.
struct Case {
    const char* label;
    Op op;
    RecordLog::List expected;
};

// Runs the rows in order without resetting the context between them, so reordering or removing a
// row can change what later rows send. The mark is left before the last row's calls, not after
// them; a caller that goes on to use Sent must move it first.
void RunCases(GraphicsContext& context, std::size_t& mark, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        mark = RecordCalls().Size();
        c.op(context);
        // Compares the raw log, getters included, unlike Sent. An empty expected list therefore
        // means that the operation made no logged call at all.
        EXPECT_EQ(RecordCalls().Since(mark), c.expected);
    }
}

TEST_F(ContextTest, RenderStatesAreSentEveryTime) {
    // The first rows form a chain: front face 1 is remembered as clockwise while culling is off,
    // and is sent once culling goes on. The write mask has bits 1, 2, 4 and 8 for red, green, blue
    // and alpha, so leaving out green gives 1 + 4 + 8 = 13. SetStencilOps takes fail, depth-fail,
    // pass, but sends pass first. For the ambient colour, 0.5 * 255 = 127.5 is cut down to 127, or
    // 0x7F, and alpha goes into the top byte.
    const std::vector<Case> cases = {
        {"culling off",
         [](GraphicsContext& g) { g.SetCulling(false); },
         {rec::RenderState(D3DRS_CULLMODE, D3DCULL_NONE)}},
        {"culling off again is sent again",
         [](GraphicsContext& g) { g.SetCulling(false); },
         {rec::RenderState(D3DRS_CULLMODE, D3DCULL_NONE)}},
        {"front face while culling is off sends nothing", [](GraphicsContext& g) { g.SetFrontFace(1); }, {}},
        {"culling on sends the mode chosen last",
         [](GraphicsContext& g) { g.SetCulling(true); },
         {rec::RenderState(D3DRS_CULLMODE, D3DCULL_CW)}},
        {"front face 2 while culling is on",
         [](GraphicsContext& g) { g.SetFrontFace(2); },
         {rec::RenderState(D3DRS_CULLMODE, D3DCULL_CCW)}},
        {"front face 3 culls clockwise",
         [](GraphicsContext& g) { g.SetFrontFace(3); },
         {rec::RenderState(D3DRS_CULLMODE, D3DCULL_CW)}},
        {"off and on restores the last mode",
         [](GraphicsContext& g) {
             // Both calls must reach the device: switching off sends D3DCULL_NONE but leaves the
             // remembered mode alone, so switching on can send the clockwise mode set by front
             // face 3 in the row before.
             g.SetCulling(false);
             g.SetCulling(true);
         },
         {rec::RenderState(D3DRS_CULLMODE, D3DCULL_NONE), rec::RenderState(D3DRS_CULLMODE, D3DCULL_CW)}},
        {"colour write mask",
         [](GraphicsContext& g) { g.SetColorWriteMask(true, false, true, true); },
         {rec::RenderState(D3DRS_COLORWRITEENABLE, 13)}},
        {"no colour writes",
         [](GraphicsContext& g) { g.SetColorWriteMask(false, false, false, false); },
         {rec::RenderState(D3DRS_COLORWRITEENABLE, 0)}},
        {"alpha blending",
         [](GraphicsContext& g) { g.SetAlphaBlending(true); },
         {rec::RenderState(D3DRS_ALPHABLENDENABLE, 1)}},
        {"blend factors",
         [](GraphicsContext& g) { g.SetBlendFactors(D3DBLEND_SRCALPHA, D3DBLEND_ONE); },
         {rec::RenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA), rec::RenderState(D3DRS_DESTBLEND, D3DBLEND_ONE)}},
        {"depth test", [](GraphicsContext& g) { g.SetDepthTest(false); }, {rec::RenderState(D3DRS_ZENABLE, 0)}},
        {"depth write", [](GraphicsContext& g) { g.SetDepthWrite(true); }, {rec::RenderState(D3DRS_ZWRITEENABLE, 1)}},
        {"stencil test",
         [](GraphicsContext& g) { g.SetStencilTest(true); },
         {rec::RenderState(D3DRS_STENCILENABLE, 1)}},
        {"stencil ops go pass, fail, depth-fail",
         [](GraphicsContext& g) { g.SetStencilOps(D3DSTENCILOP_ZERO, D3DSTENCILOP_INCR, D3DSTENCILOP_DECR); },
         {rec::RenderState(D3DRS_STENCILPASS, D3DSTENCILOP_DECR),
          rec::RenderState(D3DRS_STENCILFAIL, D3DSTENCILOP_ZERO),
          rec::RenderState(D3DRS_STENCILZFAIL, D3DSTENCILOP_INCR)}},
        {"stencil func",
         [](GraphicsContext& g) { g.SetStencilFunc(D3DCMP_NOTEQUAL); },
         {rec::RenderState(D3DRS_STENCILFUNC, D3DCMP_NOTEQUAL)}},
        {"stencil ref", [](GraphicsContext& g) { g.SetStencilRef(7); }, {rec::RenderState(D3DRS_STENCILREF, 7)}},
        {"texture factor",
         [](GraphicsContext& g) { g.SetTextureFactor(0x80FF4020u); },
         {rec::RenderState(D3DRS_TEXTUREFACTOR, 0x80FF4020u)}},
        {"lighting", [](GraphicsContext& g) { g.SetLighting(false); }, {rec::RenderState(D3DRS_LIGHTING, 0)}},
        {"colour vertex", [](GraphicsContext& g) { g.SetColorVertex(true); }, {rec::RenderState(D3DRS_COLORVERTEX, 1)}},
        {"ambient packs the colour",
         [](GraphicsContext& g) { g.SetAmbient(Color(1.0f, 0.5f, 0.0f, 1.0f)); },
         {rec::RenderState(D3DRS_AMBIENT, 0xFFFF7F00u)}},
        {"shade mode",
         [](GraphicsContext& g) { g.SetShadeMode(D3DSHADE_FLAT); },
         {rec::RenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT)}},
        {"specular", [](GraphicsContext& g) { g.SetSpecular(false); }, {rec::RenderState(D3DRS_SPECULARENABLE, 0)}},
        {"shaders",
         [](GraphicsContext& g) {
             // Handles go through unchanged, and 0 is sent like any other value: it is how
             // Direct3D 8 selects the fixed pixel pipeline.
             g.SetVertexShader(0x1458);
             g.SetPixelShader(0);
             g.DeleteVertexShader(5);
         },
         {rec::VertexShader(0x1458), rec::PixelShader(0), rec::DeleteVertexShader(5)}},
    };
    RunCases(*context, mark, cases);
}

TEST_F(ContextTest, FiltersAndMipMapping) {
    // The three states one filter change sends to a stage, in the order they are expected: minify,
    // magnify, mip. The first two share a value; the mip filter is separate because it differs for
    // bilinear and anisotropic filtering and while mip-mapping is off.
    auto filters = [](DWORD stage, DWORD filter, DWORD mip) {
        return RecordLog::List{rec::StageState(stage, D3DTSS_MINFILTER, filter),
                               rec::StageState(stage, D3DTSS_MAGFILTER, filter),
                               rec::StageState(stage, D3DTSS_MIPFILTER, mip)};
    };
    // Concatenates partial lists in argument order, since the comparison covers the order of calls
    // as well as their content.
    auto join = [](std::initializer_list<RecordLog::List> parts) {
        RecordLog::List all;
        for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    // Expected mip filters are point for point and bilinear, linear for trilinear and anisotropic;
    // an unlisted value such as 5 is used for all three states. The all-stages form runs stage by
    // stage from 0 to 3, finishing the three states of one stage before the next. The bare numbers
    // in the expected lists are D3DTEXF_NONE (0) and D3DTEXF_POINT (1).
    const std::vector<Case> cases = {
        {"point", [](GraphicsContext& g) { g.SetTextureFilter(TextureFilter::Point, 1); },
         filters(1, D3DTEXF_POINT, D3DTEXF_POINT)},
        {"bilinear", [](GraphicsContext& g) { g.SetTextureFilter(TextureFilter::Bilinear, 0); },
         filters(0, D3DTEXF_LINEAR, D3DTEXF_POINT)},
        {"trilinear", [](GraphicsContext& g) { g.SetTextureFilter(TextureFilter::Trilinear, 2); },
         filters(2, D3DTEXF_LINEAR, D3DTEXF_LINEAR)},
        {"anisotropic", [](GraphicsContext& g) { g.SetTextureFilter(TextureFilter::Anisotropic, 3); },
         filters(3, D3DTEXF_ANISOTROPIC, D3DTEXF_LINEAR)},
        {"other value passes through", [](GraphicsContext& g) { g.SetTextureFilter(static_cast<TextureFilter>(5), 0); },
         filters(0, 5, 5)},
        {"every stage", [](GraphicsContext& g) { g.SetTextureFilter(TextureFilter::Point, AllTextureStages); },
         join({filters(0, 1, 1), filters(1, 1, 1), filters(2, 1, 1), filters(3, 1, 1)})},
        {"mip-mapping off, then trilinear sends no mip filter",
         [](GraphicsContext& g) {
             // Trilinear would normally send a linear mip filter. With mip-mapping off the stage
             // gets D3DTEXF_NONE instead, but linear is still remembered, and the next row depends
             // on that.
             g.SetMipmapping(false, 0);
             g.SetTextureFilter(TextureFilter::Trilinear, 0);
         },
         join({{rec::StageState(0, D3DTSS_MIPFILTER, D3DTEXF_NONE)}, filters(0, D3DTEXF_LINEAR, D3DTEXF_NONE)})},
        {"mip-mapping on sends the remembered filter",
         [](GraphicsContext& g) { g.SetMipmapping(true, 0); },
         {rec::StageState(0, D3DTSS_MIPFILTER, D3DTEXF_LINEAR)}},
        {"the remembered filter is one for all stages",
         [](GraphicsContext& g) {
             // Stage 0 last had trilinear filtering, yet it receives the point filter that
             // bilinear on stage 1 has just stored. A caller using different filters per stage
             // must keep this in mind when it turns mip-mapping back on.
             g.SetTextureFilter(TextureFilter::Bilinear, 1);
             g.SetMipmapping(true, 0);
         },
         join({filters(1, D3DTEXF_LINEAR, D3DTEXF_POINT), {rec::StageState(0, D3DTSS_MIPFILTER, D3DTEXF_POINT)}})},
        {"mip-mapping on every stage",
         [](GraphicsContext& g) { g.SetMipmapping(false, AllTextureStages); },
         {rec::StageState(0, D3DTSS_MIPFILTER, 0), rec::StageState(1, D3DTSS_MIPFILTER, 0),
          rec::StageState(2, D3DTSS_MIPFILTER, 0), rec::StageState(3, D3DTSS_MIPFILTER, 0)}},
    };
    RunCases(*context, mark, cases);

    // With no stages the all-stage forms send nothing, but still remember.
    context->textureStageCount = 0;
    // RunCases left the mark before its last row, so without this line the four calls of that row
    // would show up in the empty list expected below.
    mark = RecordCalls().Size();
    context->SetTextureFilter(TextureFilter::Anisotropic, AllTextureStages);
    context->SetMipmapping(true, AllTextureStages);
    EXPECT_EQ(Sent(), RecordLog::List{});
    // The last row left mip-mapping off with a point filter remembered. Anisotropic must change
    // that to linear even while mip-mapping is off and no stage exists to receive it.
    EXPECT_EQ(context->mipFilter, D3DTEXF_LINEAR);
    EXPECT_TRUE(context->mipmapping);
}

TEST_F(ContextTest, TextureStages) {
    IDirect3DTexture8* texture = nullptr;
    // Created before the table because its rows store the pointer itself in the expected calls.
    // RunCases sets its own mark, so this call is not compared.
    ASSERT_EQ(device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture), D3D_OK);
    // A third operation argument of 0 means there is none, and its state is then not sent at all,
    // so the stage keeps its earlier value; SetAlphaOp may leave the parameter out. Flags are
    // passed on combined: D3DTSS_TCI_CAMERASPACENORMAL is 0x10000, which with coordinate set 1
    // gives 0x10001, and D3DTTFF_PROJECTED (0x100) with D3DTTFF_COUNT2 (2) gives 0x102.
    const std::vector<Case> cases = {
        {"bind", [&](GraphicsContext& g) { g.SetTexture(1, texture); }, {rec::Texture(1, texture)}},
        {"unbind", [](GraphicsContext& g) { g.SetTexture(1, nullptr); }, {rec::Texture(1, nullptr)}},
        {"disable",
         [](GraphicsContext& g) { g.DisableStage(2); },
         {rec::StageState(2, D3DTSS_COLOROP, D3DTOP_DISABLE)}},
        {"colour op without argument 0",
         [](GraphicsContext& g) { g.SetColorOp(1, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT, 0); },
         {rec::StageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE), rec::StageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE),
          rec::StageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT)}},
        {"colour op with argument 0",
         [](GraphicsContext& g) { g.SetColorOp(0, D3DTOP_LERP, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTA_TFACTOR); },
         {rec::StageState(0, D3DTSS_COLOROP, D3DTOP_LERP), rec::StageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE),
          rec::StageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE), rec::StageState(0, D3DTSS_COLORARG0, D3DTA_TFACTOR)}},
        {"alpha op without argument 0",
         [](GraphicsContext& g) { g.SetAlphaOp(3, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_CURRENT); },
         {rec::StageState(3, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1), rec::StageState(3, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE),
          rec::StageState(3, D3DTSS_ALPHAARG2, D3DTA_CURRENT)}},
        {"alpha op with argument 0",
         [](GraphicsContext& g) { g.SetAlphaOp(0, D3DTOP_MULTIPLYADD, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTA_SPECULAR); },
         {rec::StageState(0, D3DTSS_ALPHAOP, D3DTOP_MULTIPLYADD), rec::StageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE),
          rec::StageState(0, D3DTSS_ALPHAARG2, D3DTA_CURRENT), rec::StageState(0, D3DTSS_ALPHAARG0, D3DTA_SPECULAR)}},
        {"texture coordinate index",
         [](GraphicsContext& g) { g.SetTexCoordIndex(1, D3DTSS_TCI_CAMERASPACENORMAL | 1); },
         {rec::StageState(1, D3DTSS_TEXCOORDINDEX, 0x10001)}},
        {"texture transform flags",
         [](GraphicsContext& g) { g.SetTextureTransformFlags(2, D3DTTFF_COUNT2 | D3DTTFF_PROJECTED); },
         {rec::StageState(2, D3DTSS_TEXTURETRANSFORMFLAGS, 0x102)}},
    };
    RunCases(*context, mark, cases);
    texture->Release();
}

TEST_F(ContextTest, FrameAndRenderTarget) {
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(64, 64, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture),
              D3D_OK);
    IDirect3DSurface8* level0 = nullptr;
    ASSERT_EQ(texture->GetSurfaceLevel(0, &level0), D3D_OK);
    // GetSurfaceLevel added a reference. It can be given back at once because the pointer is used
    // just for comparison and the texture, which owns the level, lives until the end of the test.
    level0->Release();
    mark = RecordCalls().Size();

    // Colour clears leave depth and stencil alone and pass 1.0 and 0 for them. A texture target is
    // set without a depth buffer. The stencil value 0x1FF arrives as 0xFF, the largest an 8-bit
    // stencil can hold. Restoring twice sends the default pair twice: the context does not skip a
    // target that is already set.
    context->ClearTarget(0x11223344u);
    context->SetRenderTargetTexture(texture);
    context->ClearTarget(0);
    context->ClearDepth(0.5f, 0x1FF);
    context->RestoreRenderTarget();
    context->RestoreRenderTarget();
    context->Present();
    EXPECT_EQ(Sent(), (RecordLog::List{
                          rec::Clear(0, nullptr, D3DCLEAR_TARGET, 0x11223344u, 1.0f, 0),
                          rec::SetRenderTarget(level0, nullptr),
                          rec::Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0),
                          rec::Clear(0, nullptr, D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 0.5f, 0xFF),
                          rec::SetRenderTarget(context->defaultRenderTarget, context->defaultDepthStencil),
                          rec::SetRenderTarget(context->defaultRenderTarget, context->defaultDepthStencil),
                          rec::Present(),
                      }));
    texture->Release();
}

TEST_F(ContextTest, DrawingCountsTrianglesAsAList) {
    // Zeroed room for seven vertices at 68 bytes each, the stride the draw calls are expected to
    // pass.
    const BYTE vertices[7 * 68] = {};
    const WORD indices[9] = {0, 1, 2, 2, 1, 3, 3, 4, 5};
    // Seven vertices make 7 / 3 = 2 whole triangles and the leftover vertex is not drawn. Two
    // vertices make none, but the call is still sent with a count of 0 and reports success.
    EXPECT_TRUE(context->DrawPrimitives(vertices, 7));
    EXPECT_TRUE(context->DrawPrimitives(vertices, 2));
    // Changes the type passed to the device but not the counting: nine indices give 9 / 3 = 3
    // primitives, although a strip of nine indices could hold seven. The setter itself makes no
    // device call.
    context->SetPrimitiveType(D3DPT_TRIANGLESTRIP);
    EXPECT_TRUE(context->DrawIndexedPrimitives(vertices, indices, 6, 9));
    EXPECT_EQ(Sent(),
              (RecordLog::List{
                  rec::DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, vertices, 68),
                  rec::DrawPrimitiveUP(D3DPT_TRIANGLELIST, 0, vertices, 68),
                  rec::DrawIndexedPrimitiveUP(D3DPT_TRIANGLESTRIP, 0, 6, 3, indices, D3DFMT_INDEX16, vertices, 68),
              }));

    // Makes the next DrawPrimitiveUP fail, to show that the device's error comes back as false
    // instead of being swallowed.
    RecordConfig().faults.push_back(RecordFault{RecordOp::DrawPrimitiveUP, 0, 1, D3DERR_INVALIDCALL});
    EXPECT_FALSE(context->DrawPrimitives(vertices, 3));
    RecordConfig().faults.clear();
}

TEST_F(ContextTest, DrawBuffersUnbindsAfterwards) {
    IDirect3DVertexBuffer8* vertexBuffer = nullptr;
    // The size is given in vertices, so this buffer takes 10 * 68 = 680 bytes, while the index
    // buffer below is sized in bytes.
    ASSERT_TRUE(context->CreateVertexBuffer(10, 0, &vertexBuffer));
    IDirect3DIndexBuffer8* indexBuffer = nullptr;
    ASSERT_EQ(device->CreateIndexBuffer(36, 0, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &indexBuffer), D3D_OK);
    mark = RecordCalls().Size();

    // The caller passes no counts; they follow from the buffers. The vertex buffer holds 680 / 68
    // = 10 vertices, and 36 bytes hold 18 indices of 16 bits, which make 6 triangles. Sent leaves
    // out the GetDesc calls used to look up sizes.
    EXPECT_TRUE(context->DrawBuffers(vertexBuffer, indexBuffer));
    EXPECT_EQ(Sent(), (RecordLog::List{
                          rec::StreamSource(0, vertexBuffer, 68),
                          rec::Indices(indexBuffer, 0),
                          rec::DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 10, 0, 6),
                          rec::Indices(nullptr, 0),
                          rec::StreamSource(0, nullptr, 0),
                      }));

    RecordConfig().faults.push_back(RecordFault{RecordOp::DrawIndexedPrimitive, 0, 1, D3DERR_INVALIDCALL});
    // A failed draw must not return early and leave the buffers bound.
    EXPECT_FALSE(context->DrawBuffers(vertexBuffer, indexBuffer));
    RecordConfig().faults.clear();
    // Two calls bind the buffers and two unbind them; 4 therefore shows that the unbinding also
    // ran after the failure.
    EXPECT_EQ(RecordCalls().Only({RecordOp::SetIndices, RecordOp::SetStreamSource}, mark).size(), 4u);

    indexBuffer->Release();
    vertexBuffer->Release();
}

TEST_F(ContextTest, BuffersAreCreatedAndLockedByUsage) {
    IDirect3DVertexBuffer8* dynamicBuffer = nullptr;
    IDirect3DVertexBuffer8* staticBuffer = nullptr;
    IDirect3DIndexBuffer8* dynamicIndices = nullptr;
    ASSERT_TRUE(context->CreateVertexBuffer(4, D3DUSAGE_DYNAMIC, &dynamicBuffer));
    ASSERT_TRUE(context->CreateVertexBuffer(3, 0, &staticBuffer));
    ASSERT_EQ(device->CreateIndexBuffer(12, D3DUSAGE_DYNAMIC, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &dynamicIndices),
              D3D_OK);
    // Sizes are vertex counts times 68, and the usage goes through unchanged. The filter leaves
    // out the index buffer made directly on the device.
    EXPECT_EQ(RecordCalls().Only({RecordOp::CreateVertexBuffer}, mark),
              (RecordLog::List{rec::CreateVertexBuffer(4 * 68, D3DUSAGE_DYNAMIC, 0x1458, D3DPOOL_DEFAULT),
                               rec::CreateVertexBuffer(3 * 68, 0, 0x1458, D3DPOOL_DEFAULT)}));
    mark = RecordCalls().Size();

    BYTE* data = nullptr;
    // The lock functions receive just the buffer, so the caller has no say in the flags; they
    // follow from the usage the buffer was created with. Offset and size 0 lock the whole buffer.
    ASSERT_TRUE(LockVertexBuffer(dynamicBuffer, &data));
    EXPECT_NE(data, nullptr);
    EXPECT_EQ(UnlockBuffer(dynamicBuffer), D3D_OK);
    ASSERT_TRUE(LockVertexBuffer(staticBuffer, &data));
    EXPECT_EQ(UnlockBuffer(staticBuffer), D3D_OK);
    WORD* indices = nullptr;
    ASSERT_TRUE(LockIndexBuffer(dynamicIndices, &indices));
    EXPECT_NE(indices, nullptr);
    EXPECT_EQ(UnlockBuffer(dynamicIndices), D3D_OK);
    // Dynamic buffers of both kinds are locked with discard and no-overwrite, the static one with
    // no flags, because Direct3D accepts those two flags for dynamic buffers only. Each lock must
    // be followed by its unlock before the next one.
    EXPECT_EQ(RecordCalls().Only({RecordOp::Lock, RecordOp::Unlock}, mark),
              (RecordLog::List{rec::Lock(0, 0, D3DLOCK_DISCARD | D3DLOCK_NOOVERWRITE), rec::Call(RecordOp::Unlock),
                               rec::Lock(0, 0, 0), rec::Call(RecordOp::Unlock),
                               rec::Lock(0, 0, D3DLOCK_DISCARD | D3DLOCK_NOOVERWRITE), rec::Call(RecordOp::Unlock)}));

    RecordConfig().faults.push_back(RecordFault{RecordOp::CreateVertexBuffer, 0, 1, D3DERR_OUTOFVIDEOMEMORY});
    IDirect3DVertexBuffer8* failed = nullptr;
    // An allocation failure is reported as false rather than raised, so callers have to check the
    // result before using the buffer.
    EXPECT_FALSE(context->CreateVertexBuffer(4, 0, &failed));
    RecordConfig().faults.clear();

    dynamicIndices->Release();
    staticBuffer->Release();
    dynamicBuffer->Release();
}

TEST_F(ContextTest, MaterialAndTransforms) {
    D3DMATERIAL8 material{};
    material.Diffuse = {1.0f, 0.5f, 0.25f, 1.0f};
    material.Power = 8.0f;
    Matrix4x4 m;
    m.Translate(1.0f, 2.0f, 3.0f);
    Matrix4x4 n;
    n.RotateXYZ(0.3f, 0.2f, 0.1f);

    // Eight calls but six expected entries: world index 256 and texture index 8 lie one past the
    // last valid slots, 255 and 7, and are ignored without a device call. Two different matrices
    // are used so that a mix-up between the transforms shows.
    context->SetMaterial(material);
    context->SetWorldMatrix(m, 0);
    context->SetWorldMatrix(n, 255);
    context->SetWorldMatrix(n, 256);
    context->SetViewMatrix(n);
    context->SetProjectionMatrix(m);
    context->SetTextureMatrix(m, 7);
    context->SetTextureMatrix(m, 8);
    EXPECT_EQ(Sent(), (RecordLog::List{
                          rec::Material(material),
                          rec::Transform(D3DTS_WORLDMATRIX(0), ToD3D(m)),
                          rec::Transform(D3DTS_WORLDMATRIX(255), ToD3D(n)),
                          rec::Transform(D3DTS_VIEW, ToD3D(n)),
                          rec::Transform(D3DTS_PROJECTION, ToD3D(m)),
                          rec::Transform(static_cast<D3DTRANSFORMSTATETYPE>(D3DTS_TEXTURE0 + 7), ToD3D(m)),
                      }));
    // The context also keeps its own copies, which is what billboard mode and SaveState work from.
    EXPECT_TRUE(context->worldMatrices[255] == n);
    EXPECT_TRUE(context->GetViewMatrix() == n);
    EXPECT_TRUE(context->textureMatrices[7] == m);
}

// --- Billboard mode ------------------------------------------------------------------------

Vector3 MapDirection(const Matrix4x4& m, const Vector3& d) {
    return Vector3(d.x * m.m[0][0] + d.y * m.m[1][0] + d.z * m.m[2][0],
                   d.x * m.m[0][1] + d.y * m.m[1][1] + d.z * m.m[2][1],
                   d.x * m.m[0][2] + d.y * m.m[1][2] + d.z * m.m[2][2]);
}

// The direction must not be parallel to the y axis, which serves as the up vector here: the two
// would then span no plane and the view's sideways axis would be undefined.
Matrix4x4 ViewAlong(const Vector3& eye, const Vector3& direction) {
    Matrix4x4 view;
    LookAt(view, eye, eye + direction, Vector3(0.0f, 1.0f, 0.0f));
    return view;
}

// Compares element by element with an absolute tolerance. The checks are non-fatal, so one run
// lists all elements that differ, with their row and column.
void ExpectNear(const Matrix4x4& actual, const Matrix4x4& expected, float tolerance) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(actual.m[r][c], expected.m[r][c], tolerance) << "m[" << r << "][" << c << "]";
    }
}

TEST_F(ContextTest, BillboardFacesHorizontalViewsAndKeepsThePosition) {
    Matrix4x4 world;
    // The scale and the tilted rotation are there to be discarded by the billboard. The
    // translation comes last, so neither of them alters the position (5, -2, 7).
    world.Scale(3.0f, 3.0f, 3.0f);
    world.RotateXYZ(0.4f, 1.0f, 0.2f);
    world.Translate(5.0f, -2.0f, 7.0f);
    context->SetWorldMatrix(world, 0);

    // Every whole degree of horizontal direction, among them the ones where rounding pushes
    // the cosine past -1.
    for (int degrees = 0; degrees < 360; ++degrees) {
        SCOPED_TRACE(degrees);
        const float angle = static_cast<float>(degrees) * (std::numbers::pi_v<float> / 180.0f);
        // Angle 0 looks along +z and 90 degrees along +x, with y fixed at 0.
        const Vector3 d(std::sin(angle), 0.0f, std::cos(angle));
        context->SetViewMatrix(ViewAlong(Vector3(1.0f, 2.0f, 3.0f), d));
        const Matrix4x4 b = context->BillboardMatrix();
        // An arccosine of a value slightly below -1 is NaN. Checking for this first names the
        // broken element and ends the test before the comparisons.
        for (int i = 0; i < 16; ++i) ASSERT_TRUE(std::isfinite(b.Data()[i])) << i;
        // Position kept, scale dropped, the quad's -z axis turned along the view.
        EXPECT_NEAR(b.m[3][0], 5.0f, 1e-5f);
        EXPECT_NEAR(b.m[3][1], -2.0f, 1e-5f);
        EXPECT_NEAR(b.m[3][2], 7.0f, 1e-5f);
        // The allowance for the direction is wider than for the position because an arccosine is
        // steep near -1: a rounding error of 1e-7 in the cosine moves the angle by about 4.5e-4.
        const Vector3 facing = MapDirection(b, Vector3(0.0f, 0.0f, -1.0f));
        EXPECT_NEAR(facing.x, d.x, 1e-3f);
        EXPECT_NEAR(facing.y, d.y, 1e-3f);
        EXPECT_NEAR(facing.z, d.z, 1e-3f);
        // The world matrix scaled by 3, so a length of 1 shows that its scale is gone.
        EXPECT_NEAR(MapDirection(b, Vector3(1.0f, 0.0f, 0.0f)).Length(), 1.0f, 1e-5f);
    }
}

TEST_F(ContextTest, BillboardLookingAlongZTurnsHalfway) {
    // d = (0, 0, 1): d.x is 0, so the yaw is -arctan(+infinity) - pi/2 = -pi.
    Matrix4x4 world;
    world.Translate(1.0f, 2.0f, 3.0f);
    context->SetWorldMatrix(world, 0);
    // A default matrix is the identity, which as a view looks along +z.
    context->SetViewMatrix(Matrix4x4());
    Matrix4x4 expected;
    expected.RotateXYZ(0.0f, -std::numbers::pi_v<float>, 0.0f);
    expected.Translate(1.0f, 2.0f, 3.0f);
    // The sign of the half turn does not matter: sin(pi) in float is off from 0 by about 9e-8, so
    // turning by -pi or +pi agrees within the tolerance.
    ExpectNear(context->BillboardMatrix(), expected, 1e-6f);
}

TEST_F(ContextTest, BillboardLookingStraightUpOrDownIsDefined) {
    // No horizontal view direction: yaw 0, then a quarter turn about x.
    Matrix4x4 world;
    world.Translate(4.0f, 5.0f, 6.0f);
    context->SetWorldMatrix(world, 0);
    Matrix4x4 expected;
    // std::acos(0.0f) is pi / 2. The same quarter turn is expected for both directions, so looking
    // up and looking down give the same billboard.
    expected.RotateAxis(Vector3(1.0f, 0.0f, 0.0f), std::acos(0.0f));
    expected.Translate(4.0f, 5.0f, 6.0f);
    for (float y : {1.0f, -1.0f}) {
        SCOPED_TRACE(y);
        Matrix4x4 view;
        // Up is +z here because the usual +y would be parallel to the view direction.
        LookAt(view, Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, y, 0.0f), Vector3(0.0f, 0.0f, 1.0f));
        context->SetViewMatrix(view);
        const Matrix4x4 b = context->BillboardMatrix();
        for (int i = 0; i < 16; ++i) ASSERT_TRUE(std::isfinite(b.Data()[i])) << i;
        ExpectNear(b, expected, 1e-6f);
    }
}

TEST_F(ContextTest, BillboardModeRedirectsWorldAndViewChanges) {
    Matrix4x4 world;
    world.Translate(1.0f, 2.0f, 3.0f);
    const Matrix4x4 view = ViewAlong(Vector3(0.0f, 0.0f, -10.0f), Vector3(0.6f, 0.0f, 0.8f));
    context->SetWorldMatrix(world, 0);
    mark = RecordCalls().Size();

    // While the mode is on, a world or view change sends the recomputed billboard as the world
    // transform in place of its own matrix. BillboardMatrix makes no device call, so the expected
    // values can be read between the steps.
    context->SetBillboard(true);
    const Matrix4x4 firstBillboard = context->BillboardMatrix();
    context->SetViewMatrix(view);
    const Matrix4x4 turned = context->BillboardMatrix();
    Matrix4x4 moved;
    moved.Translate(-4.0f, 0.0f, 9.0f);
    context->SetWorldMatrix(moved, 0);
    const Matrix4x4 movedBillboard = context->BillboardMatrix();
    context->SetWorldMatrix(moved, 3);
    // Leaving the mode sends world matrix 0, and does so again when the mode is already off. The
    // view set in the meantime is not sent here, although the context remembers it.
    context->SetBillboard(false);
    context->SetBillboard(false);
    EXPECT_EQ(Sent(), (RecordLog::List{
                          rec::Transform(D3DTS_WORLD, ToD3D(firstBillboard)),
                          rec::Transform(D3DTS_WORLD, ToD3D(turned)),  // not the view
                          rec::Transform(D3DTS_WORLD, ToD3D(movedBillboard)),
                          rec::Transform(D3DTS_WORLD, ToD3D(movedBillboard)),  // any index: the billboard again
                          rec::Transform(D3DTS_WORLD, ToD3D(moved)),
                          rec::Transform(D3DTS_WORLD, ToD3D(moved)),
                      }));
    EXPECT_TRUE(context->GetViewMatrix() == view);
    EXPECT_TRUE(context->worldMatrices[0] == moved);
    EXPECT_TRUE(context->worldMatrices[3] == moved);
    // The billboard takes its position from world matrix 0, so it follows the move even though its
    // rotation comes from the view.
    EXPECT_NEAR(movedBillboard.m[3][0], -4.0f, 1e-6f);
    EXPECT_NEAR(movedBillboard.m[3][2], 9.0f, 1e-6f);
    EXPECT_FALSE(turned == firstBillboard);
}

// Frames played out of the show put back what the context remembers, and only that: nothing is
// sent, and the operations that combine remembered values go on from the saved ones.
TEST_F(ContextTest, SavedStateComesBackWithoutSendingAnything) {
    // These settings are chosen so that the remembered values differ from what is active:
    // counterclockwise culling behind culling that is off, and a linear mip filter behind
    // mip-mapping that is off.
    context->SetFrontFace(2);
    context->SetCulling(false);
    context->SetTextureFilter(TextureFilter::Trilinear, 0);
    context->SetMipmapping(false, 0);
    Matrix4x4 world, view;
    world.Translate(1.0f, 2.0f, 3.0f);
    view.Translate(0.0f, 0.0f, 5.0f);
    context->SetWorldMatrix(world, 7);
    context->SetViewMatrix(view);
    const GraphicsContext::SavedState saved = context->SaveState();

    Matrix4x4 other;
    other.Translate(-9.0f, 0.0f, 0.0f);
    // Overwrites the remembered values with different ones, so a restore that missed one of those
    // checked below would be noticed.
    context->SetFrontFace(1);
    context->SetCulling(true);
    context->SetTextureFilter(TextureFilter::Point, 0);
    context->SetMipmapping(true, 0);
    context->SetWorldMatrix(other, 7);
    context->SetWorldMatrix(other, 0);
    context->SetViewMatrix(other);
    context->SetBillboard(true);
    context->SetPrimitiveType(D3DPT_POINTLIST);
    // Called to move the mark; the list of calls made so far is dropped.
    Sent();

    context->RestoreState(saved);
    EXPECT_EQ(Sent(), RecordLog::List{});
    EXPECT_TRUE(context->GetViewMatrix() == view);
    // Each of these calls sends a remembered value, which makes the restore visible:
    // counterclockwise instead of the later clockwise, linear instead of point, and for world
    // matrix 0 the identity it had when saved instead of the later translation.
    context->SetCulling(true);
    context->SetMipmapping(true, 0);
    context->SetBillboard(false);
    EXPECT_EQ(Sent(), (RecordLog::List{
                          rec::RenderState(D3DRS_CULLMODE, D3DCULL_CCW),
                          rec::StageState(0, D3DTSS_MIPFILTER, D3DTEXF_LINEAR),
                          rec::Transform(D3DTS_WORLD, ToD3D(Matrix4x4())),
                      }));
    // The snapshot holds its own matrices, so setting slot 7 after the save did not change it.
    EXPECT_TRUE(saved.worldMatrices[7] == world);
}

// A program drawing into surfaces of its own hands them to the context, which returns to them and
// lets go of the device's.
TEST_F(ContextTest, ReplacedDefaultTargetsAreTheOnesReturnedTo) {
    IDirect3DSurface8* target = nullptr;
    IDirect3DSurface8* depth = nullptr;
    ASSERT_EQ(device->CreateRenderTarget(32, 32, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, TRUE, &target), D3D_OK);
    ASSERT_EQ(device->CreateDepthStencilSurface(32, 32, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, &depth), D3D_OK);
    IDirect3DSurface8* old = context->GetDefaultRenderTarget();
    // The added reference keeps the old surface usable after the context lets go of it. AddRef
    // returns the new count, which already includes this reference.
    const ULONG held = old->AddRef();
    Sent();

    // Replacing the defaults changes just what the context remembers. The device goes on using its
    // current target until the next RestoreRenderTarget sends the new pair.
    context->ReplaceDefaultTargets(target, depth);
    EXPECT_EQ(Sent(), RecordLog::List{});
    EXPECT_EQ(context->GetDefaultRenderTarget(), target);
    // Ours, and the context's two: the back buffer's and the depth buffer's references are the
    // device's own. The device still draws into the back buffer.
    EXPECT_EQ(old->Release(), held - 3);
    context->RestoreRenderTarget();
    EXPECT_EQ(Sent(), (RecordLog::List{rec::SetRenderTarget(target, depth)}));
}

}  // namespace

/*
 * Checks the marker that lights draw for themselves, using a context that records device calls.
 * Mark notes a place in the log and Sent returns what came after it, so setup must be finished
 * before Mark. The first test takes the quad's vertices and indices apart and then compares the
 * whole call list; the second shows that a target spot updates its direction as part of drawing.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "3deng_dx8/3dgeom/Vertex.h"
#include "3deng_dx8/objects/PointLight.h"
#include "3deng_dx8/objects/TargetSpotLight.h"
#include "3deng_dx8/textureman/TextureManager.h"
#include "tests/support/RecordContext.h"

namespace {

using LightMarker = RecordContextTest;

TEST_F(LightMarker, PointLightFlareFacesTheCamera) {
    PointLight light(Vector3(1, 2, 3), 1000, 1, 0, 0);
    light.SetColor(Color(1.0f, 0.5f, 0.25f, 1.0f));
    light.SetMultiplier(0.5f);
    light.Translate(10, 0, 0);
    // The texture call is compared with this pointer, and loading ahead of Mark keeps the load out
    // of the compared calls.
    IDirect3DTexture8* blob = context->GetTextureManager()->LoadTexture("STOCKTEX_BLOB");
    ASSERT_NE(blob, nullptr);
    Mark();
    light.DrawGizmo(context.get(), 4.0f);

    Matrix4x4 world;
    world.SetTranslation(1, 2, 3);
    // The light's own position is not part of PositionMatrix, so the two are combined: (1, 2, 3)
    // moved by 10 along x is (11, 2, 3).
    world = world.Multiply(light.PositionMatrix());
    RecordLog::List sent = Sent();
    ASSERT_EQ(sent.size(), 20u) << RecordCalls().Describe(mark);
    // Thirteen state calls precede the draw, so a state call added before it shifts this index.
    const RecordedCall& draw = sent[13];
    ASSERT_EQ(draw.op, RecordOp::DrawIndexedPrimitiveUP);
    std::vector<Vertex> v(4);
    ASSERT_EQ(draw.vertices.size(), sizeof(Vertex) * 4);
    std::memcpy(v.data(), draw.vertices.data(), draw.vertices.size());
    // Size 4 gives a half extent of 2. The corners run clockwise from the top left, with v growing
    // downwards.
    const Vector3 corners[] = {{-2, 2, 0}, {2, 2, 0}, {2, -2, 0}, {-2, -2, 0}};
    const Vector2 uvs[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(v[i].position, corners[i]);
        EXPECT_EQ(v[i].tex[0], uvs[i]);
        // Channels are truncated, not rounded: 1.0 * 0.5 * 255 = 127.5 gives 7F, 63.75 gives 3F
        // and 31.875 gives 1F.
        EXPECT_EQ(v[i].color, 0xFF7F3F1Fu);  // colour scaled by the multiplier, alpha kept
    }
    std::vector<std::uint16_t> indices(6);
    ASSERT_EQ(draw.indices.size(), 12u);
    std::memcpy(indices.data(), draw.indices.data(), 12);
    EXPECT_EQ(indices, (std::vector<std::uint16_t>{0, 2, 1, 0, 3, 2}));
    // These hold the addresses of the caller's vertex and index memory, which cannot be predicted.
    // Their contents are checked above, so they are cleared for the list comparison.
    sent[13].objects[0] = sent[13].objects[1] = nullptr;

    const auto world0 = static_cast<D3DTRANSFORMSTATETYPE>(256);
    // The billboard matrix replaces the light's world matrix just for the draw, and the world
    // matrix is put back straight after. Depth writes are off around the additive quad, and the
    // changed states are restored at the end.
    EXPECT_EQ(sent, (RecordLog::List{
                        rec::Texture(0, blob),
                        rec::StageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE),
                        rec::StageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE),
                        rec::StageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT),
                        rec::Texture(1, nullptr),
                        rec::RenderState(D3DRS_ALPHABLENDENABLE, 1),
                        rec::RenderState(D3DRS_SRCBLEND, D3DBLEND_ONE),
                        rec::RenderState(D3DRS_DESTBLEND, D3DBLEND_ONE),
                        rec::RenderState(D3DRS_COLORVERTEX, 1),
                        rec::RenderState(D3DRS_LIGHTING, 0),
                        rec::Transform(world0, ToD3D(world)),
                        rec::RenderState(D3DRS_ZWRITEENABLE, 0),
                        rec::Transform(world0, ToD3D(context->BillboardMatrix())),
                        rec::DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, nullptr, D3DFMT_INDEX16, nullptr, 68),
                        rec::Transform(world0, ToD3D(world)),
                        rec::RenderState(D3DRS_ZWRITEENABLE, 1),
                        rec::RenderState(D3DRS_ALPHABLENDENABLE, 0),
                        rec::RenderState(D3DRS_LIGHTING, 1),
                        rec::RenderState(D3DRS_COLORVERTEX, 0),
                        rec::Texture(0, nullptr),
                    }));
}

TEST_F(LightMarker, TargetSpotAimsBeforeDrawing) {
    TargetSpotLight light(Vector3(0, 10, 0), Vector3(0, 0, 0), 0.5f, 0.6f, 1000, 1, 0, 0);
    // A deliberately wrong direction: only aiming from (0, 10, 0) at the origin and normalising
    // gives (0, -1, 0).
    light.direction = Vector3(1, 0, 0);
    light.DrawGizmo(context.get(), 1.0f);
    EXPECT_EQ(light.direction, Vector3(0, -1, 0));
    EXPECT_EQ(RecordCalls().Count(RecordOp::DrawIndexedPrimitiveUP), 1u);
}

}  // namespace

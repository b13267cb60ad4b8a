/*
 * Checks the exact sequence of device calls an Object sends when it renders, for different
 * materials and texture stage counts. Each test sets up a plane, marks the call log, renders, and
 * builds the expected sequence with the chained Calls helpers. ExpectSent then compares the two
 * lists whole, so an extra, missing or reordered call fails. The fixture's base class supplies the
 * recording device and, at the end, checks that no device object is left alive.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "3deng_dx8/objects/Object.h"
#include "tests/support/RecordContext.h"

namespace {

// Expected device calls, written the way the renderer issues them.
struct Calls {
    RecordLog::List list;

    Calls& RS(D3DRENDERSTATETYPE state, DWORD value) {
        list.push_back(rec::RenderState(state, value));
        return *this;
    }
    Calls& Stage(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
        list.push_back(rec::StageState(stage, type, value));
        return *this;
    }
    Calls& Texture(DWORD stage, const void* texture) {
        list.push_back(rec::Texture(stage, texture));
        return *this;
    }
    Calls& ColorOp(DWORD stage, DWORD op, DWORD a1, DWORD a2) {
        return Stage(stage, D3DTSS_COLOROP, op).Stage(stage, D3DTSS_COLORARG1, a1).Stage(stage, D3DTSS_COLORARG2, a2);
    }
    Calls& AlphaOp(DWORD stage, DWORD op, DWORD a1, DWORD a2) {
        return Stage(stage, D3DTSS_ALPHAOP, op).Stage(stage, D3DTSS_ALPHAARG1, a1).Stage(stage, D3DTSS_ALPHAARG2, a2);
    }
    // Disabling the colour operation ends the texture cascade, so the stages after this one have
    // no effect and need no calls.
    Calls& Disable(DWORD stage) { return Stage(stage, D3DTSS_COLOROP, D3DTOP_DISABLE); }
    Calls& Blend(DWORD source, DWORD destination) {
        return RS(D3DRS_SRCBLEND, source).RS(D3DRS_DESTBLEND, destination);
    }
    Calls& TextureMatrix(DWORD stage, const Matrix4x4& m) {
        // The texture transform states are numbered consecutively, so adding the stage to the
        // first one selects the right state.
        list.push_back(rec::Transform(static_cast<D3DTRANSFORMSTATETYPE>(D3DTS_TEXTURE0 + stage), ToD3D(m)));
        return *this;
    }
    // Reads the world matrix and material when it is called, which in these tests is after Render.
    // Changing the object between rendering and building the list would make the two disagree.
    Calls& Prepare(const Object& object) {
        list.push_back(rec::Transform(static_cast<D3DTRANSFORMSTATETYPE>(256), ToD3D(object.WorldMatrix())));
        list.push_back(rec::Material(object.material.DeviceMaterial()));
        RS(D3DRS_SPECULARENABLE, object.material.specularEnable);
        list.push_back(rec::VertexShader(0x1458));
        list.push_back(rec::PixelShader(0));
        return RS(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
    }
    // The indexed draw of a 4-vertex, 2-triangle mesh from its buffers, which are unbound after.
    Calls& Draw(Object& object) {
        // Must be the buffer the object really draws from, since the pointer itself is part of the
        // recorded call.
        IDirect3DVertexBuffer8* vb = object.GetMesh()->VertexBuffer(0);
        list.push_back(rec::StreamSource(0, vb, 68));
        list.push_back(rec::Indices(object.GetMesh()->IndexBuffer(0), 0));
        list.push_back(rec::DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2));
        list.push_back(rec::Indices(nullptr, 0));
        list.push_back(rec::StreamSource(0, nullptr, 0));
        return *this;
    }
};

// Maps the x and y of a normal from -1..1 to texture coordinates 0..1, with v pointing down: u =
// 0.5 * x + 0.5 and v = 0.5 - 0.5 * y. A normal facing the camera, with x = y = 0, hits the centre
// (0.5, 0.5).
const Matrix4x4 SphereMap(0.5f, 0, 0, 0, 0, -0.5f, 0, 0, 0, 0, 1, 0, 0.5f, 0.5f, 0, 1);

class ObjectRender : public RecordContextTest {
protected:
    // A plane whose device buffers are made before the calls are watched.
    std::unique_ptr<Object> Plane() {
        auto object = std::make_unique<Object>(context.get());
        object->MakePlane(2.0f, 0);
        // Moves the plane off the origin so that the world transform in the log differs from the
        // identity.
        object->Translate(1, 2, 3);
        // Called only for its effect: asking for the buffer creates it now, which keeps the
        // creation calls in front of the mark.
        object->GetMesh()->VertexBuffer(0);
        Mark();
        return object;
    }

    void ExpectSent(const Calls& expected) {
        const RecordLog::List sent = Sent();
        EXPECT_EQ(sent, expected.list) << RecordCalls().Describe(mark);
    }
};

TEST_F(ObjectRender, UntexturedHalfOpaque) {
    auto object = Plane();
    // The opacity reaches the device as a texture factor with the same byte in all four places:
    // 0.5 * 255 = 127.5 is cut to 127, or 0x7F.
    object->material.SetOpacity(0.5f);
    object->Render();

    Calls expected;
    expected.Prepare(*object)
        .RS(D3DRS_ZWRITEENABLE, 0)
        .Texture(0, nullptr)
        .ColorOp(0, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_TEXTURE)
        .RS(D3DRS_TEXTUREFACTOR, 0x7F7F7F7F)
        .AlphaOp(0, D3DTOP_SELECTARG1, D3DTA_TFACTOR, D3DTA_DIFFUSE)
        .Disable(1)
        .RS(D3DRS_ALPHABLENDENABLE, 1)
        .Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA)
        .Draw(*object)
        .RS(D3DRS_ALPHABLENDENABLE, 0)
        .RS(D3DRS_ZWRITEENABLE, 1);
    ExpectSent(expected);
    // Rendering changes the object: Prepare clears this flag for a translucent material and the
    // flag stays cleared.
    EXPECT_FALSE(object->zWrite);

    // Opaque again, it still draws without depth writes, and switches them back on after.
    object->material.SetOpacity(1.0f);
    Mark();
    object->Render();
    // Only render states are looked at here, so the last entry shows what the depth setting is
    // left at for the next object.
    const RecordLog::List depth = RecordCalls().Only({RecordOp::SetRenderState}, mark);
    ASSERT_GE(depth.size(), 2u);
    EXPECT_TRUE(std::find(depth.begin(), depth.end(), rec::RenderState(D3DRS_ZWRITEENABLE, 0)) != depth.end());
    EXPECT_EQ(depth.back(), rec::RenderState(D3DRS_ZWRITEENABLE, 1));
    EXPECT_TRUE(std::find(depth.begin(), depth.end(), rec::RenderState(D3DRS_TEXTUREFACTOR, 0x7F7F7F7F)) ==
                depth.end());
}

TEST_F(ObjectRender, DepthWritesStopBelowTheThreshold) {
    struct Case {
        float opacity;
        bool autoOff;
        bool zWrite;
    };
    // The limit lies between 0.99 and 0.991, and 0.99 itself already switches depth writes off.
    // With autoZWriteOff false, even half opacity leaves them on.
    const Case cases[] = {{0.995f, true, true}, {0.991f, true, true}, {0.99f, true, false}, {0.5f, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opacity);
        Object object(context.get());
        object.autoZWriteOff = c.autoOff;
        object.material.SetOpacity(c.opacity);
        object.Prepare();
        EXPECT_EQ(object.zWrite, c.zWrite);
        object.material.SetOpacity(1.0f);
        object.Prepare();
        // Going back to full opacity does not set the flag again, so the value from the first
        // Prepare still holds. A caller that wants depth writes back must set it.
        EXPECT_EQ(object.zWrite, c.zWrite);
    }
}

// Full opacity needs no texture factor and leaves the depth state alone, yet blending is still
// switched on around the draw.
TEST_F(ObjectRender, OpaqueUntexturedTakesAlphaFromTheStage) {
    auto object = Plane();
    object->Render();
    Calls expected;
    expected.Prepare(*object)
        .Texture(0, nullptr)
        .ColorOp(0, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_TEXTURE)
        .AlphaOp(0, D3DTOP_SELECTARG1, D3DTA_CURRENT, D3DTA_TEXTURE)
        .Disable(1)
        .RS(D3DRS_ALPHABLENDENABLE, 1)
        .Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA)
        .Draw(*object)
        .RS(D3DRS_ALPHABLENDENABLE, 0);
    ExpectSent(expected);
    EXPECT_TRUE(object->zWrite);
}

TEST_F(ObjectRender, TextureAndReflectionOnFourStages) {
    // The expected list holds only for this stage count, because the second stage is used and
    // three texture matrices are reset.
    ASSERT_EQ(context->textureStageCount, 4);
    auto object = Plane();
    IDirect3DTexture8* base = MakeTexture();
    IDirect3DTexture8* reflection = MakeTexture();
    object->material.SetTexture(base, TextureMap);
    object->material.SetTexture(reflection, ReflectionMap);
    Mark();
    object->Render();

    const Matrix4x4 identity;
    Calls expected;
    // The base texture is multiplied with the lighting and the reflection is added on top, leaving
    // alpha to the base. The reflection takes its coordinates from the camera-space normal through
    // SphereMap. After the draw the multiplying blend is set up even though there is no glow
    // texture, so those states appear without a second draw.
    expected.Prepare(*object)
        .Texture(0, base)
        .ColorOp(0, D3DTOP_MODULATE, D3DTA_CURRENT, D3DTA_TEXTURE)
        .AlphaOp(0, D3DTOP_SELECTARG2, D3DTA_CURRENT, D3DTA_TEXTURE)
        .Stage(0, D3DTSS_TEXCOORDINDEX, 0)
        .Texture(1, reflection)
        .ColorOp(1, D3DTOP_ADD, D3DTA_CURRENT, D3DTA_TEXTURE)
        .AlphaOp(1, D3DTOP_SELECTARG1, D3DTA_CURRENT, D3DTA_TEXTURE)
        .TextureMatrix(1, SphereMap)
        .Stage(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2)
        .Stage(1, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACENORMAL)
        .Texture(2, nullptr)
        .Disable(2)
        .RS(D3DRS_ALPHABLENDENABLE, 1)
        .Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA)
        .Draw(*object)
        .RS(D3DRS_ALPHABLENDENABLE, 0)
        .TextureMatrix(0, identity)
        .TextureMatrix(1, identity)
        .TextureMatrix(2, identity)
        .RS(D3DRS_ALPHABLENDENABLE, 1)
        .Blend(D3DBLEND_DESTCOLOR, D3DBLEND_ZERO)
        .Texture(0, nullptr)
        .Disable(0)
        .RS(D3DRS_ALPHABLENDENABLE, 0);
    ExpectSent(expected);
}

TEST_F(ObjectRender, SelfIlluminationMultipliesASecondDraw) {
    auto object = Plane();
    IDirect3DTexture8* base = MakeTexture();
    IDirect3DTexture8* glow = MakeTexture();
    object->material.SetTexture(base, TextureMap);
    object->material.SetTexture(glow, SelfIlluminationMap);
    object->material.SetOpacity(0.25f);
    Mark();
    object->Render();

    const Matrix4x4 identity;
    Calls expected;
    // The first draw blends the base at 0.25 * 255 = 63.75, cut to 0x3F. The second draws the same
    // geometry with source times destination, so the glow texture multiplies what is already in
    // the frame, and it reads coordinate set 1. Transform and material are sent once for both
    // draws, and depth writes return only after the second.
    expected.Prepare(*object)
        .RS(D3DRS_ZWRITEENABLE, 0)
        .Texture(0, base)
        .ColorOp(0, D3DTOP_MODULATE, D3DTA_CURRENT, D3DTA_TEXTURE)
        .RS(D3DRS_TEXTUREFACTOR, 0x3F3F3F3F)
        .AlphaOp(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_TFACTOR)
        .Stage(0, D3DTSS_TEXCOORDINDEX, 0)
        .Texture(1, nullptr)
        .Disable(1)
        .RS(D3DRS_ALPHABLENDENABLE, 1)
        .Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA)
        .Draw(*object)
        .RS(D3DRS_ALPHABLENDENABLE, 0)
        .TextureMatrix(0, identity)
        .TextureMatrix(1, identity)
        .TextureMatrix(2, identity)
        .RS(D3DRS_ALPHABLENDENABLE, 1)
        .Blend(D3DBLEND_DESTCOLOR, D3DBLEND_ZERO)
        .Texture(0, glow)
        .ColorOp(0, D3DTOP_SELECTARG2, D3DTA_CURRENT, D3DTA_TEXTURE)
        .AlphaOp(0, D3DTOP_SELECTARG1, D3DTA_CURRENT, D3DTA_TEXTURE)
        .Stage(0, D3DTSS_TEXCOORDINDEX, 1)
        .Texture(1, nullptr)
        .Disable(1)
        .Draw(*object)
        .RS(D3DRS_ALPHABLENDENABLE, 0)
        .RS(D3DRS_ZWRITEENABLE, 1);
    ExpectSent(expected);
}

TEST_F(ObjectRender, SecondTextureNeedsFourStages) {
    auto object = Plane();
    IDirect3DTexture8* base = MakeTexture();
    IDirect3DTexture8* second = MakeTexture();
    object->material.SetTexture(base, TextureMap);
    object->material.SetTexture(second, TextureMap2);

    struct Case {
        int stages;
        bool drawsSecond;
    };
    for (const Case c : {Case{2, false}, Case{4, true}}) {
        SCOPED_TRACE(c.stages);
        // Changed on the context directly to imitate a smaller device; every test gets a fresh
        // context, so the value does not carry over.
        context->textureStageCount = c.stages;
        Mark();
        object->Render();

        const Matrix4x4 identity;
        Calls expected;
        expected.Prepare(*object)
            .Texture(0, base)
            .ColorOp(0, D3DTOP_MODULATE, D3DTA_CURRENT, D3DTA_TEXTURE)
            .AlphaOp(0, D3DTOP_SELECTARG2, D3DTA_CURRENT, D3DTA_TEXTURE)
            .Stage(0, D3DTSS_TEXCOORDINDEX, 0);
        if (c.drawsSecond) {
            expected.Texture(1, second)
                .ColorOp(1, D3DTOP_ADD, D3DTA_CURRENT, D3DTA_TEXTURE)
                .AlphaOp(1, D3DTOP_SELECTARG1, D3DTA_CURRENT, D3DTA_TEXTURE)
                .Stage(1, D3DTSS_TEXCOORDINDEX, 1);
        }
        // The first unused stage, which is cleared and disabled to end the cascade: 1 when only
        // the base is drawn, 2 with the second texture.
        const DWORD next = c.drawsSecond ? 2 : 1;
        expected.Texture(next, nullptr)
            .Disable(next)
            .RS(D3DRS_ALPHABLENDENABLE, 1)
            .Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA)
            .Draw(*object)
            .RS(D3DRS_ALPHABLENDENABLE, 0)
            .TextureMatrix(0, identity)
            .TextureMatrix(1, identity);
        // The number of resets goes with the stage count, not the stages used: the
        // self-illumination test uses one stage of four and still resets three matrices.
        if (c.drawsSecond) expected.TextureMatrix(2, identity);
        expected.RS(D3DRS_ALPHABLENDENABLE, 1)
            .Blend(D3DBLEND_DESTCOLOR, D3DBLEND_ZERO)
            .Texture(0, nullptr)
            .Disable(0)
            .RS(D3DRS_ALPHABLENDENABLE, 0);
        ExpectSent(expected);
    }
}

// A material with a texture only in a slot that no pass draws is not treated as untextured: a
// plane with no texture at all does get drawn.
TEST_F(ObjectRender, OnlyUndrawnSlotsDrawNothing) {
    auto object = Plane();
    object->material.SetTexture(MakeTexture(), BumpMap);
    Mark();
    object->Render();
    EXPECT_TRUE(RecordCalls().Only({RecordOp::DrawIndexedPrimitive}, mark).empty());
}

TEST_F(ObjectRender, CreatedVertexShaderIsDeletedWithTheObject) {
    {
        Object object(context.get());
        object.vertexShader = 7;
    }
    { Object object(context.get()); }
    // The inner scopes have ended, so both destructors have run. The whole log is a single delete,
    // so the object whose handle was left at its default deletes nothing.
    EXPECT_EQ(Sent(), (RecordLog::List{rec::DeleteVertexShader(7)}));
}

}  // namespace

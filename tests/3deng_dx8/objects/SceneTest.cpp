/*
 * Checks how a scene orders, finds, lights and draws its contents by reading back the device calls
 * they cause. A test fills a scene, calls Mark(), runs one call such as Render() or ApplyLights(),
 * and compares what was recorded after the mark with an expected list. Setup therefore has to come
 * before Mark(), or its own calls would show up in the comparison. Some lists are compared whole,
 * so an extra or reordered call fails as surely as a missing one; others are first filtered down
 * to the operations of interest. The context and the mark come from the base fixture and are
 * shared by the helpers and the tests.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <set>
#include <vector>

#include "3deng_dx8/objects/CatmullRomPath.h"
#include "3deng_dx8/objects/DirectionalLight.h"
#include "3deng_dx8/objects/PointLight.h"
#include "3deng_dx8/objects/Scene.h"
#include "3deng_dx8/objects/SpotLight.h"
#include "3deng_dx8/objects/TargetSpotLight.h"
#include "tests/support/RecordContext.h"

namespace {

class SceneTest : public RecordContextTest {
protected:
    // A named plane with its buffers made, and the given opacity.
    Object* Plane(const char* name, float opacity) {
        auto* object = new Object(context.get());
        object->name = name;
        object->MakePlane(1.0f, 0);
        object->material.SetOpacity(opacity);
        // Asking for the buffer here makes it before the test sets its mark, so that its creation
        // does not appear among the calls of the frame.
        object->GetMesh()->VertexBuffer(0);
        return object;
    }

    // The vertex buffers drawn since the mark, in order.
    std::vector<const void*> Drawn() const {
        std::vector<const void*> out;
        for (const RecordedCall& call : RecordCalls().Only({RecordOp::SetStreamSource}, mark)) {
            // A null stream source only unbinds the buffer, so it does not count as a draw.
            if (call.objects[0]) out.push_back(call.objects[0]);
        }
        return out;
    }
};

TEST_F(SceneTest, OpaqueObjectsDrawFirst) {
    Scene scene(context.get());
    Object* a = Plane("A", 1.0f);
    Object* b = Plane("B", 0.5f);
    Object* c = Plane("C", 1.0f);
    Object* d = Plane("D", 0.3f);
    for (Object* o : {a, b, c, d}) scene.AddObject(o);
    // An opaque object goes to the front and a translucent one to the back: A gives {A}, B gives
    // {A, B}, C gives {C, A, B} and D gives {C, A, B, D}. Opaque objects thus end up in reverse
    // order of adding, translucent ones in the order they were added.
    EXPECT_EQ(std::vector<Object*>(scene.Objects().begin(), scene.Objects().end()), (std::vector<Object*>{c, a, b, d}));

    // Fading later does not move an object.
    c->material.SetOpacity(0.1f);
    scene.AddCamera(new Camera);
    Mark();
    scene.Render();
    std::vector<const void*> expected;
    for (Object* o : {c, a, b, d}) expected.push_back(o->GetMesh()->VertexBuffer(0));
    // C now has opacity 0.1 and is still drawn first, because the place is chosen when the object
    // is added and not looked at again in Render().
    EXPECT_EQ(Drawn(), expected);
}

TEST_F(SceneTest, LookupsAreExactAndFirstInDrawingOrder) {
    Scene scene(context.get());
    Object* first = Plane("Box", 1.0f);
    Object* second = Plane("Box", 1.0f);
    scene.AddObject(first);
    scene.AddObject(second);
    // Both boxes are opaque, so the one added later stands in front and is the first match.
    EXPECT_EQ(scene.FindObject("Box"), second);
    EXPECT_EQ(scene.FindObject("box"), nullptr);
    EXPECT_EQ(scene.FindObject(""), nullptr);

    auto* path = new CatmullRomPath;
    path->name = "Path01";
    scene.AddPath(path);
    EXPECT_EQ(scene.FindPath("Path01"), path);
    EXPECT_EQ(scene.FindPath("path01"), nullptr);
    EXPECT_EQ(scene.FindPath("Path01 "), nullptr);
}

TEST_F(SceneTest, FirstCameraIsActive) {
    Scene scene(context.get());
    // With no camera the scene answers null, so callers must be ready for that.
    EXPECT_EQ(scene.ActiveCamera(), nullptr);
    auto* first = new Camera;
    first->SetPosition({0, 0, -5});
    scene.AddCamera(first);
    scene.AddCamera(new Camera);
    scene.AddCamera(new Camera);
    EXPECT_EQ(scene.ActiveCamera(), first);

    Mark();
    scene.Render();
    first->UpdateView();
    // The first two transforms of the frame are the view and then the projection. The size check
    // before indexing stops the test if either is missing.
    const RecordLog::List transforms = RecordCalls().Only({RecordOp::SetTransform}, mark);
    ASSERT_GE(transforms.size(), 2u);
    EXPECT_EQ(transforms[0], rec::Transform(D3DTS_VIEW, ToD3D(first->ViewMatrix())));
    Matrix4x4 projection;
    // These bits are the float just below the one that 4.0f / 3.0f rounds to. Writing the fraction
    // instead could change the last bits of the matrix, which is compared exactly.
    Perspective(projection, first->fov, std::bit_cast<float>(0x3FAAAAAAu), 1.0f, 10000.0f);
    EXPECT_EQ(transforms[1], rec::Transform(D3DTS_PROJECTION, ToD3D(projection)));
}

TEST_F(SceneTest, WithoutACameraOnlyTheAmbientIsSet) {
    Scene scene(context.get());
    scene.AddObject(Plane("A", 1.0f));
    scene.SetAmbientColor(0.5f, 0.25f, 2.0f, 1.0f);
    // The component is stored as given, above 1 and not clamped; the device gets the packed form
    // from ToARGB().
    EXPECT_EQ(scene.ambient.b, 2.0f);
    Mark();
    scene.Render();
    // The list holds a single call, so without a camera no transform, light or object draw is sent
    // even though the scene has an object.
    EXPECT_EQ(Sent(), (RecordLog::List{rec::RenderState(D3DRS_AMBIENT, scene.ambient.ToARGB())}));
}

TEST_F(SceneTest, NinthLightIsDropped) {
    Scene scene(context.get());
    std::vector<Light*> lights;
    for (int i = 0; i < 8; ++i) {
        lights.push_back(new PointLight);
        scene.AddLight(lights.back());
    }
    // The ninth light lives on the stack and is destroyed before the scene. That is harmless only
    // because the scene has eight slots and does not take this one.
    PointLight ninth;
    scene.AddLight(&ninth);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(scene.lights[i], lights[i]);
}

TEST_F(SceneTest, LightsGoToConsecutiveIndicesAndTheNextIsSwitchedOff) {
    Scene scene(context.get());
    auto* spot = new SpotLight;
    spot->SetColor(Color(1.0f, 0.5f, 0.0f, 1.0f));
    spot->SetMultiplier(2.0f);
    auto* target = new TargetSpotLight(Vector3(0, 10, 0), Vector3(0, 0, 0), 0.5f, 0.6f, 1000, 1, 0, 0);
    scene.AddLight(spot);
    scene.AddLight(target);
    Mark();
    scene.ApplyLights();

    D3DLIGHT8 s{};
    s.Type = D3DLIGHT_SPOT;
    s.Diffuse = {2.0f, 1.0f, 0.0f, 0.0f};  // colour times multiplier, not clamped
    s.Specular = s.Diffuse;
    // The test sets only colour and multiplier on this light, so position, direction, range and
    // angles are what a new SpotLight starts with. The two angles are 40 and 45 degrees in
    // radians.
    s.Position = {0, 100, 0};
    s.Direction = {0, -1, 0};
    s.Range = 300;
    s.Falloff = 1;
    s.Attenuation0 = 1;
    s.Theta = 0.6981317f;
    s.Phi = 0.7853982f;
    D3DLIGHT8 t{};
    t.Type = D3DLIGHT_SPOT;
    t.Diffuse = {1, 1, 1, 0};
    t.Specular = t.Diffuse;
    t.Position = {0, 10, 0};
    // The direction is the unit vector from position to target: (0, 0, 0) - (0, 10, 0) = (0, -10,
    // 0), which has length 10 and becomes (0, -1, 0).
    t.Direction = {0, -1, 0};
    t.Range = 1000;
    t.Falloff = 1;
    t.Attenuation0 = 1;
    t.Theta = 0.5f;
    t.Phi = 0.6f;
    // Two lights take indices 0 and 1, and index 2 is switched off. A device light stays on until
    // it is disabled, so one left on at that index would otherwise still shine.
    EXPECT_EQ(Sent(), (RecordLog::List{rec::Light(0, s), rec::LightEnable(0, TRUE), rec::Light(1, t),
                                       rec::LightEnable(1, TRUE), rec::LightEnable(2, FALSE)}));
}

TEST_F(SceneTest, EveryKindWritesItsRecord) {
    DirectionalLight directional(Vector3(0, 0, 1));
    directional.SetColor(Color(0.5f, 0.5f, 0.5f, 1.0f));
    // A quarter turn about y takes (0, 0, 1) to (1, 0, 0). The checks below allow a small error
    // because the cosine of the rounded angle is not exactly zero.
    directional.RotateDirectionXYZ(0, 1.5707964f, 0);
    PointLight point(Vector3(1, 0, 0), 1000, 1, 0.5f, 0.25f);
    point.Translate(10, 0, 0);
    Mark();
    directional.Apply(3, context.get());
    point.Apply(4, context.get());
    const RecordLog::List lights = RecordCalls().Only({RecordOp::SetLight}, mark);
    ASSERT_EQ(lights.size(), 2u);
    const D3DLIGHT8& d = lights[0].payload.light;
    EXPECT_EQ(d.Type, D3DLIGHT_DIRECTIONAL);
    EXPECT_NEAR(d.Direction.x, 1.0f, 1e-6f);
    EXPECT_NEAR(d.Direction.z, 0.0f, 1e-6f);
    EXPECT_EQ(d.Diffuse.g, 0.5f);
    // A directional light has no range, and fields that a kind does not use are sent as zero. The
    // same holds for the direction of the point light below.
    EXPECT_EQ(d.Range, 0.0f);
    const D3DLIGHT8& p = lights[1].payload.light;
    EXPECT_EQ(p.Type, D3DLIGHT_POINT);
    EXPECT_EQ(p.Position.x, 11.0f);
    EXPECT_EQ(p.Attenuation1, 0.5f);
    EXPECT_EQ(p.Attenuation2, 0.25f);
    EXPECT_EQ(p.Direction.y, 0.0f);
    EXPECT_EQ(p.Ambient.r, 0.0f);
}

TEST_F(SceneTest, ShadowsOffNeverTouchTheStencil) {
    Scene scene(context.get());
    Object* object = Plane("A", 1.0f);
    // Object and light both ask for shadows, so the scene's own switch, left at its default, is
    // the only thing that can hold them back.
    object->castsShadows = true;
    scene.AddObject(object);
    auto* light = new PointLight;
    light->SetCastsShadows(true);
    scene.AddLight(light);
    scene.AddCamera(new Camera);
    Mark();
    scene.Render();
    EXPECT_EQ(object->ShadowVolumeCount(), 0u);
    for (const RecordedCall& call : RecordCalls().Only({RecordOp::SetRenderState}, mark)) {
        EXPECT_NE(call.args[0], D3DRS_STENCILENABLE);
        EXPECT_NE(call.args[0], D3DRS_STENCILFUNC);
    }
}

TEST_F(SceneTest, ShadowPassesCountVolumesInTheStencil) {
    Scene scene(context.get());
    Object* caster = Plane("caster", 1.0f);
    caster->castsShadows = true;
    // The outline is found from the way each triangle faces, so the normals must be there before
    // the volume is built.
    caster->GetMesh()->ComputeNormals();
    caster->Translate(0, 0, 5);
    Object* ground = Plane("ground", 1.0f);
    scene.AddObject(ground);
    scene.AddObject(caster);
    scene.AddLight(new PointLight);  // casts no shadow: skipped
    auto* light = new PointLight(Vector3(0, 0, 20), 1000, 1, 0, 0);
    light->SetCastsShadows(true);
    scene.AddLight(light);
    scene.AddCamera(new Camera);
    scene.shadows = true;
    Mark();
    scene.Render();

    ASSERT_EQ(caster->ShadowVolumeCount(), 1u);
    EXPECT_EQ(ground->ShadowVolumeCount(), 0u);
    // The two triangles of the plane share a diagonal, which drops out as an inner edge. The four
    // outer edges each become a quad of two triangles, so 4 * 6 = 24 vertices.
    TriMesh* volume = caster->GetShadowVolume(0);
    // The plane faces -z, away from the light at +z: its four outline edges.
    ASSERT_EQ(volume->VertexCount(0), 24u);

    // The shadow part of the frame, from the light being switched off to the stencil test
    // being left on for the lit draw.
    const RecordLog::List calls = RecordCalls().Only(
        {RecordOp::LightEnable, RecordOp::SetRenderState, RecordOp::DrawPrimitiveUP, RecordOp::DrawIndexedPrimitive},
        mark);
    // The casting light was added second and has index 1. Applying two lights switches off index
    // 2, so the first switching-off of index 1 marks the start of its shadow passes.
    auto start = std::find(calls.begin(), calls.end(), rec::LightEnable(1, FALSE));
    ASSERT_NE(start, calls.end());
    // The objects' own texture-stage and material states are checked elsewhere: keep the draws
    // and the switches the shadow passes use.
    const std::set<DWORD> switches = {D3DRS_ALPHABLENDENABLE, D3DRS_ZWRITEENABLE, D3DRS_COLORWRITEENABLE,
                                      D3DRS_LIGHTING,         D3DRS_CULLMODE,     D3DRS_STENCILENABLE,
                                      D3DRS_STENCILFUNC,      D3DRS_STENCILPASS,  D3DRS_STENCILFAIL,
                                      D3DRS_STENCILZFAIL,     D3DRS_STENCILREF};
    RecordLog::List shadow;
    for (auto it = start; it != calls.end(); ++it) {
        if (it->op == RecordOp::SetRenderState && !switches.contains(it->args[0])) continue;
        RecordedCall call = *it;
        // The address of the volume's vertices differs from run to run, so it is blanked here to
        // match the null in the expected draw.
        if (call.op == RecordOp::DrawPrimitiveUP) call.objects[0] = nullptr;  // the volume's memory
        shadow.push_back(call);
    }
    // The 24 vertices make 8 triangles, drawn straight from memory with a stride of 68 bytes.
    const RecordedCall volumeDraw = rec::DrawPrimitiveUP(D3DPT_TRIANGLELIST, 8, nullptr, 68);
    const RecordedCall objectDraw = rec::DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2);
    // The stencil changes only where a volume face passes the depth test. A surface inside the
    // volume lies behind its front face but before its back face and keeps 1; one beyond both gets
    // 1 - 1 = 0; one before both stays at 0. The last draws pass where the count equals 0, so
    // surfaces inside keep the unlit picture. Depth and colour writes are off meanwhile, so the
    // volume itself is not seen and hides nothing.
    const RecordLog::List expected = {
        // The scene as it looks where the light is blocked.
        rec::LightEnable(1, FALSE),
        rec::RenderState(D3DRS_ALPHABLENDENABLE, 1),  // part of the objects' own draws from here
        objectDraw,
        rec::RenderState(D3DRS_ALPHABLENDENABLE, 0),
        rec::RenderState(D3DRS_ALPHABLENDENABLE, 1),
        objectDraw,
        rec::RenderState(D3DRS_ALPHABLENDENABLE, 0),
        rec::LightEnable(1, TRUE),
        rec::RenderState(D3DRS_ALPHABLENDENABLE, 0),
        // Front faces count up, back faces down.
        rec::RenderState(D3DRS_ZWRITEENABLE, 0),
        rec::RenderState(D3DRS_COLORWRITEENABLE, 0),
        rec::RenderState(D3DRS_LIGHTING, 0),
        rec::RenderState(D3DRS_STENCILENABLE, 1),
        rec::RenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS),
        rec::RenderState(D3DRS_STENCILPASS, D3DSTENCILOP_INCR),
        rec::RenderState(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP),
        rec::RenderState(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP),
        volumeDraw,
        rec::RenderState(D3DRS_CULLMODE, D3DCULL_CW),
        rec::RenderState(D3DRS_STENCILPASS, D3DSTENCILOP_DECR),
        rec::RenderState(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP),
        rec::RenderState(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP),
        volumeDraw,
        rec::RenderState(D3DRS_CULLMODE, D3DCULL_CCW),
        rec::RenderState(D3DRS_LIGHTING, 1),
        rec::RenderState(D3DRS_ZWRITEENABLE, 1),
        rec::RenderState(D3DRS_COLORWRITEENABLE, 15),
        rec::RenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP),
        rec::RenderState(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP),
        rec::RenderState(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP),
        rec::RenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL),
        rec::RenderState(D3DRS_STENCILREF, 0),
        rec::RenderState(D3DRS_LIGHTING, 1),
        // The lit scene where the count is back to zero.
        rec::RenderState(D3DRS_ALPHABLENDENABLE, 1),
        objectDraw,
        rec::RenderState(D3DRS_ALPHABLENDENABLE, 0),
        rec::RenderState(D3DRS_ALPHABLENDENABLE, 1),
        objectDraw,
        rec::RenderState(D3DRS_ALPHABLENDENABLE, 0),
        rec::RenderState(D3DRS_STENCILENABLE, 0),
        rec::RenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS),
    };
    EXPECT_EQ(shadow, expected);
}

}  // namespace

namespace {

TEST_F(SceneTest, DirectionalMarkerDrawsWithAnUnscaledView) {
    DirectionalLight light(Vector3(1, 0, 0));
    light.RotateDirectionXYZ(0.3f, 0, 0);
    Matrix4x4 view;
    view.Scale(2, 2, 2);
    view.Translate(0, 0, 6);
    // Set before the mark, so this transform is not one of the twelve calls counted below.
    context->SetViewMatrix(view);
    Mark();
    light.DrawGizmo(context.get(), 10.0f);

    Matrix4x4 normalised = view;
    // All four rows are brought to unit length. This removes the scale of 2 and also shortens the
    // translation row, so the marker is not drawn at the view's full distance.
    for (int row = 0; row < 4; ++row) normalised.SetRow(row, view.GetRow(row).Normalized());
    const Matrix4x4 world = Matrix4x4(Matrix3x3::BasisFromDirection(light.direction)).Multiply(light.directionMatrix);
    RecordLog::List sent = Sent();
    ASSERT_EQ(sent.size(), 12u) << RecordCalls().Describe(mark);
    const RecordedCall& draw = sent[7];
    ASSERT_EQ(draw.op, RecordOp::DrawIndexedPrimitiveUP);
    // Four triangles need 12 indices of 2 bytes each, which gives 24 bytes.
    EXPECT_EQ(draw.indices.size(), 24u);
    std::vector<Vertex> vertices(4);
    ASSERT_EQ(draw.vertices.size(), sizeof(Vertex) * 4);
    std::memcpy(vertices.data(), draw.vertices.data(), draw.vertices.size());
    EXPECT_EQ(vertices[0].position, Vector3(0, 0, 0.1f));
    EXPECT_EQ(vertices[0].color, 0x00FF0000u);
    EXPECT_EQ(vertices[3].color, 0x000000FFu);
    // The marker's vertex and index addresses are not known in advance. Their contents were
    // checked above, so only the pointers are blanked.
    sent[7].objects[0] = sent[7].objects[1] = nullptr;

    // Lighting and the depth test go off and vertex colours on for this one draw, and each is set
    // back after it. Transform 256 is the first world matrix.
    EXPECT_EQ(sent, (RecordLog::List{
                        rec::Material(Material(0.9f, 0.8f, 0.3f, 1.0f).DeviceMaterial()),
                        rec::Texture(0, nullptr),
                        rec::RenderState(D3DRS_COLORVERTEX, 1),
                        rec::RenderState(D3DRS_LIGHTING, 0),
                        rec::RenderState(D3DRS_ZENABLE, 0),
                        rec::Transform(static_cast<D3DTRANSFORMSTATETYPE>(256), ToD3D(world)),
                        rec::Transform(D3DTS_VIEW, ToD3D(normalised)),
                        rec::DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 4, nullptr, D3DFMT_INDEX16, nullptr, 68),
                        rec::Transform(D3DTS_VIEW, ToD3D(view)),
                        rec::RenderState(D3DRS_ZENABLE, 1),
                        rec::RenderState(D3DRS_LIGHTING, 1),
                        rec::RenderState(D3DRS_COLORVERTEX, 0),
                    }));
    // The device got the old view back in the list above; the context's own copy must not keep the
    // unscaled one either.
    EXPECT_EQ(context->GetViewMatrix(), view);
}

}  // namespace

/*
 * Checks the parts of Object and Material that work without a device: defaults, how transforms
 * combine, the plane mesh and the texture slots. The objects get a null context, so the calls made
 * here must not depend on one. An object keeps scale, rotation and translation as separate
 * factors, and the world matrix is their product in a fixed order.
 */
#include <gtest/gtest.h>

#include "3deng_dx8/objects/Object.h"

namespace {

// Takes the point by value, because TransformPoint changes it in place.
Vector3 Map(const Object& object, Vector3 p) {
    p.TransformPoint(object.WorldMatrix());
    return p;
}

TEST(Object, NewObjectDefaults) {
    Object object(nullptr);
    EXPECT_EQ(object.WorldMatrix(), Matrix4x4());
    EXPECT_TRUE(object.zWrite);
    EXPECT_TRUE(object.autoZWriteOff);
    EXPECT_FALSE(object.CastsShadows());
    EXPECT_EQ(object.srcBlend, D3DBLEND_SRCALPHA);
    EXPECT_EQ(object.destBlend, D3DBLEND_INVSRCALPHA);
    EXPECT_EQ(object.vertexShader, 0x1458u);
    EXPECT_EQ(object.pixelShader, 0u);
    EXPECT_EQ(object.shadeMode, D3DSHADE_GOURAUD);
    // A new object already has a mesh with one empty copy, so it can be queried before any
    // geometry is made.
    ASSERT_NE(object.GetMesh(), nullptr);
    EXPECT_EQ(object.GetMesh()->CopyCount(), 1);
    EXPECT_EQ(object.GetMesh()->VertexCount(0), 0u);
    EXPECT_EQ(object.GetShadowVolume(0), nullptr);
}

TEST(Object, EachTransformGoesToItsOwnFactor) {
    // Scale, rotation and translation apply in that order whatever order they were given in.
    Object a(nullptr);
    a.Scale(2, 2, 2);
    a.Translate(1, 0, 0);
    Object b(nullptr);
    b.Translate(1, 0, 0);
    b.Scale(2, 2, 2);
    EXPECT_EQ(Map(a, {1, 0, 0}), Vector3(3, 0, 0));
    // 1 * 2 + 1 = 3, although b was moved first; applying the calls in order would give (1 + 1) *
    // 2 = 4.
    EXPECT_EQ(Map(b, {1, 0, 0}), Vector3(3, 0, 0));

    // Spinning in place while moving: the turn happens before the move.
    b.RotateXYZ(0, 0, 1.5707964f);
    // (1, 0, 0) scales to (2, 0, 0), turns to (0, 2, 0) and moves to (1, 2, 0).
    const Vector3 p = Map(b, {1, 0, 0});
    EXPECT_NEAR(p.x, 1.0f, 1e-6f);
    EXPECT_NEAR(p.y, 2.0f, 1e-6f);

    Object c(nullptr);
    c.Translate(1, 0, 0);
    c.Translate(1, 0, 0);
    EXPECT_EQ(Map(c, {0, 0, 0}), Vector3(2, 0, 0));
    // Replaces the translation, while Translate adds to it: the result is 1, not 3.
    c.SetTranslation(1, 0, 0);
    EXPECT_EQ(Map(c, {0, 0, 0}), Vector3(1, 0, 0));
    c.Scale(3, 3, 3);
    c.ResetTransform();
    EXPECT_EQ(c.WorldMatrix(), Matrix4x4());
}

TEST(Object, MakePlaneReplacesTheMesh) {
    Object object(nullptr, 2);
    object.MakePlane(4.0f, 0);
    TriMesh* mesh = object.GetMesh();
    EXPECT_EQ(mesh->VertexCount(0), 4u);
    EXPECT_EQ(mesh->TriangleCount(0), 2u);
    EXPECT_EQ(mesh->CopyCount(), 2);
    // Size 4 puts corner 3 at half extents, (2, -2). Reading copy 1 shows that the plane fills the
    // second copy too.
    EXPECT_EQ(mesh->Vertices(1)[3].position, Vector3(2, -2, 0));
}

TEST(Material, ConstructionAndSlots) {
    const Material plain;
    EXPECT_EQ(plain.diffuse, Color(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(plain.specular, Color(1.0f, 1.0f, 1.0f, 0.0f));
    EXPECT_EQ(plain.emissive, Color(0.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(plain.opacity, 1.0f);

    Material m(0.9f, 1.5f, -0.3f, 1.0f);
    // Components are clamped to 0..1: 1.5 becomes 1 and -0.3 becomes 0.
    EXPECT_EQ(m.diffuse, Color(0.9f, 1.0f, 0.0f, 1.0f));
    EXPECT_EQ(m.ambient, m.diffuse);
    EXPECT_EQ(m.specular, Color(1.0f, 1.0f, 1.0f, 0.0f));
    m.power = 12.0f;
    const D3DMATERIAL8 record = m.DeviceMaterial();
    EXPECT_EQ(record.Diffuse.r, 0.9f);
    EXPECT_EQ(record.Specular.a, 0.0f);
    EXPECT_EQ(record.Power, 12.0f);

    // Slots outside the seven are ignored rather than written past.
    auto* texture = reinterpret_cast<IDirect3DTexture8*>(&m);
    m.SetTexture(texture, ReflectionMap);
    m.SetTexture(texture, 7);
    m.SetTexture(texture, -1);
    // Looks at every slot, so a bad index that landed in a neighbouring slot would be noticed.
    for (int slot = 0; slot < TextureSlotCount; ++slot) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(m.textures[slot], slot == ReflectionMap ? texture : nullptr);
    }
}

}  // namespace

/*
 * Checks the defaults and arguments of the vertex constructors, then the face normal a triangle
 * computes from three indices into a separate vertex array.
 */
#include <gtest/gtest.h>

#include "3deng_dx8/3dgeom/Triangle.h"
#include "3deng_dx8/3dgeom/Vertex.h"

namespace {

TEST(Vertex, ConstructorsFillEveryTextureSet) {
    const Vertex plain;
    EXPECT_EQ(plain.position, Vector3());
    EXPECT_EQ(plain.normal, Vector3());
    EXPECT_EQ(plain.color, 0x00FFFFFFu);
    for (const Vector2& t : plain.tex) EXPECT_EQ(t, Vector2(0, 0));

    // The one u, v pair is copied into each texture set, which the loop below checks.
    const Vertex v(Vector3(1, 2, 3), 0.25f, 0.75f, 0x80102030u);
    EXPECT_EQ(v.position, Vector3(1, 2, 3));
    EXPECT_EQ(v.normal, Vector3());
    EXPECT_EQ(v.color, 0x80102030u);
    for (const Vector2& t : v.tex) EXPECT_EQ(t, Vector2(0.25f, 0.75f));
}

TEST(Triangle, FaceNormalIsTwiceTheAreaLongUnlessNormalised) {
    const Vertex vertices[] = {
        Vertex(Vector3(0, 0, 0), 0, 0, 0),
        Vertex(Vector3(2, 0, 0), 0, 0, 0),
        Vertex(Vector3(0, 3, 0), 0, 0, 0),
    };
    Triangle t(0, 1, 2);
    // The normal stays zero until ComputeFaceNormal is called.
    EXPECT_EQ(t.normal, Vector3());
    t.ComputeFaceNormal(vertices, false);
    // The edges (2, 0, 0) and (0, 3, 0) have the cross product (0, 0, 6), twice the area of 3.
    EXPECT_EQ(t.normal, Vector3(0, 0, 6));
    t.ComputeFaceNormal(vertices, true);
    EXPECT_EQ(t.normal, Vector3(0, 0, 1));

    // The other winding points the other way.
    Triangle back(0, 2, 1);
    back.ComputeFaceNormal(vertices, false);
    EXPECT_EQ(back.normal, Vector3(0, 0, -6));
}

}  // namespace

/*
 * Checks the vector types' arithmetic, and how points and four-component vectors go through a
 * matrix. Many comparisons are exact on purpose, so a mathematically equal but differently rounded
 * formula can fail them.
 */
#include "3deng_dx8/math/Vector.h"

#include <gtest/gtest.h>

#include <cmath>

#include "3deng_dx8/math/Matrix.h"

namespace {

TEST(Vector2, IndexZeroIsXAndEveryOtherIndexIsY) {
    Vector2 v(3.0f, 4.0f);
    EXPECT_EQ(v[0], 3.0f);
    EXPECT_EQ(v[1], 4.0f);
    EXPECT_EQ(v[5], 4.0f);
    EXPECT_EQ(v[-1], 4.0f);
    EXPECT_EQ(v.Length(), 5.0f);
    EXPECT_EQ(v.LengthSquared(), 25.0f);
    // The argument is subtracted from the object, so swapping the two flips the sign.
    EXPECT_EQ(v.Difference(Vector2(1.0f, 1.0f)), Vector2(2.0f, 3.0f));
    EXPECT_EQ(Vector2(), Vector2(0.0f, 0.0f));
}

TEST(Vector3, ProductsAndNormalisation) {
    const Vector3 a(1.0f, 2.0f, 3.0f);
    const Vector3 b(4.0f, 5.0f, 6.0f);
    EXPECT_EQ(Dot(a, b), 32.0f);
    EXPECT_EQ(Cross(a, b), Vector3(-3.0f, 6.0f, -3.0f));
    EXPECT_EQ(Cross(Vector3(1, 0, 0), Vector3(0, 1, 0)), Vector3(0, 0, 1));
    EXPECT_EQ(b.Difference(a), Vector3(3.0f, 3.0f, 3.0f));
    Vector3 c = a;
    c.AddInPlace(b);
    EXPECT_EQ(c, Vector3(5.0f, 7.0f, 9.0f));

    // One reciprocal, then multiplications: 3 * (1/5) differs from 3/5 in the last bit.
    const Vector3 n = Vector3(3.0f, 0.0f, 4.0f).Normalized();
    const float r = 1.0f / 5.0f;
    EXPECT_EQ(n.x, 3.0f * r);
    EXPECT_EQ(n.z, 4.0f * r);
    Vector3 m(3.0f, 0.0f, 4.0f);
    m.Normalize();
    EXPECT_EQ(m, n);
}

// The fourth column would give w = 7 + 16 + 27 + 1 = 51. It is neither computed into the result
// nor divided by, so projections need Vector4.
TEST(Vector3, TransformPointIgnoresTheFourthColumn) {
    const Matrix4x4 m(1, 0, 0, 7, 0, 1, 0, 8, 0, 0, 1, 9, 10, 20, 30, 1);
    Vector3 p(1.0f, 2.0f, 3.0f);
    p.TransformPoint(m);
    EXPECT_EQ(p, Vector3(11.0f, 22.0f, 33.0f));
}

TEST(Vector3, RotateAboutAxisTurnsLikeSetAxisRotation) {
    Vector3 p(1.0f, 0.0f, 0.0f);
    p.RotateAboutAxis(Vector3(0.0f, 0.0f, 1.0f), 1.5707964f);
    EXPECT_NEAR(p.x, 0.0f, 1e-6f);
    // +x turns to -y, the same sense as RotateAxis and opposite to RotateXYZ.
    EXPECT_NEAR(p.y, -1.0f, 1e-6f);
    EXPECT_NEAR(p.z, 0.0f, 1e-6f);
}

TEST(Vector4, DotDivideTransform) {
    Vector4 v(2.0f, 4.0f, 6.0f, 8.0f);
    EXPECT_EQ(v.Dot(Vector4(1.0f, 1.0f, 1.0f, 1.0f)), 20.0f);
    EXPECT_EQ(v.XYZ(), Vector3(2.0f, 4.0f, 6.0f));
    v.DivideInPlace(3.0f);
    // Division also goes through one reciprocal, so the expected values must be built the same
    // way.
    const float r = 1.0f / 3.0f;
    EXPECT_EQ(v, Vector4(2.0f * r, 4.0f * r, 6.0f * r, 8.0f * r));

    // All four columns, and w takes part.
    const Matrix4x4 m(1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1, 10, 20, 30, 2);
    Vector4 h(1.0f, 2.0f, 3.0f, 2.0f);
    h.Transform(m);
    // The translation counts twice because w is 2: x is 1 + 2 * 10 = 21. The last column gives w =
    // 1 + 2 + 3 + 2 * 2 = 10.
    EXPECT_EQ(h, Vector4(21.0f, 42.0f, 63.0f, 10.0f));

    const Vector4 n = Vector4(1.0f, 1.0f, 1.0f, 1.0f).Normalized();
    EXPECT_EQ(n, Vector4(0.5f, 0.5f, 0.5f, 0.5f));
}

}  // namespace

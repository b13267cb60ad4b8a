/*
 * Fixes the conventions that other matrix code depends on: row-major storage, points as row
 * vectors multiplied from the left, and a left-handed view. Most checks push a known point through
 * a matrix with Apply and compare where it lands, which shows order and sign errors directly.
 * Integer-valued cases are compared exactly, while those involving angles go through the
 * ExpectNear overloads with a tolerance.
 */
#include "3deng_dx8/math/Matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

constexpr float kHalfPi = 1.5707964f;

void ExpectNear(const Vector3& v, float x, float y, float z, float tol = 1e-5f) {
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
}

void ExpectNear(const Matrix4x4& a, const Matrix4x4& b, float tol) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(a.m[r][c], b.m[r][c], tol) << "element " << r << c;
        }
    }
}

// Takes the point by value because TransformPoint overwrites the object it is called on.
Vector3 Apply(const Matrix4x4& m, Vector3 p) {
    p.TransformPoint(m);
    return p;
}

// Element [r][c] sits at Data()[4 * r + c]. A D3DMATRIX has the same layout, so the matrix can be
// copied to the device as one block; storing columns first would send every transform transposed.
TEST(Matrix4x4, LayoutIsRowMajorWithTranslationInRowThree) {
    const Matrix4x4 m(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(m.Data()[i], static_cast<float>(i));
    }
    EXPECT_EQ(m.GetRow(1), Vector4(4, 5, 6, 7));
    Matrix4x4 t;
    t.Translate(1.0f, 2.0f, 3.0f);
    EXPECT_EQ(t.GetRow(3), Vector4(1, 2, 3, 1));
    EXPECT_EQ(Apply(t, Vector3()), Vector3(1, 2, 3));
    Matrix4x4 s;
    s.SetTranslation(4, 5, 6);
    EXPECT_EQ(s.GetRow(3), Vector4(4, 5, 6, 1));

    const Matrix4x4 from3(Matrix3x3(1, 2, 3, 4, 5, 6, 7, 8, 9));
    EXPECT_EQ(from3, Matrix4x4(1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 0, 0, 0, 1));
}

// Each operation multiplies on the right of the current matrix. For x = 1, scaling by 2 and then
// moving by 1 gives 3, while moving first gives (1 + 1) * 2 = 4.
TEST(Matrix4x4, ComposedOperationsApplyAfterWhatIsThere) {
    struct Case {
        const char* label;
        Matrix4x4 m;
        Vector3 in;
        Vector3 out;
    };
    Matrix4x4 scaleThenMove;
    scaleThenMove.Scale(2, 2, 2);
    scaleThenMove.Translate(1, 0, 0);
    Matrix4x4 moveThenScale;
    moveThenScale.Translate(1, 0, 0);
    moveThenScale.Scale(2, 2, 2);
    Matrix4x4 xyz;
    xyz.RotateXYZ(0, 0, kHalfPi);
    Matrix4x4 axisZ;
    // The same positive angle turns the opposite way here than in RotateXYZ: +x goes to -y instead
    // of +y. Swapping one call for the other therefore needs the angle negated.
    axisZ.RotateAxis(Vector3(0, 0, 1), kHalfPi);
    Matrix4x4 xyzX;
    xyzX.RotateXYZ(kHalfPi, 0, 0);
    Matrix4x4 axisX;
    axisX.RotateAxis(Vector3(1, 0, 0), kHalfPi);
    Matrix4x4 xyzY;
    xyzY.RotateXYZ(0, kHalfPi, 0);
    Matrix4x4 axisY;
    axisY.RotateAxis(Vector3(0, 1, 0), kHalfPi);
    // x first: +y turns to +z about x, then +z turns to +x about y.
    Matrix4x4 xThenY;
    xThenY.RotateXYZ(kHalfPi, kHalfPi, 0);
    Matrix4x4 moveThenTurn;
    moveThenTurn.Translate(1, 0, 0);
    moveThenTurn.RotateXYZ(0, 0, kHalfPi);

    const Case cases[] = {
        {"scale then translate", scaleThenMove, {1, 0, 0}, {3, 0, 0}},
        {"translate then scale", moveThenScale, {1, 0, 0}, {4, 0, 0}},
        {"RotateXYZ about z", xyz, {1, 0, 0}, {0, 1, 0}},
        {"RotateAxis about z turns the other way", axisZ, {1, 0, 0}, {0, -1, 0}},
        {"RotateXYZ about x", xyzX, {0, 1, 0}, {0, 0, 1}},
        {"RotateAxis about x", axisX, {0, 1, 0}, {0, 0, -1}},
        {"RotateXYZ about y", xyzY, {0, 0, 1}, {1, 0, 0}},
        {"RotateAxis about y", axisY, {0, 0, 1}, {-1, 0, 0}},
        {"RotateXYZ turns about x first", xThenY, {0, 1, 0}, {1, 0, 0}},
        {"translation is turned too", moveThenTurn, {0, 0, 0}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ExpectNear(Apply(c.m, c.in), c.out.x, c.out.y, c.out.z);
    }
}

// The axis must be of unit length, which h provides. Points on the axis stay put, and the unit
// vectors trade places: x goes to z and y to x.
TEST(Matrix4x4, AxisRotationAboutATiltedAxisKeepsTheAxisAndLength) {
    const float h = 0.57735026f;  // 1/sqrt(3)
    Matrix4x4 m;
    m.SetAxisRotation(Vector3(h, h, h), 2.0943952f);  // a third of a turn cycles the axes
    ExpectNear(Apply(m, Vector3(h, h, h)), h, h, h);
    ExpectNear(Apply(m, Vector3(1, 0, 0)), 0, 0, 1);
    ExpectNear(Apply(m, Vector3(0, 1, 0)), 1, 0, 0);
}

// Row 1 of the product still needs the old row 0, so results written straight into the matrix
// while it is being read would spoil later rows. The old first entry gives 1 * 1 + 2 * 3 = 7.
TEST(Matrix4x4, MultiplyInPlaceMayBeGivenItself) {
    Matrix4x4 a(1, 2, 0, 0, 3, 4, 0, 0, 0, 0, 1, 0, 5, 6, 0, 1);
    const Matrix4x4 expected = a.Multiply(a);
    a.MultiplyInPlace(a);
    EXPECT_EQ(a, expected);
    EXPECT_EQ(expected, Matrix4x4(7, 10, 0, 0, 15, 22, 0, 0, 0, 0, 1, 0, 28, 40, 0, 1));
}

TEST(Matrix4x4, DeterminantAdjugateInverse) {
    const Matrix4x4 diag(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 5);
    EXPECT_EQ(diag.Determinant(), 120.0f);
    // Each diagonal entry is the product of the other three, so the first is 3 * 4 * 5 = 60.
    // Dividing by the determinant 120 gives 1/2, the inverse of 2.
    EXPECT_EQ(diag.Adjugate(), Matrix4x4(60, 0, 0, 0, 0, 40, 0, 0, 0, 0, 30, 0, 0, 0, 0, 24));
    // A row swap flips the sign; the expansion along row 0 sees it.
    const Matrix4x4 swapped(0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    EXPECT_EQ(swapped.Determinant(), -1.0f);
    // A non-symmetric case: the adjugate must be the transposed cofactor matrix.
    const Matrix4x4 upper(1, 2, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    // Without the transpose, the -2 would land in row 1, column 0.
    EXPECT_EQ(upper.Inverse(), Matrix4x4(1, -2, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1));

    Matrix4x4 world;
    world.RotateXYZ(0.3f, -1.1f, 2.0f);
    world.Translate(5.0f, -2.0f, 7.5f);
    // Both orders are multiplied out, using a rotation and a move together so that the translation
    // row of the inverse is tested too.
    ExpectNear(world.Inverse().Multiply(world), Matrix4x4(), 1e-5f);
    ExpectNear(world.Multiply(world.Inverse()), Matrix4x4(), 1e-5f);

    Matrix4x4 t = upper;
    t.Transpose();
    EXPECT_EQ(t, Matrix4x4(1, 0, 0, 0, 2, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1));
    EXPECT_EQ(upper.Scaled(2.0f).GetRow(0), Vector4(2, 4, 0, 0));
}

// A mirrored basis is made right-handed by flipping column 0 alone. In the last case (c, -s, 0)
// becomes (-c, s, 0), which is column 1 crossed with column 2, and the mirrored z stays as it was.
TEST(Matrix3x3, OrthogonalizeFixesHandednessThroughColumnZero) {
    struct Case {
        const char* label;
        Matrix3x3 in;
        Matrix3x3 out;
    };
    const float c = 0.8f, s = 0.6f;
    const Case cases[] = {
        {"identity", Matrix3x3(), Matrix3x3()},
        {"rotation", Matrix3x3(c, s, 0, -s, c, 0, 0, 0, 1), Matrix3x3(c, s, 0, -s, c, 0, 0, 0, 1)},
        {"mirror in x", Matrix3x3(-1, 0, 0, 0, 1, 0, 0, 0, 1), Matrix3x3(1, 0, 0, 0, 1, 0, 0, 0, 1)},
        {"rotation with mirrored z", Matrix3x3(c, s, 0, -s, c, 0, 0, 0, -1), Matrix3x3(-c, s, 0, s, c, 0, 0, 0, -1)},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.label);
        Matrix3x3 m = tc.in;
        m.Orthogonalize();
        for (int r = 0; r < 3; ++r) {
            for (int col = 0; col < 3; ++col) {
                EXPECT_NEAR(m.m[r][col], tc.out.m[r][col], 1e-6f) << r << col;
            }
        }
    }
}

TEST(Matrix3x3, ColumnsBasisAndTranspose) {
    Matrix3x3 m;
    m.SetColumn(1, Vector3(7, 8, 9));
    EXPECT_EQ(m.GetColumn(1), Vector3(7, 8, 9));
    EXPECT_EQ(m.GetRow(0), Vector3(1, 7, 0));
    EXPECT_EQ(m.Transposed().GetRow(1), Vector3(7, 8, 9));

    // Maps z onto the direction; x stays horizontal.
    const Matrix3x3 b = Matrix3x3::BasisFromDirection(Vector3(1, 0, 0));
    EXPECT_EQ(b.GetRow(2), Vector3(1, 0, 0));
    // With y as up, the first row is up crossed with the direction: (0, 1, 0) x (1, 0, 0) = (0, 0,
    // -1).
    EXPECT_EQ(b.GetRow(0), Vector3(0, 0, -1));
    EXPECT_EQ(b.GetRow(1), Vector3(0, 1, 0));
}

TEST(CameraMatrices, LookAt) {
    // Starts filled with nines so that any element LookAt fails to write shows up in the
    // comparison.
    Matrix4x4 view(9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9);
    LookAt(view, Vector3(0, 0, -5), Vector3(0, 0, 0), Vector3(0, 1, 0));
    EXPECT_EQ(view, Matrix4x4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 5, 1));

    // Looking along +x from (2, 3, 4): the target lands on the view's +z axis.
    LookAt(view, Vector3(2, 3, 4), Vector3(12, 3, 4), Vector3(0, 1, 0));
    ExpectNear(Apply(view, Vector3(12, 3, 4)), 0, 0, 10);
    ExpectNear(Apply(view, Vector3(2, 4, 4)), 0, 1, 0);
    ExpectNear(Apply(view, Vector3(2, 3, 3)), 1, 0, 0);  // left-handed: -world z is view +x
}

TEST(CameraMatrices, Perspective) {
    Matrix4x4 p;
    Perspective(p, 0.7853982f, 1.0f, 1.0f, 10000.0f);
    // This is far / (far - near). A point at the near distance 1 gets depth 1 * q - q = 0.
    const float q = 10000.0f / 9999.0f;
    EXPECT_FLOAT_EQ(p.m[0][0], 2.4142137f);
    EXPECT_FLOAT_EQ(p.m[1][1], 2.4142137f);
    EXPECT_EQ(p.m[2][2], q);
    EXPECT_EQ(p.m[3][2], -q);
    EXPECT_EQ(p.m[2][3], 1.0f);
    EXPECT_EQ(p.m[3][3], 1.0f);
    EXPECT_EQ(p.m[0][1], 0.0f);

    // The horizontal angle is fov * aspect (here pi/3, 1/tan(pi/6) = sqrt(3)), not the usual
    // m[1][1] / aspect (1.8106601).
    float aspect = 0;
    const unsigned bits = 0x3FAAAAABu;
    // Copies the exact bits of the ratio, 4/3 as a float, so the angle does not depend on how a
    // literal or a division is rounded.
    std::memcpy(&aspect, &bits, sizeof bits);
    Perspective(p, 0.7853982f, aspect, 1.0f, 10000.0f);
    EXPECT_NEAR(p.m[0][0], 1.7320508f, 1e-5f);
    EXPECT_FLOAT_EQ(p.m[1][1], 2.4142137f);
}

}  // namespace

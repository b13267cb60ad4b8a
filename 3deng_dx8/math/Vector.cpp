/*
 * Holds the vector operations that need a square root, a reciprocal or a matrix. Rotation about an
 * axis builds a matrix and goes through `TransformPoint`.
 */
#include "3deng_dx8/math/Vector.h"

#include <cmath>

#include "3deng_dx8/math/Matrix.h"

float Vector2::Length() const { return std::sqrt(x * x + y * y); }

float Vector3::Length() const { return std::sqrt(x * x + y * y + z * z); }

Vector3 Vector3::Normalized() const {
    // For (3, 0, 4) the factor is 0.2, giving (0.6, 0, 0.8).
    const float r = 1.0f / std::sqrt(x * x + y * y + z * z);
    return Vector3(x * r, y * r, z * r);
}

void Vector3::Normalize() { *this = Normalized(); }

void Vector3::TransformPoint(const Matrix4x4& m) {
    // All three sums read the old x, y and z, so the results wait in locals until the last is
    // done.
    const float nx = x * m.m[0][0] + y * m.m[1][0] + z * m.m[2][0] + m.m[3][0];
    const float ny = x * m.m[0][1] + y * m.m[1][1] + z * m.m[2][1] + m.m[3][1];
    const float nz = x * m.m[0][2] + y * m.m[1][2] + z * m.m[2][2] + m.m[3][2];
    x = nx;
    y = ny;
    z = nz;
}

void Vector3::RotateAboutAxis(const Vector3& axis, float angle) {
    Matrix4x4 rotation;
    rotation.SetAxisRotation(axis, angle);
    // The rotation's row 3 is (0, 0, 0, 1), so no translation creeps in and the vector turns about
    // the origin.
    TransformPoint(rotation);
}

void Vector4::DivideInPlace(float s) {
    const float r = 1.0f / s;
    x *= r;
    y *= r;
    z *= r;
    w *= r;
}

Vector4 Vector4::Normalized() const {
    const float r = 1.0f / std::sqrt(x * x + y * y + z * z + w * w);
    return Vector4(x * r, y * r, z * r, w * r);
}

// With w = 0 the translation row drops out; with w = 1, x, y and z match `TransformPoint`.
void Vector4::Transform(const Matrix4x4& m) {
    const float nx = x * m.m[0][0] + y * m.m[1][0] + z * m.m[2][0] + w * m.m[3][0];
    const float ny = x * m.m[0][1] + y * m.m[1][1] + z * m.m[2][1] + w * m.m[3][1];
    const float nz = x * m.m[0][2] + y * m.m[1][2] + z * m.m[2][2] + w * m.m[3][2];
    const float nw = x * m.m[0][3] + y * m.m[1][3] + z * m.m[2][3] + w * m.m[3][3];
    x = nx;
    y = ny;
    z = nz;
    w = nw;
}

#pragma once
// Transform matrices in the device's convention.
//
// Matrix4x4 holds m[row][col], stored row by row (the device's own layout, handed to it
// unchanged). Vectors are rows multiplied on the left, v' = v * M: the translation is row 3
// and A.Multiply(B) applies A first, then B. The operations that compose (`Translate`,
// `RotateXYZ`, `RotateAxis`, `Scale`) multiply the new transform on the right of this, so it
// happens after what this already does. Angles are in radians; view space is left-handed
// (the camera looks down +z).
//
// Products are built in a temporary first, so any operand may alias this.
#include "3deng_dx8/math/Vector.h"

class Matrix3x3;

class Matrix4x4 {
public:
    float m[4][4];

    // The identity.
    Matrix4x4();
    // Row-major: m00, m01, m02, m03, m10, ... m33.
    Matrix4x4(float m00, float m01, float m02, float m03, float m10, float m11, float m12, float m13, float m20,
              float m21, float m22, float m23, float m30, float m31, float m32, float m33);
    // The 3x3 in the upper left; zeros in column 3 of rows 0 to 2; row 3 = (0, 0, 0, 1).
    explicit Matrix4x4(const Matrix3x3& r);

    void SetIdentity();

    // Every element times s.
    Matrix4x4 Scaled(float s) const;
    Matrix4x4 operator*(float s) const { return Scaled(s); }

    // this * other.
    Matrix4x4 Multiply(const Matrix4x4& other) const;
    Matrix4x4 operator*(const Matrix4x4& other) const { return Multiply(other); }
    // this = this * other.
    void MultiplyInPlace(const Matrix4x4& other);

    // this = this * T(x, y, z).
    void Translate(float x, float y, float z);
    // this = this * Rx(ax) * Ry(ay) * Rz(az): a point turns about x first. Positive angles
    // follow the device's rotation matrices: RotateXYZ(0, 0, pi/2) maps +x to +y.
    void RotateXYZ(float ax, float ay, float az);
    // this = this * A(axis, angle). The axis must be of unit length. About a coordinate axis
    // this turns the opposite way from RotateXYZ: A((0, 0, 1), pi/2) maps +x to -y.
    void RotateAxis(const Vector3& axis, float angle);
    // this = this * S(x, y, z).
    void Scale(float x, float y, float z);
    // this = T(x, y, z).
    void SetTranslation(float x, float y, float z);
    // this = A(axis, angle), see RotateAxis.
    void SetAxisRotation(const Vector3& axis, float angle);

    void SetRow(int i, const Vector4& row);
    Vector4 GetRow(int i) const;

    // In place.
    void Transpose();
    // Cofactor expansion along row 0.
    float Determinant() const;
    // The transpose of the cofactor matrix.
    Matrix4x4 Adjugate() const;
    // Adjugate scaled by 1/Determinant. The determinant is not tested: a singular matrix
    // gives infinities or NaNs.
    Matrix4x4 Inverse() const;

    // The sixteen floats in device order.
    const float* Data() const { return &m[0][0]; }
    float* Data() { return &m[0][0]; }

    bool operator==(const Matrix4x4& other) const;
};

class Matrix3x3 {
public:
    float m[3][3];

    // The identity.
    Matrix3x3();
    // Row-major.
    Matrix3x3(float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21, float m22);

    void SetIdentity();

    void SetRow(int i, const Vector3& row);
    Vector3 GetRow(int i) const;
    // Column i = (m[0][i], m[1][i], m[2][i]).
    void SetColumn(int i, const Vector3& column);
    Vector3 GetColumn(int i) const;

    Matrix3x3 Transposed() const;

    // On the columns, each step using those already replaced: c0 = c1 x c2, c1 = c2 x c0,
    // c2 = c0 x c1. Nothing is normalised (the input is expected orthonormal up to rounding);
    // a left-handed basis (determinant -1) comes out with column 0 negated.
    void Orthogonalize();

    // A basis whose row 2 is dir: row 1 starts as +y, row 0 = row1 x row2, row 1 = row2 x row0.
    // Nothing is normalised.
    static Matrix3x3 BasisFromDirection(const Vector3& dir);

    bool operator==(const Matrix3x3& other) const;
};

// The view matrix of a camera at eye looking at target: its axes are the columns of the upper
// 3x3 (x = normalise(up x z), y = z x x, z = normalise(target - eye)), row 3 is
// (-x.eye, -y.eye, -z.eye, 1).
void LookAt(Matrix4x4& out, const Vector3& eye, const Vector3& target, const Vector3& up);

// The projection matrix for a vertical field of view fov (radians); the horizontal angle is
// fov * aspect. Depth becomes q * (z - near) with q = far / (far - near); m[3][3] stays 1
// (not 0), so the homogeneous w of a transformed point is z + 1.
void Perspective(Matrix4x4& out, float fov, float aspect, float nearPlane, float farPlane);

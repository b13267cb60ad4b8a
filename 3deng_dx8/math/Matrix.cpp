/*
 * Composes, inverts and compares 4x4 and 3x3 transforms, and derives view and projection matrices
 * from camera values. The composing methods build an elementary matrix and pass it to
 * `MultiplyInPlace`, while inversion runs from `Minor` through `Cofactor` and `Adjugate` to
 * `Scaled`. Row and column indices are used unchecked, so callers must keep them in range.
 */
#include "3deng_dx8/math/Matrix.h"

#include <cmath>

namespace {

// Expands along the top row (a, b, c). The arguments go row by row, and swapping two rows flips
// the sign.
float Det3(float a, float b, float c, float d, float e, float f, float g, float h, float i) {
    return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
}

// Row 1 is where +y lands: at pi/2 it is (0, 0, 1), so +y turns to +z.
Matrix4x4 RotationX(float angle) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return Matrix4x4(1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1);
}

// The minus sits on the other sine than in the x and z rotations, which keeps the cyclic order: at
// pi/2, +z turns to +x and +x to -z.
Matrix4x4 RotationY(float angle) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return Matrix4x4(c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1);
}

Matrix4x4 RotationZ(float angle) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return Matrix4x4(c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
}

}  // namespace

Matrix4x4::Matrix4x4() { SetIdentity(); }

Matrix4x4::Matrix4x4(float m00, float m01, float m02, float m03, float m10, float m11, float m12, float m13, float m20,
                     float m21, float m22, float m23, float m30, float m31, float m32, float m33)
    : m{{m00, m01, m02, m03}, {m10, m11, m12, m13}, {m20, m21, m22, m23}, {m30, m31, m32, m33}} {}

Matrix4x4::Matrix4x4(const Matrix3x3& r)
    : m{{r.m[0][0], r.m[0][1], r.m[0][2], 0.0f},
        {r.m[1][0], r.m[1][1], r.m[1][2], 0.0f},
        {r.m[2][0], r.m[2][1], r.m[2][2], 0.0f},
        {0.0f, 0.0f, 0.0f, 1.0f}} {}

void Matrix4x4::SetIdentity() {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            m[r][c] = r == c ? 1.0f : 0.0f;
        }
    }
}

Matrix4x4 Matrix4x4::Scaled(float s) const {
    Matrix4x4 out;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            out.m[r][c] = m[r][c] * s;
        }
    }
    return out;
}

Matrix4x4 Matrix4x4::Multiply(const Matrix4x4& other) const {
    Matrix4x4 out;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            // When column 3 of both is (0, 0, 0, 1), row 3 becomes this translation carried
            // through `other`, plus the translation of `other`.
            out.m[i][j] =
                m[i][0] * other.m[0][j] + m[i][1] * other.m[1][j] + m[i][2] * other.m[2][j] + m[i][3] * other.m[3][j];
        }
    }
    return out;
}

void Matrix4x4::MultiplyInPlace(const Matrix4x4& other) { *this = Multiply(other); }

// On an affine matrix this only adds to row 3. After a scale by 2, Translate(1, 0, 0) still moves
// points by 1, not 2.
void Matrix4x4::Translate(float x, float y, float z) {
    Matrix4x4 t;
    t.SetTranslation(x, y, z);
    MultiplyInPlace(t);
}

// A translation already in row 3 is turned too, because the rotations come after it.
void Matrix4x4::RotateXYZ(float ax, float ay, float az) {
    MultiplyInPlace(RotationX(ax));
    MultiplyInPlace(RotationY(ay));
    MultiplyInPlace(RotationZ(az));
}

void Matrix4x4::RotateAxis(const Vector3& axis, float angle) {
    Matrix4x4 a;
    a.SetAxisRotation(axis, angle);
    MultiplyInPlace(a);
}

// Row 3 is scaled as well: an x translation of 3 becomes 6 after Scale(2, 1, 1).
void Matrix4x4::Scale(float x, float y, float z) {
    MultiplyInPlace(Matrix4x4(x, 0, 0, 0, 0, y, 0, 0, 0, 0, z, 0, 0, 0, 0, 1));
}

void Matrix4x4::SetTranslation(float x, float y, float z) {
    SetIdentity();
    m[3][0] = x;
    m[3][1] = y;
    m[3][2] = z;
}

void Matrix4x4::SetAxisRotation(const Vector3& axis, float angle) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // The diagonal terms below equal t * x * x + c, and likewise for y and z. At angle 0, t and s
    // vanish and the identity remains. A longer axis distorts the result: (2, 0, 0) at pi/2 gives
    // m[0][0] = 4.
    const float t = 1.0f - c;
    const float x = axis.x;
    const float y = axis.y;
    const float z = axis.z;
    *this = Matrix4x4(x * x + c * (1.0f - x * x), t * x * y - s * z, t * x * z + s * y, 0.0f, t * x * y + s * z,
                      y * y + c * (1.0f - y * y), t * y * z - s * x, 0.0f, t * x * z - s * y, t * y * z + s * x,
                      z * z + c * (1.0f - z * z), 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
}

void Matrix4x4::SetRow(int i, const Vector4& row) {
    m[i][0] = row.x;
    m[i][1] = row.y;
    m[i][2] = row.z;
    m[i][3] = row.w;
}

Vector4 Matrix4x4::GetRow(int i) const { return Vector4(m[i][0], m[i][1], m[i][2], m[i][3]); }

void Matrix4x4::Transpose() {
    for (int r = 0; r < 4; ++r) {
        // Starting right of the diagonal swaps each pair once; starting at 0 would swap it twice
        // and restore the matrix.
        for (int c = r + 1; c < 4; ++c) {
            const float v = m[r][c];
            m[r][c] = m[c][r];
            m[c][r] = v;
        }
    }
}

namespace {

// The minor of element (row, col): the determinant of the 3x3 left when that row and column
// are struck out, rows and columns kept in order.
float Minor(const Matrix4x4& a, int row, int col) {
    // Three rows of three survive, so n ends at exactly 9. That holds only for row and col in 0 to
    // 3; any other value strikes out nothing and would overrun k.
    float k[9];
    int n = 0;
    for (int r = 0; r < 4; ++r) {
        if (r == row) {
            continue;
        }
        for (int c = 0; c < 4; ++c) {
            if (c != col) {
                k[n++] = a.m[r][c];
            }
        }
    }
    return Det3(k[0], k[1], k[2], k[3], k[4], k[5], k[6], k[7], k[8]);
}

float Cofactor(const Matrix4x4& a, int row, int col) {
    const float minor = Minor(a, row, col);
    // Signs alternate like a chessboard: (0, 1) sums to 1 and is negated, (1, 1) sums to 2 and is
    // kept.
    return ((row + col) & 1) != 0 ? -minor : minor;
}

}  // namespace

float Matrix4x4::Determinant() const {
    // The signs + - + - match `Cofactor` on row 0, which `Inverse` needs for its division to come
    // out right.
    return m[0][0] * Minor(*this, 0, 0) - m[0][1] * Minor(*this, 0, 1) + m[0][2] * Minor(*this, 0, 2) -
           m[0][3] * Minor(*this, 0, 3);
}

Matrix4x4 Matrix4x4::Adjugate() const {
    Matrix4x4 out;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            // Swapped indices transpose while writing; with [r][c] `Inverse` would return the
            // transpose of the inverse.
            out.m[c][r] = Cofactor(*this, r, c);
        }
    }
    return out;
}

// For a scale by 2 on three axes the determinant is 8 and the adjugate diagonal (4, 4, 4, 8),
// giving (0.5, 0.5, 0.5, 1).
Matrix4x4 Matrix4x4::Inverse() const { return Adjugate().Scaled(1.0f / Determinant()); }

bool Matrix4x4::operator==(const Matrix4x4& other) const {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            // Exact comparison without tolerance: 0 equals -0, and a matrix holding a NaN differs
            // even from itself.
            if (m[r][c] != other.m[r][c]) {
                return false;
            }
        }
    }
    return true;
}

Matrix3x3::Matrix3x3() { SetIdentity(); }

Matrix3x3::Matrix3x3(float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21, float m22)
    : m{{m00, m01, m02}, {m10, m11, m12}, {m20, m21, m22}} {}

void Matrix3x3::SetIdentity() {
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            m[r][c] = r == c ? 1.0f : 0.0f;
        }
    }
}

void Matrix3x3::SetRow(int i, const Vector3& row) {
    m[i][0] = row.x;
    m[i][1] = row.y;
    m[i][2] = row.z;
}

Vector3 Matrix3x3::GetRow(int i) const { return Vector3(m[i][0], m[i][1], m[i][2]); }

void Matrix3x3::SetColumn(int i, const Vector3& column) {
    m[0][i] = column.x;
    m[1][i] = column.y;
    m[2][i] = column.z;
}

Vector3 Matrix3x3::GetColumn(int i) const { return Vector3(m[0][i], m[1][i], m[2][i]); }

Matrix3x3 Matrix3x3::Transposed() const {
    return Matrix3x3(m[0][0], m[1][0], m[2][0], m[0][1], m[1][1], m[2][1], m[0][2], m[1][2], m[2][2]);
}

// Lengths multiply from step to step: perpendicular columns of length 2 come out with lengths 4, 8
// and 32, so unit columns matter.
void Matrix3x3::Orthogonalize() {
    SetColumn(0, Cross(GetColumn(1), GetColumn(2)));
    SetColumn(1, Cross(GetColumn(2), GetColumn(0)));
    SetColumn(2, Cross(GetColumn(0), GetColumn(1)));
}

Matrix3x3 Matrix3x3::BasisFromDirection(const Vector3& dir) {
    Matrix3x3 out;
    out.SetRow(2, dir);
    // +y is only a helper for finding row 0 and is replaced below. If dir is parallel to it, the
    // cross product is zero and rows 0 and 1 end up zero.
    out.SetRow(1, Vector3(0.0f, 1.0f, 0.0f));
    out.SetRow(0, Cross(out.GetRow(1), out.GetRow(2)));
    out.SetRow(1, Cross(out.GetRow(2), out.GetRow(0)));
    return out;
}

bool Matrix3x3::operator==(const Matrix3x3& other) const {
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            if (m[r][c] != other.m[r][c]) {
                return false;
            }
        }
    }
    return true;
}

void LookAt(Matrix4x4& out, const Vector3& eye, const Vector3& target, const Vector3& up) {
    // Eye and target must differ, and up must not be parallel to the line between them, or
    // normalising divides by zero. Up need not be perpendicular to that line.
    const Vector3 zaxis = target.Difference(eye).Normalized();
    const Vector3 xaxis = Cross(up, zaxis).Normalized();
    // Already of unit length, since both factors are unit vectors at right angles.
    const Vector3 yaxis = Cross(zaxis, xaxis);
    out.SetIdentity();
    out.m[0][0] = xaxis.x;
    out.m[1][0] = xaxis.y;
    out.m[2][0] = xaxis.z;
    out.m[0][1] = yaxis.x;
    out.m[1][1] = yaxis.y;
    out.m[2][1] = yaxis.z;
    out.m[0][2] = zaxis.x;
    out.m[1][2] = zaxis.y;
    out.m[2][2] = zaxis.z;
    // Row 3 brings the eye to the origin. With eye (0, 0, -5) looking at (0, 0, 0), m[3][2] is 5,
    // so the eye lands at z = 0 and the target at z = 5.
    out.m[3][0] = -Dot(xaxis, eye);
    out.m[3][1] = -Dot(yaxis, eye);
    out.m[3][2] = -Dot(zaxis, eye);
    out.m[3][3] = 1.0f;
}

void Perspective(Matrix4x4& out, float fov, float aspect, float nearPlane, float farPlane) {
    // The planes must differ. With near 1 and far 5, q is 1.25, and z = 1 and z = 5 give 0 and 5
    // before any division by w.
    const float q = farPlane / (farPlane - nearPlane);
    out.SetIdentity();
    out.m[2][2] = q;
    out.m[2][3] = 1.0f;
    // Aspect scales the angle, not the tangent, so fov * aspect must stay below pi; just beyond it
    // the tangent turns negative and x is mirrored.
    out.m[0][0] = 1.0f / std::tan(fov * aspect * 0.5f);
    out.m[1][1] = 1.0f / std::tan(fov * 0.5f);
    out.m[3][2] = -q * nearPlane;
}

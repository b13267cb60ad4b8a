#pragma once
// Plain float vectors, copied by value.
//
// Vectors are rows: a point is transformed as v' = v * M (see Matrix.h), so the translation
// of a Matrix4x4 lives in its row 3. Operations that name a new vector (`Difference`,
// `Normalized`) return it; the `...InPlace`, `Normalize`, `TransformPoint` and
// `RotateAboutAxis` operations change this vector. Nothing guards a zero length or a zero
// divisor: the result is then whatever IEEE division gives.

class Matrix4x4;

struct Vector2 {
    float x = 0.0f;
    float y = 0.0f;

    Vector2() = default;
    Vector2(float x_, float y_) : x(x_), y(y_) {}

    void Set(float x_, float y_) {
        x = x_;
        y = y_;
    }

    Vector2 Difference(const Vector2& other) const { return Vector2(x - other.x, y - other.y); }
    float Length() const;
    float LengthSquared() const { return x * x + y * y; }

    // Index 0 is x; every other index (1, 5, -1 ...) is y.
    float& operator[](int i) { return i == 0 ? x : y; }
    const float& operator[](int i) const { return i == 0 ? x : y; }

    bool operator==(const Vector2&) const = default;
};

struct Vector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    Vector3() = default;
    Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    void Set(float x_, float y_, float z_) {
        x = x_;
        y = y_;
        z = z_;
    }

    Vector3 Difference(const Vector3& other) const { return Vector3(x - other.x, y - other.y, z - other.z); }
    void AddInPlace(Vector3 v) {
        x += v.x;
        y += v.y;
        z += v.z;
    }

    float Dot(const Vector3& b) const { return x * b.x + y * b.y + z * b.z; }
    Vector3 Cross(const Vector3& b) const { return Vector3(y * b.z - z * b.y, z * b.x - x * b.z, x * b.y - y * b.x); }
    float Length() const;
    float LengthSquared() const { return x * x + y * y + z * z; }

    // Each component times 1/length (one reciprocal, three multiplications).
    Vector3 Normalized() const;
    void Normalize();

    // The row (x, y, z, 1) times m; the fourth column of m is ignored and nothing is divided
    // by w. Applied to a direction, it picks up the translation row too.
    void TransformPoint(const Matrix4x4& m);
    // The axis must be of unit length; the angle is in radians. Turns the way
    // Matrix4x4::SetAxisRotation does, the opposite way from RotateXYZ.
    void RotateAboutAxis(const Vector3& axis, float angle);

    Vector3 operator+(const Vector3& b) const { return Vector3(x + b.x, y + b.y, z + b.z); }
    Vector3 operator-(const Vector3& b) const { return Vector3(x - b.x, y - b.y, z - b.z); }
    Vector3 operator-() const { return Vector3(-x, -y, -z); }
    Vector3 operator*(float s) const { return Vector3(x * s, y * s, z * s); }
    Vector3& operator+=(const Vector3& b) {
        AddInPlace(b);
        return *this;
    }
    Vector3& operator-=(const Vector3& b) {
        x -= b.x;
        y -= b.y;
        z -= b.z;
        return *this;
    }
    Vector3& operator*=(float s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }

    bool operator==(const Vector3&) const = default;
};

inline Vector3 operator*(float s, const Vector3& v) { return Vector3(v.x * s, v.y * s, v.z * s); }
inline float Dot(const Vector3& a, const Vector3& b) { return a.Dot(b); }
inline Vector3 Cross(const Vector3& a, const Vector3& b) { return a.Cross(b); }

struct Vector4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    Vector4() = default;
    Vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    void Set(float x_, float y_, float z_, float w_) {
        x = x_;
        y = y_;
        z = z_;
        w = w_;
    }

    float Dot(const Vector4& o) const { return x * o.x + y * o.y + z * o.z + w * o.w; }
    // One reciprocal, then four multiplications.
    void DivideInPlace(float s);
    Vector3 XYZ() const { return Vector3(x, y, z); }
    Vector4 Normalized() const;
    // The row (x, y, z, w) times m, all four columns.
    void Transform(const Matrix4x4& m);

    bool operator==(const Vector4&) const = default;
};

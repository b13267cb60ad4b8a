#pragma once
// A light from infinitely far away along `direction` (turned by `directionMatrix`).
#include "3deng_dx8/objects/Light.h"

class DirectionalLight : public Light {
public:
    explicit DirectionalLight(const Vector3& direction) : direction(direction) {}

    void SetDirection(const Vector3& v) override { direction = v; }

    // The untransformed direction: a directional light has no position of its own.
    Vector3 GetPosition() override { return direction; }
    // `direction` by `directionMatrix` (as a point: the matrix's translation row applies).
    Vector3 GetDirection() override;
    D3DLIGHTTYPE GetType() override { return D3DLIGHT_DIRECTIONAL; }

    void ResetDirectionTransform() override { directionMatrix.SetIdentity(); }
    void ResetDirectionRotation() override { directionMatrix.SetIdentity(); }
    void MultiplyDirection(const Matrix4x4& m) override { directionMatrix.MultiplyInPlace(m); }
    void RotateDirectionAxis(const Vector3& axis, float angle) override { directionMatrix.RotateAxis(axis, angle); }
    void RotateDirectionXYZ(float ax, float ay, float az) override { directionMatrix.RotateXYZ(ax, ay, az); }

    void Apply(DWORD index, GraphicsContext* context) override;
    // A small pyramid pointing along `direction`, drawn unlit without depth test.
    void DrawGizmo(GraphicsContext* context, float size) override;

    Vector3 direction;
    Matrix4x4 directionMatrix;
};

#pragma once
// A point light limited to a cone about `direction` (turned by `directionMatrix`); theta and
// phi are the full inner and outer cone angles in radians.
#include "3deng_dx8/objects/PointLight.h"

class SpotLight : public PointLight {
public:
    SpotLight() = default;

    void SetDirection(const Vector3& v) override { direction = v; }
    Vector3 GetDirection() override;
    D3DLIGHTTYPE GetType() override { return D3DLIGHT_SPOT; }

    void SetCone(float t, float p) override;
    float GetTheta() override { return theta; }
    float GetPhi() override { return phi; }
    void SetFalloff(float f) override { falloff = f; }
    float GetFalloff() override { return falloff; }

    void ResetDirectionTransform() override { directionMatrix.SetIdentity(); }
    void ResetDirectionRotation() override { directionMatrix.SetIdentity(); }
    void MultiplyDirection(const Matrix4x4& m) override { directionMatrix.MultiplyInPlace(m); }
    void RotateDirectionAxis(const Vector3& axis, float angle) override { directionMatrix.RotateAxis(axis, angle); }
    void RotateDirectionXYZ(float ax, float ay, float az) override { directionMatrix.RotateXYZ(ax, ay, az); }

    void Apply(DWORD index, GraphicsContext* context) override;

    Vector3 direction{0.0f, -1.0f, 0.0f};
    Matrix4x4 directionMatrix;
    float falloff = 1.0f;
    float theta = 0.6981317f;  // 40 degrees
    float phi = 0.7853982f;    // 45 degrees

protected:
    // `direction` by `directionMatrix`, whatever a subclass reports from GetDirection.
    Vector3 ConeDirection() const;
};

#pragma once
// A light from infinitely far away along `direction` (turned by `directionMatrix`).
#include "3deng_dx8/objects/Light.h"

class DirectionalLight : public Light {
public:
    explicit DirectionalLight(const Vector3& direction) : direction(direction) {}

    void SetPosition(const Vector3&) override {}
    void SetDirection(const Vector3& v) override { direction = v; }
    void SetRange(float) override {}
    void SetAttenuation(float, float, float) override {}

    // The untransformed direction: a directional light has no position of its own.
    Vector3 GetPosition() override { return direction; }
    // `direction` by `directionMatrix` (as a point: the matrix's translation row applies).
    Vector3 GetDirection() override;
    float GetRange() override { return 0.0f; }
    float GetAttenuation(int) override { return 0.0f; }
    D3DLIGHTTYPE GetType() override { return D3DLIGHT_DIRECTIONAL; }

    void SetCone(float, float) override {}
    float GetTheta() override { return 0.0f; }
    float GetPhi() override { return 0.0f; }
    void SetFalloff(float) override {}
    float GetFalloff() override { return 0.0f; }

    void ResetTransform() override {}
    void ResetTranslation() override {}
    void ResetRotation() override {}
    void MultiplyTransform(const Matrix4x4&) override {}
    void Translate(float, float, float) override {}
    void RotateAxis(const Vector3&, float) override {}
    void RotateXYZ(float, float, float) override {}

    void ResetDirectionTransform() override { directionMatrix.SetIdentity(); }
    void ResetDirectionRotation() override { directionMatrix.SetIdentity(); }
    void MultiplyDirection(const Matrix4x4& m) override { directionMatrix.MultiplyInPlace(m); }
    void RotateDirectionAxis(const Vector3& axis, float angle) override {
        directionMatrix.RotateAxis(axis, angle);
    }
    void RotateDirectionXYZ(float ax, float ay, float az) override { directionMatrix.RotateXYZ(ax, ay, az); }

    void ResetTargetTransform() override {}
    void ResetTargetTranslation() override {}
    void ResetTargetRotation() override {}
    void MultiplyTarget(const Matrix4x4&) override {}
    void TranslateTarget(float, float, float) override {}
    void RotateTargetAxis(const Vector3&, float) override {}
    void RotateTargetXYZ(float, float, float) override {}

    void Apply(DWORD index, GraphicsContext* context) override;
    // A small pyramid pointing along `direction`, drawn unlit without depth test.
    void DrawGizmo(GraphicsContext* context, float size) override;

    Vector3 direction;
    Matrix4x4 directionMatrix;
};

#pragma once
// A spot light aimed at a target point; the target has its own transform stack,
// TargetMatrix = targetTransform * targetRotation * targetTranslation. The cone direction is
// recomputed from position and target whenever the light is applied or drawn.
#include "3deng_dx8/objects/SpotLight.h"

class TargetSpotLight : public SpotLight {
public:
    TargetSpotLight(const Vector3& position, const Vector3& target, float theta, float phi, float range,
                    float attenuation0, float attenuation1, float attenuation2);

    // The direction follows the target: these do nothing, and GetDirection reports zero.
    void SetDirection(const Vector3&) override {}
    Vector3 GetDirection() override { return Vector3(); }
    void ResetDirectionTransform() override {}
    void ResetDirectionRotation() override {}
    void MultiplyDirection(const Matrix4x4&) override {}
    void RotateDirectionAxis(const Vector3&, float) override {}
    void RotateDirectionXYZ(float, float, float) override {}

    void ResetTargetTransform() override;
    void ResetTargetTranslation() override { targetTranslation.SetIdentity(); }
    void ResetTargetRotation() override { targetRotation.SetIdentity(); }
    void MultiplyTarget(const Matrix4x4& m) override { targetTransform.MultiplyInPlace(m); }
    void TranslateTarget(float x, float y, float z) override { targetTranslation.Translate(x, y, z); }
    void RotateTargetAxis(const Vector3& axis, float angle) override { targetRotation.RotateAxis(axis, angle); }
    void RotateTargetXYZ(float ax, float ay, float az) override { targetRotation.RotateXYZ(ax, ay, az); }

    void Apply(DWORD index, GraphicsContext* context) override;
    void DrawGizmo(GraphicsContext* context, float size) override;

    virtual Matrix4x4 TargetMatrix();

    Vector3 target;
    Matrix4x4 targetRotation;
    Matrix4x4 targetTranslation;
    Matrix4x4 targetTransform;

private:
    // direction = normalise(world target - world position).
    void AimAtTarget();
};

/*
 * Keeps a spot light pointed at a target: Apply and DrawGizmo first rewrite the inherited
 * direction from the current world positions, then hand over to the base version. Between such
 * calls direction can be out of date.
 */
#include "3deng_dx8/objects/TargetSpotLight.h"

TargetSpotLight::TargetSpotLight(const Vector3& p, const Vector3& t, float th, float ph, float r, float a0, float a1,
                                 float a2)
    : target(t) {
    // Inherited members cannot appear in the initializer list, so they are assigned here over
    // their defaults.
    position = p;
    theta = th;
    phi = ph;
    range = r;
    SetAttenuation(a0, a1, a2);
    falloff = 1.0f;
}

void TargetSpotLight::ResetTargetTransform() {
    targetTransform.SetIdentity();
    targetRotation.SetIdentity();
    targetTranslation.SetIdentity();
}

Matrix4x4 TargetSpotLight::TargetMatrix() {
    return targetTransform.Multiply(targetRotation).Multiply(targetTranslation);
}

void TargetSpotLight::AimAtTarget() {
    Vector3 t = target;
    t.TransformPoint(TargetMatrix());
    direction = (t - GetPosition()).Normalized();
}

void TargetSpotLight::Apply(DWORD index, GraphicsContext* context) {
    AimAtTarget();
    SpotLight::Apply(index, context);
}

void TargetSpotLight::DrawGizmo(GraphicsContext* context, float size) {
    AimAtTarget();
    SpotLight::DrawGizmo(context, size);
}

/*
 * Apply extends the point light's record into a cone: position, range and attenuation come from
 * PointRecord, then the type is overwritten and the cone fields are filled in.
 */
#include "3deng_dx8/objects/SpotLight.h"

Vector3 SpotLight::ConeDirection() const {
    Vector3 d = direction;
    d.TransformPoint(directionMatrix);
    return d;
}

Vector3 SpotLight::GetDirection() { return ConeDirection(); }

void SpotLight::SetCone(float t, float p) {
    theta = t;
    phi = p;
}

void SpotLight::Apply(DWORD index, GraphicsContext* context) {
    D3DLIGHT8 record = PointRecord();
    record.Type = D3DLIGHT_SPOT;
    // The virtual GetDirection would give zero here for a target spot light.
    const Vector3 d = ConeDirection();
    record.Direction = {d.x, d.y, d.z};
    record.Falloff = falloff;
    record.Theta = theta;
    record.Phi = phi;
    Send(index, context, record);
}

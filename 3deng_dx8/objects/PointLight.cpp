/*
 * Composes a light's world position from its stored point and three matrices, then packs it with
 * range and attenuation into a device light record. The record is rebuilt on each Apply, so a
 * changed setting reaches the device only with the next one.
 */
#include "3deng_dx8/objects/PointLight.h"

#include "3deng_dx8/3dengine/GraphicsContext.h"

PointLight::PointLight(const Vector3& p, float r, float a0, float a1, float a2)
    : position(p), range(r), attenuation{a0, a1, a2} {}

void PointLight::SetAttenuation(float a0, float a1, float a2) {
    attenuation[0] = a0;
    attenuation[1] = a1;
    attenuation[2] = a2;
}

// An index outside 0 to 2 gives 0 instead of reading past the array.
float PointLight::GetAttenuation(int i) { return i >= 0 && i < 3 ? attenuation[i] : 0.0f; }

Vector3 PointLight::GetPosition() {
    Vector3 p = position;
    p.TransformPoint(PositionMatrix());
    return p;
}

void PointLight::ResetTransform() {
    transform.SetIdentity();
    rotation.SetIdentity();
    translation.SetIdentity();
}

// The leftmost factor acts first, so rotation does not turn an offset held in translation.
Matrix4x4 PointLight::PositionMatrix() { return transform.Multiply(rotation).Multiply(translation); }

D3DLIGHT8 PointLight::PointRecord() {
    D3DLIGHT8 record = BaseRecord();
    record.Type = D3DLIGHT_POINT;
    const Vector3 p = GetPosition();
    record.Position = {p.x, p.y, p.z};
    record.Range = range;
    record.Attenuation0 = attenuation[0];
    record.Attenuation1 = attenuation[1];
    record.Attenuation2 = attenuation[2];
    return record;
}

void PointLight::Apply(DWORD index, GraphicsContext* context) { Send(index, context, PointRecord()); }

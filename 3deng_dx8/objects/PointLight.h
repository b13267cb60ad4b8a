#pragma once
// A light shining from a point in every direction. Its world position is `position` taken
// through PositionMatrix = transform * rotation * translation: the general matrix first, then
// the turn about the origin, then the move.
#include "3deng_dx8/objects/Light.h"

class PointLight : public Light {
public:
    PointLight() = default;
    PointLight(const Vector3& position, float range, float attenuation0, float attenuation1, float attenuation2);

    void SetPosition(const Vector3& v) override { position = v; }
    void SetRange(float r) override { range = r; }
    void SetAttenuation(float a0, float a1, float a2) override;

    Vector3 GetPosition() override;
    // A point light reports its untransformed position here.
    Vector3 GetDirection() override { return position; }
    float GetRange() override { return range; }
    float GetAttenuation(int i) override;
    D3DLIGHTTYPE GetType() override { return D3DLIGHT_POINT; }

    void ResetTransform() override;
    void ResetTranslation() override { translation.SetIdentity(); }
    void ResetRotation() override { rotation.SetIdentity(); }
    void MultiplyTransform(const Matrix4x4& m) override { transform.MultiplyInPlace(m); }
    void Translate(float x, float y, float z) override { translation.Translate(x, y, z); }
    void RotateAxis(const Vector3& axis, float angle) override { rotation.RotateAxis(axis, angle); }
    void RotateXYZ(float ax, float ay, float az) override { rotation.RotateXYZ(ax, ay, az); }

    void Apply(DWORD index, GraphicsContext* context) override;
    // A camera-facing additive flare of edge `size` at the light, textured with the stock blob.
    void DrawGizmo(GraphicsContext* context, float size) override;

    virtual Matrix4x4 PositionMatrix();

    Vector3 position{0.0f, 100.0f, 0.0f};
    float range = 300.0f;
    float attenuation[3] = {1.0f, 0.0f, 0.0f};
    Matrix4x4 rotation;
    Matrix4x4 translation;
    Matrix4x4 transform;

protected:
    // Type, position, range and attenuation of a point light.
    D3DLIGHT8 PointRecord();
};

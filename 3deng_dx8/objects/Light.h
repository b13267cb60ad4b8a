#pragma once
// A light of the scene. Each kind keeps its colour, a multiplier, its geometry and small
// transform stacks of its own, and writes itself into one of the device's fixed-function light
// slots when applied. Operations that do not fit a kind do nothing there (setters) or give
// zero (getters).
#include <string>

#include "3deng_dx8/math/Color.h"
#include "3deng_dx8/math/Matrix.h"
#include "3deng_dx8/math/Vector.h"
#include "platform/d3d8/d3d8.h"

class GraphicsContext;

class Light {
public:
    virtual ~Light() = default;

    virtual void SetPosition(const Vector3& v) = 0;
    virtual void SetDirection(const Vector3& v) = 0;
    virtual void SetColor(const Color& c);
    virtual void SetMultiplier(float m);
    virtual void SetRange(float r) = 0;
    virtual void SetAttenuation(float a0, float a1, float a2) = 0;
    virtual void SetCastsShadows(bool on);

    virtual Vector3 GetPosition() = 0;
    virtual Vector3 GetDirection() = 0;
    virtual const Color& GetColor();
    virtual float GetMultiplier();
    virtual float GetRange() = 0;
    virtual float GetAttenuation(int i) = 0;
    virtual bool CastsShadows();
    virtual D3DLIGHTTYPE GetType() = 0;

    virtual void SetCone(float theta, float phi) = 0;
    virtual float GetTheta() = 0;
    virtual float GetPhi() = 0;
    virtual void SetFalloff(float f) = 0;
    virtual float GetFalloff() = 0;

    virtual void ResetTransform() = 0;
    virtual void ResetTranslation() = 0;
    virtual void ResetRotation() = 0;
    virtual void MultiplyTransform(const Matrix4x4& m) = 0;
    virtual void Translate(float x, float y, float z) = 0;
    virtual void RotateAxis(const Vector3& axis, float angle) = 0;
    virtual void RotateXYZ(float ax, float ay, float az) = 0;

    virtual void ResetDirectionTransform() = 0;
    virtual void ResetDirectionRotation() = 0;
    virtual void MultiplyDirection(const Matrix4x4& m) = 0;
    virtual void RotateDirectionAxis(const Vector3& axis, float angle) = 0;
    virtual void RotateDirectionXYZ(float ax, float ay, float az) = 0;

    virtual void ResetTargetTransform() = 0;
    virtual void ResetTargetTranslation() = 0;
    virtual void ResetTargetRotation() = 0;
    virtual void MultiplyTarget(const Matrix4x4& m) = 0;
    virtual void TranslateTarget(float x, float y, float z) = 0;
    virtual void RotateTargetAxis(const Vector3& axis, float angle) = 0;
    virtual void RotateTargetXYZ(float ax, float ay, float az) = 0;

    // Writes the light into device slot `index` and enables the slot.
    virtual void Apply(DWORD index, GraphicsContext* context) = 0;
    // Draws a marker for the light (a flare for point and spot lights, a small pyramid for
    // directional ones).
    virtual void DrawGizmo(GraphicsContext* context, float size) = 0;

    float multiplier = 1.0f;
    Color color{1.0f, 1.0f, 1.0f, 1.0f};
    bool castsShadows = false;
    std::string name;

protected:
    // A record with every field zero but the colours: colour times multiplier, unclamped,
    // alpha 0, in Diffuse and Specular.
    D3DLIGHT8 BaseRecord() const;
    static void Send(DWORD index, GraphicsContext* context, const D3DLIGHT8& record);
};

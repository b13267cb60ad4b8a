#pragma once
// A light of the scene. Each kind keeps its colour, a multiplier, its geometry and small
// transform stacks of its own, and writes itself into one of the device's fixed-function light
// slots when applied. Operations that do not fit a kind do nothing there (setters) or give
// zero (getters): that is the base class's answer, so a kind overrides only what it has.
#include <string>

#include "3deng_dx8/math/Color.h"
#include "3deng_dx8/math/Matrix.h"
#include "3deng_dx8/math/Vector.h"
#include "platform/d3d8/d3d8.h"

class GraphicsContext;

class Light {
public:
    virtual ~Light() = default;

    // Each kind overrides what it has; the rest does nothing (setters) or gives zero (getters).
    virtual void SetPosition(const Vector3&) {}
    virtual void SetDirection(const Vector3&) {}
    virtual void SetColor(const Color& c);
    virtual void SetMultiplier(float m);
    virtual void SetRange(float) {}
    virtual void SetAttenuation(float, float, float) {}
    virtual void SetCastsShadows(bool on);

    virtual Vector3 GetPosition() { return Vector3(); }
    virtual Vector3 GetDirection() { return Vector3(); }
    virtual const Color& GetColor();
    virtual float GetMultiplier();
    virtual float GetRange() { return 0.0f; }
    virtual float GetAttenuation(int) { return 0.0f; }
    virtual bool CastsShadows();
    virtual D3DLIGHTTYPE GetType() = 0;

    virtual void SetCone(float, float) {}
    virtual float GetTheta() { return 0.0f; }
    virtual float GetPhi() { return 0.0f; }
    virtual void SetFalloff(float) {}
    virtual float GetFalloff() { return 0.0f; }

    virtual void ResetTransform() {}
    virtual void ResetTranslation() {}
    virtual void ResetRotation() {}
    virtual void MultiplyTransform(const Matrix4x4&) {}
    virtual void Translate(float, float, float) {}
    virtual void RotateAxis(const Vector3&, float) {}
    virtual void RotateXYZ(float, float, float) {}

    virtual void ResetDirectionTransform() {}
    virtual void ResetDirectionRotation() {}
    virtual void MultiplyDirection(const Matrix4x4&) {}
    virtual void RotateDirectionAxis(const Vector3&, float) {}
    virtual void RotateDirectionXYZ(float, float, float) {}

    virtual void ResetTargetTransform() {}
    virtual void ResetTargetTranslation() {}
    virtual void ResetTargetRotation() {}
    virtual void MultiplyTarget(const Matrix4x4&) {}
    virtual void TranslateTarget(float, float, float) {}
    virtual void RotateTargetAxis(const Vector3&, float) {}
    virtual void RotateTargetXYZ(float, float, float) {}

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

#pragma once
// A camera: eye, target and up vector, a vertical field of view in radians, near and far
// planes, and the view matrix as of the last UpdateView. It can follow two paths (eye and
// target) over a time window given in milliseconds.
#include <cstdint>
#include <string>

#include "3deng_dx8/math/Matrix.h"
#include "3deng_dx8/math/Vector.h"

class Path;

class Camera {
public:
    Camera();

    void SetPositionTargetUp(const Vector3& eye, const Vector3& target, const Vector3& up);
    void SetPosition(const Vector3& v) { position = v; }
    void SetTarget(const Vector3& v) { target = v; }

    // view = LookAt(position, target, up).
    void UpdateView();
    const Matrix4x4& ViewMatrix() const { return view; }
    void GetNearFar(float& nearOut, float& farOut) const;

    // The paths are not owned and may be null.
    void SetPaths(Path* positionPath, Path* targetPath, std::uint32_t startTime, std::uint32_t endTime);
    // Moves eye and target along their paths for `time` (milliseconds on the caller's clock).
    // Without loop, times outside [startTime, endTime) change nothing; with loop, the window
    // repeats. The view is not rebuilt here.
    void Animate(std::uint32_t time, bool loop);

    Vector3 position;
    Vector3 target{0.0f, 0.0f, 5.0f};
    Vector3 up{0.0f, 1.0f, 0.0f};
    float fov = 0.7853982f;
    float near = 1.0f;
    float far = 10000.0f;
    Path* positionPath = nullptr;
    Path* targetPath = nullptr;
    std::uint32_t startTime = 0;
    std::uint32_t endTime = 0;
    std::string name;
    Matrix4x4 view;
};

/*
 * Keeps a camera's eye, target and up vector and derives the view matrix from them. Animate and
 * the setters change only those inputs, so UpdateView has to follow before ViewMatrix reflects a
 * move. The constructor calls it once, which makes the view match the default members from the
 * start.
 */
#include "3deng_dx8/objects/Camera.h"

#include <cmath>

#include "3deng_dx8/objects/Path.h"

Camera::Camera() { UpdateView(); }

void Camera::SetPositionTargetUp(const Vector3& eye, const Vector3& t, const Vector3& u) {
    position = eye;
    target = t;
    up = u;
}

void Camera::UpdateView() { LookAt(view, position, target, up); }

void Camera::GetNearFar(float& nearOut, float& farOut) const {
    nearOut = near;
    farOut = far;
}

void Camera::SetPaths(Path* positionPath_, Path* targetPath_, std::uint32_t startTime_, std::uint32_t endTime_) {
    positionPath = positionPath_;
    targetPath = targetPath_;
    startTime = startTime_;
    endTime = endTime_;
}

void Camera::Animate(std::uint32_t time, bool loop) {
    // The end is exclusive: a call at endTime leaves the camera where the last call inside the
    // window put it.
    if (!loop && (time < startTime || time >= endTime)) return;
    // An empty window would divide by zero; without loop it is already excluded above.
    if (endTime == startTime) return;

    const std::uint32_t elapsed = time - startTime;
    const std::uint32_t span = endTime - startTime;
    float t = static_cast<float>(elapsed) / static_cast<float>(span);
    if (loop) {
        // For a window of 1000 to 3000, time 4500 gives 3500 / 2000 = 1.75, which wraps to 0.75.
        t = std::fmod(t, 1.0f);
    } else {
        t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    }

    // A null path leaves its vector as it was, so the eye can travel around a fixed target.
    if (positionPath) positionPath->Evaluate(position, t);
    if (targetPath) targetPath->Evaluate(target, t);
}

#include "3deng_dx8/objects/CatmullRomPath.h"

#include <cmath>

int CatmullRomPath::SegmentCount() const { return static_cast<int>(keys.size()) - 1; }

namespace {
// 0.5 * [f^3, f^2, f, 1] * (M * [p0, p1, p2, p3]^T) for one coordinate, with
// M = [-1 3 -3 1; 2 -5 4 -1; -1 0 1 0; 0 2 0 0], evaluated row by row as written.
float Spline(float p0, float p1, float p2, float p3, float f) {
    const float c3 = -p0 + 3.0f * p1 - 3.0f * p2 + p3;
    const float c2 = 2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3;
    const float c1 = -p0 + p2;
    const float c0 = 2.0f * p1;
    return 0.5f * (f * f * f * c3 + f * f * c2 + f * c1 + c0);
}
}  // namespace

void CatmullRomPath::Evaluate(Vector3& out, float t) {
    if (keys.size() < 2) {
        out = Vector3();
        return;
    }
    const float u = arcLength ? ArcLengthToParam(t) : t;
    const int segments = SegmentCount();
    const float a = static_cast<float>(keys.size() - 1) * u;
    int i;
    float f;
    if (!(a >= 0.0f)) {
        i = 0;  // below the first key (or not a number): the first key
        f = 0.0f;
    } else if (a >= static_cast<float>(segments)) {
        i = segments - 1;
        f = 1.0f;
    } else {
        i = static_cast<int>(a);
        f = a - std::floor(a);
    }

    const Vector3& p1 = keys[i];
    const Vector3& p2 = keys[i + 1];
    const Vector3& p0 = i == 0 ? p1 : keys[i - 1];
    const Vector3& p3 = i == segments - 1 ? p2 : keys[i + 2];
    out.x = Spline(p0.x, p1.x, p2.x, p3.x, f);
    out.y = Spline(p0.y, p1.y, p2.y, p3.y, f);
    out.z = Spline(p0.z, p1.z, p2.z, p3.z, f);
}

#pragma once
// A Catmull-Rom spline through every key; the end keys are doubled, so the curve starts at the
// first key and ends at the last.
#include "3deng_dx8/objects/Path.h"

class CatmullRomPath : public Path {
public:
    int SegmentCount() const override;
    // t from 1 upward gives the last key, t below 0 the first.
    void Evaluate(Vector3& out, float t) override;
};

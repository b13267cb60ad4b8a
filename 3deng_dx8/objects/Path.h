#pragma once
// A smooth curve through key points, evaluated at a parameter in [0, 1]: either directly (the
// parameter runs along the keys) or by normalised distance travelled, which gives constant
// speed along the curve. The distance table is built at the first evaluation that needs it
// and discarded whenever a key is added.
#include <cstdint>
#include <string>
#include <vector>

#include "3deng_dx8/math/Vector.h"

class Path {
public:
    static constexpr int SamplesPerSegment = 30;

    Path() = default;
    // Virtual: a scene deletes its paths through this base.
    virtual ~Path() = default;

    virtual void AddKey(const Vector3& point);
    virtual int SegmentCount() const = 0;
    virtual void SetArcLength(bool on);
    // Writes the point for t into out; fewer than two keys give the origin.
    virtual void Evaluate(Vector3& out, float t) = 0;

    // Samples the curve SamplesPerSegment times per segment at uniform raw parameters and
    // records (parameter, normalised distance) pairs; switches arc-length evaluation on.
    void BuildArcLengthTable();
    // The raw curve parameter at normalised distance d (building the table if needed).
    float ArcLengthToParam(float d);

    const std::vector<Vector3>& Keys() const { return keys; }
    const std::vector<Vector2>& ArcTable() const { return arcTable; }
    bool ArcLength() const { return arcLength; }

    std::string name;

protected:
    std::vector<Vector3> keys;      // in insertion order
    std::vector<Vector2> arcTable;  // (parameter, distance); empty when absent
    bool arcLength = false;
};

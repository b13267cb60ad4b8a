#include "3deng_dx8/objects/Path.h"

void Path::AddKey(const Vector3& point) {
    keys.push_back(point);
    arcTable.clear();
}

void Path::SetArcLength(bool on) { arcLength = on; }

void Path::BuildArcLengthTable() {
    const int segments = SegmentCount();
    // Fewer than two keys have no curve to measure.
    if (segments < 1) {
        arcTable.clear();
        return;
    }
    const int n = segments * SamplesPerSegment;
    arcTable.assign(static_cast<std::size_t>(n), Vector2());
    arcLength = false;  // sample by raw parameter

    const float step = 1.0f / static_cast<float>(n - 1);
    Vector3 previous;
    for (int i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) * step;
        Vector3 p;
        Evaluate(p, t);
        arcTable[i].x = t;
        arcTable[i].y = i == 0 ? 0.0f : arcTable[i - 1].y + (p - previous).Length();
        previous = p;
    }

    const float total = arcTable[n - 1].y;
    if (total != 0.0f) {
        const float scale = 1.0f / total;
        for (Vector2& entry : arcTable) entry.y = entry.y * scale;
    } else {
        // Every key in one place: any parameter gives the same point, so distance is taken to
        // run with the parameter instead of dividing by a zero length.
        for (Vector2& entry : arcTable) entry.y = entry.x;
    }
    arcLength = true;
}

float Path::ArcLengthToParam(float d) {
    if (arcTable.empty()) BuildArcLengthTable();
    if (arcTable.empty()) return d;

    const std::size_t last = arcTable.size() - 1;
    std::size_t lo = 0;
    std::size_t hi = last;
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        const float s = arcTable[mid].y;
        if (s == d) {
            lo = mid;
            break;
        }
        if (s < d) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    const std::size_t i = lo;

    if (arcTable[i].y - d < 1e-8f || i == 0) return arcTable[i].x;
    const Vector2& a = arcTable[i - 1];
    const Vector2& b = arcTable[i];
    return a.x + (d - a.y) / (b.y - a.y) * (b.x - a.x);
}

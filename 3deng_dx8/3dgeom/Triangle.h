#pragma once
// An indexed triangle of a mesh, kept in memory only (the device gets the indices alone).
#include <cstdint>

#include "3deng_dx8/3dgeom/Vertex.h"
#include "3deng_dx8/math/Vector.h"

struct Triangle {
    std::uint16_t indices[3] = {0, 0, 0};
    // Face normal of the last computation; unnormalised (twice the area long) when the mesh's
    // normal computation wrote it.
    Vector3 normal;

    Triangle() = default;
    Triangle(std::uint16_t i0, std::uint16_t i1, std::uint16_t i2) : indices{i0, i1, i2} {}

    // normal = (p1 - p0) x (p2 - p0) from the positions in `vertices`; it points toward a viewer
    // who sees the triangle clockwise (left-handed). Normalised only when asked.
    void ComputeFaceNormal(const Vertex* vertices, bool normalise);
};

/*
 * Computes a triangle's face normal as the cross product of two edges leaving its first vertex.
 */
#include "3deng_dx8/3dgeom/Triangle.h"

void Triangle::ComputeFaceNormal(const Vertex* vertices, bool normalise) {
    const Vector3& p0 = vertices[indices[0]].position;
    const Vector3& p1 = vertices[indices[1]].position;
    const Vector3& p2 = vertices[indices[2]].position;
    normal = Cross(p1 - p0, p2 - p0);
    if (normalise) normal.Normalize();
}

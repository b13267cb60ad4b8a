#pragma once
// Shadow volumes: the silhouette of a mesh as seen from a light, extruded far away from it.
// A volume is a TriMesh of one copy with no context and no triangles; its vertices form a
// plain triangle list, six per silhouette edge.
#include <cstdint>
#include <memory>
#include <vector>

#include "3deng_dx8/3dgeom/TriMesh.h"
#include "3deng_dx8/math/Matrix.h"
#include "3deng_dx8/math/Vector.h"

class Light;

constexpr float ExtrusionDistance = 100000.0f;

// Two vertex indices in the order their triangle lists them.
struct Edge {
    std::uint16_t a = 0;
    std::uint16_t b = 0;
};

// An edge already in the list (either way round) is shared by two triangles turned away from
// the light and so is not on the silhouette: it is removed (the last entry takes its place).
// Any other edge is appended.
void AddSilhouetteEdge(std::vector<Edge>& list, Edge edge);

// From the light toward `point` in the object's space: the light's direction for a directional
// light (used as it is, without the inverse world matrix), otherwise point minus the light's
// position brought into object space by `inverseWorld`.
Vector3 LightVector(Light& light, const Vector3& point, const Matrix4x4& inverseWorld);

// The shadow volume of copy 0 of `mesh` (whose face normals must be current) for `light`, with
// the object placed by `world`.
std::unique_ptr<TriMesh> BuildShadowVolume(const TriMesh& mesh, Light& light, const Matrix4x4& world);

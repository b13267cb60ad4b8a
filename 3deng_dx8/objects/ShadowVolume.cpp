/*
 * Builds the side walls of a mesh's shadow. BuildShadowVolume picks the triangles turned away from
 * the light and feeds their edges to AddSilhouetteEdge, which cancels shared ones. Each edge left
 * becomes a quad stretched along LightVector. The work is done in object space, so the result has
 * to be drawn with the object's world matrix.
 */
#include "3deng_dx8/objects/ShadowVolume.h"

#include "3deng_dx8/FatalError.h"
#include "3deng_dx8/objects/Light.h"

// Edges match by vertex index, not position, so duplicated vertices along a seam keep both edges.
// Triangles 0,1,2 and 2,1,3 cancel edge 1-2 and leave 0-1, 2-0, 1-3 and 3-2.
void AddSilhouetteEdge(std::vector<Edge>& list, Edge edge) {
    for (Edge& entry : list) {
        if ((entry.a == edge.a && entry.b == edge.b) || (entry.a == edge.b && entry.b == edge.a)) {
            entry = list.back();
            list.pop_back();
            return;
        }
    }
    list.push_back(edge);
}

Vector3 LightVector(Light& light, const Vector3& point, const Matrix4x4& inverseWorld) {
    if (light.GetType() == D3DLIGHT_DIRECTIONAL) return light.GetDirection();
    Vector3 lightPosition = light.GetPosition();
    lightPosition.TransformPoint(inverseWorld);
    return point - lightPosition;
}

std::unique_ptr<TriMesh> BuildShadowVolume(const TriMesh& mesh, Light& light, const Matrix4x4& world) {
    const Matrix4x4 inverse = world.Inverse();
    const Vertex* vertices = mesh.Vertices(0);
    const Triangle* triangles = mesh.Triangles(0);
    const std::uint32_t vertexCount = mesh.VertexCount(0);
    const std::uint32_t triangleCount = mesh.TriangleCount(0);

    std::vector<Edge> edges;
    edges.reserve(3 * static_cast<std::size_t>(triangleCount));
    for (std::uint32_t t = 0; t < triangleCount; ++t) {
        const Triangle& tri = triangles[t];
        const std::uint16_t i0 = tri.indices[0], i1 = tri.indices[1], i2 = tri.indices[2];
        if (i0 >= vertexCount || i1 >= vertexCount || i2 >= vertexCount) {
            FatalError("indices[i] < VertexCount", "3dgeom");
        }
        const Vector3 centroid = (vertices[i0].position + vertices[i1].position + vertices[i2].position) * 0.33333334f;
        const Vector3 d = LightVector(light, centroid, inverse);
        // With light falling along (0, -1, 0), a normal of (0, 1, 0) gives -1 and is skipped, (0,
        // -1, 0) gives 1 and is kept, and an edge-on (1, 0, 0) gives 0 and is kept.
        if (Dot(d, tri.normal) >= 0.0f) {  // turned away from the light
            AddSilhouetteEdge(edges, {i0, i1});
            AddSilhouetteEdge(edges, {i1, i2});
            AddSilhouetteEdge(edges, {i2, i0});
        }
    }

    std::vector<Vertex> quads;
    quads.reserve(6 * edges.size());
    for (const Edge& edge : edges) {
        const Vertex a = vertices[edge.a];
        const Vertex b = vertices[edge.b];
        // The vector is not normalised: for a positional light, a vertex 10 units away is pushed
        // 1,000,000 units.
        const Vertex bx(b.position + LightVector(light, b.position, inverse) * ExtrusionDistance, 0.0f, 0.0f,
                        0x00FFFFFF);
        const Vertex ax(a.position + LightVector(light, a.position, inverse) * ExtrusionDistance, 0.0f, 0.0f,
                        0x00FFFFFF);
        // Both triangles follow the edge's own direction, which keeps the facing of the walls
        // consistent for the two stencil draws.
        quads.push_back(a);
        quads.push_back(b);
        quads.push_back(bx);
        quads.push_back(a);
        quads.push_back(bx);
        quads.push_back(ax);
    }

    auto volume = std::make_unique<TriMesh>(1, nullptr);
    volume->SetData(quads.data(), nullptr, static_cast<std::uint32_t>(quads.size()), 0);
    return volume;
}

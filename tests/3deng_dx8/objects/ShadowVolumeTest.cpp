#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "3deng_dx8/objects/DirectionalLight.h"
#include "3deng_dx8/objects/PointLight.h"
#include "3deng_dx8/objects/ShadowVolume.h"

namespace {

std::vector<std::pair<int, int>> Pairs(const std::vector<Edge>& edges) {
    std::vector<std::pair<int, int>> out;
    for (const Edge& e : edges) out.emplace_back(e.a, e.b);
    return out;
}

TEST(AddSilhouetteEdge, AnEdgeSeenTwiceLeavesTheList) {
    std::vector<Edge> list = {{1, 2}, {7, 5}, {3, 4}};
    AddSilhouetteEdge(list, {5, 7});
    EXPECT_EQ(Pairs(list), (std::vector<std::pair<int, int>>{{1, 2}, {3, 4}}));
    AddSilhouetteEdge(list, {1, 2});
    EXPECT_EQ(Pairs(list), (std::vector<std::pair<int, int>>{{3, 4}}));
    AddSilhouetteEdge(list, {8, 9});
    EXPECT_EQ(Pairs(list), (std::vector<std::pair<int, int>>{{3, 4}, {8, 9}}));
}

// A closed cube from -1 to 1 whose twelve triangles share its eight corners, each face wound
// so that its face normal points outward.
std::unique_ptr<TriMesh> SharedCube() {
    std::vector<Vertex> v;
    for (int i = 0; i < 8; ++i) {
        v.emplace_back(Vector3(i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f), 0.0f, 0.0f, 0u);
    }
    // Corners of each face, in an order that turns clockwise seen from outside.
    const int faces[6][4] = {
        {0, 2, 3, 1},  // z = -1
        {4, 5, 7, 6},  // z = +1
        {0, 4, 6, 2},  // x = -1
        {1, 3, 7, 5},  // x = +1
        {0, 1, 5, 4},  // y = -1
        {2, 6, 7, 3},  // y = +1
    };
    std::vector<Triangle> t;
    for (const auto& f : faces) {
        t.emplace_back(f[0], f[1], f[2]);
        t.emplace_back(f[0], f[2], f[3]);
    }
    auto mesh = std::make_unique<TriMesh>(1, nullptr);
    mesh->SetData(v.data(), t.data(), 8, 12);
    mesh->ComputeNormals();
    return mesh;
}

using PositionEdge = std::set<std::pair<std::vector<float>, std::vector<float>>>;

// The silhouette edges a volume was extruded from, as unordered pairs of positions; checks the
// six vertices of every quad on the way.
PositionEdge SilhouetteOf(const TriMesh& volume, const Vector3& light) {
    PositionEdge edges;
    const Vertex* v = volume.Vertices(0);
    for (std::uint32_t i = 0; i < volume.VertexCount(0); i += 6) {
        const Vector3 a = v[i].position, b = v[i + 1].position;
        const Vector3 ax = a + (a - light) * 100000.0f, bx = b + (b - light) * 100000.0f;
        EXPECT_EQ(v[i + 2].position, bx);
        EXPECT_EQ(v[i + 3].position, a);
        EXPECT_EQ(v[i + 4].position, bx);
        EXPECT_EQ(v[i + 5].position, ax);
        std::vector<float> pa = {a.x, a.y, a.z}, pb = {b.x, b.y, b.z};
        if (pb < pa) std::swap(pa, pb);
        edges.insert({pa, pb});
    }
    return edges;
}

TEST(BuildShadowVolume, CubeOutlineSeenFromAPointLight) {
    const auto cube = SharedCube();
    for (int f = 0; f < 12; f += 2) {
        // Outward normals: the check the whole test depends on.
        const Triangle& t = cube->Triangles(0)[f];
        const Vector3 c = cube->Vertices(0)[t.indices[0]].position + cube->Vertices(0)[t.indices[2]].position;
        ASSERT_GT(Dot(t.normal, c), 0.0f);
    }

    struct Case {
        const char* label;
        Vector3 light;
        std::size_t edges;
    };
    const Case cases[] = {
        {"facing one face", {0, 0, -10}, 4},
        {"facing three faces", {10, 10, -10}, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        PointLight light(c.light, 1000, 1, 0, 0);
        const auto volume = BuildShadowVolume(*cube, light, Matrix4x4());
        EXPECT_EQ(volume->CopyCount(), 1);
        EXPECT_EQ(volume->Context(), nullptr);
        EXPECT_EQ(volume->TriangleCount(0), 0u);
        ASSERT_EQ(volume->VertexCount(0), 6 * c.edges);
        EXPECT_EQ(SilhouetteOf(*volume, c.light).size(), c.edges);
    }

    // The edges of the face toward the light at -z.
    PointLight light(Vector3(0, 0, -10), 1000, 1, 0, 0);
    const PositionEdge front = SilhouetteOf(*BuildShadowVolume(*cube, light, Matrix4x4()), {0, 0, -10});
    for (const auto& [a, b] : front) {
        EXPECT_EQ(a[2], -1.0f);
        EXPECT_EQ(b[2], -1.0f);
    }
}

TEST(BuildShadowVolume, LightIsBroughtIntoObjectSpace) {
    const auto cube = SharedCube();
    // The object moved 20 along +z: a light at world (0, 0, 10) is at (0, 0, -10) for it.
    Matrix4x4 world;
    world.SetTranslation(0, 0, 20);
    PointLight light(Vector3(0, 0, 10), 1000, 1, 0, 0);
    const auto volume = BuildShadowVolume(*cube, light, world);
    ASSERT_EQ(volume->VertexCount(0), 24u);
    EXPECT_EQ(SilhouetteOf(*volume, {0, 0, -10}).size(), 4u);
}

TEST(BuildShadowVolume, SingleTriangle) {
    auto mesh = std::make_unique<TriMesh>(1, nullptr);
    const Vertex v[] = {Vertex(Vector3(0, 0, 0), 0, 0, 0), Vertex(Vector3(1, 0, 0), 0, 0, 0),
                        Vertex(Vector3(0, 1, 0), 0, 0, 0)};
    const Triangle t[] = {Triangle(0, 1, 2)};
    mesh->SetData(v, t, 3, 1);
    mesh->ComputeNormals();  // faces +z

    PointLight behind(Vector3(0.2f, 0.2f, -5), 1000, 1, 0, 0);
    const auto away = BuildShadowVolume(*mesh, behind, Matrix4x4());
    EXPECT_EQ(away->VertexCount(0), 18u);
    EXPECT_EQ(SilhouetteOf(*away, behind.position).size(), 3u);

    PointLight front(Vector3(0.2f, 0.2f, 5), 1000, 1, 0, 0);
    EXPECT_EQ(BuildShadowVolume(*mesh, front, Matrix4x4())->VertexCount(0), 0u);

    // A directional light shining along +z lights the back: the triangle turns away from it.
    DirectionalLight along(Vector3(0, 0, 1));
    const auto directional = BuildShadowVolume(*mesh, along, Matrix4x4());
    ASSERT_EQ(directional->VertexCount(0), 18u);
    const Vertex* out = directional->Vertices(0);
    EXPECT_EQ(out[2].position, out[1].position + Vector3(0, 0, 100000));
}

}  // namespace

/*
 * Checks the geometry a TriMesh holds in system memory: the planes built by MakePlane, the copying
 * of records into each copy, and the computing of normals. ComputeNormals derives unnormalised
 * face normals, adds them up per vertex through lists of adjacent triangles, and passes the result
 * to the other copies. Those lists are built by the first computation after SetData and walked by
 * later ones, so changing indices in place leaves them as they were. The meshes have no context,
 * so no device is involved.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "3deng_dx8/3dgeom/TriMesh.h"
#include "3deng_dx8/FatalError.h"

namespace {

Vertex At(float x, float y, float z) { return Vertex(Vector3(x, y, z), 0.0f, 0.0f, 0x00FFFFFF); }

TEST(MakePlane, FourVertices) {
    std::unique_ptr<TriMesh> mesh;
    // The arguments after the null context are the edge length, the number of subdivisions, the
    // mesh that receives the result, and the number of copies. An edge of 4 centred on the origin
    // puts the corners at -2 and 2.
    MakePlane(nullptr, 4.0f, 0, mesh, 1);
    ASSERT_TRUE(mesh);
    ASSERT_EQ(mesh->VertexCount(0), 4u);
    ASSERT_EQ(mesh->TriangleCount(0), 2u);
    struct Expected {
        Vector3 position;
        Vector2 uv;
    };
    const Expected expected[] = {
        {{-2, 2, 0}, {0, 0}},
        {{2, 2, 0}, {1, 0}},
        {{-2, -2, 0}, {0, 1}},
        {{2, -2, 0}, {1, 1}},
    };
    const Vertex* v = mesh->Vertices(0);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(v[i].position, expected[i].position);
        // Each texture coordinate set of the vertex gets the same uv.
        for (const Vector2& t : v[i].tex) EXPECT_EQ(t, expected[i].uv);
        EXPECT_EQ(v[i].normal, Vector3(0, 0, -1));
        EXPECT_EQ(v[i].color, 0x00FFFFFFu);
    }
    const Triangle* t = mesh->Triangles(0);
    EXPECT_EQ(std::vector<std::uint16_t>(t[0].indices, t[0].indices + 3), (std::vector<std::uint16_t>{0, 1, 3}));
    EXPECT_EQ(std::vector<std::uint16_t>(t[1].indices, t[1].indices + 3), (std::vector<std::uint16_t>{0, 3, 2}));

    // Its triangles face -z, where the stored normals point.
    Triangle first = t[0];
    // Works on a copy, so the mesh keeps its own record. The edges (4, 0, 0) and (4, -4, 0) have
    // the cross product (0, 0, -16); passing true scales it to length 1.
    first.ComputeFaceNormal(v, true);
    EXPECT_EQ(first.normal, Vector3(0, 0, -1));
}

TEST(MakePlane, TwoSubdivisionsGiveSixteenVertices) {
    std::unique_ptr<TriMesh> mesh;
    MakePlane(nullptr, 3.0f, 2, mesh, 2);
    // Two subdivisions give 3 quads and 4 vertices along each side, hence 4 * 4 = 16 vertices and
    // 3 * 3 * 2 = 18 triangles.
    ASSERT_EQ(mesh->VertexCount(0), 16u);
    ASSERT_EQ(mesh->TriangleCount(0), 18u);
    EXPECT_EQ(mesh->CopyCount(), 2);
    // Quad 3 starts the second row, at vertex 4 (its corners 4, 5, 8, 9).
    const Triangle* t = mesh->Triangles(0);
    EXPECT_EQ(std::vector<std::uint16_t>(t[6].indices, t[6].indices + 3), (std::vector<std::uint16_t>{4, 5, 9}));
    EXPECT_EQ(std::vector<std::uint16_t>(t[7].indices, t[7].indices + 3), (std::vector<std::uint16_t>{4, 9, 8}));
    const Vertex* v = mesh->Vertices(0);
    const float third = 1.0f / 3.0f;
    // Vertex 5 is in row 1, column 1. The expected value repeats the same float steps, one third
    // minus a half and then times 3, because the comparison is exact and a literal -0.5 could
    // differ in the last bit.
    EXPECT_EQ(v[5].position, Vector3((third - 0.5f) * 3.0f, (0.5f - third) * 3.0f, 0.0f));
    EXPECT_EQ(v[5].tex[0], Vector2(1.0f / 3.0f, 1.0f / 3.0f));
    EXPECT_EQ(v[15].position, Vector3(1.5f, -1.5f, 0.0f));
}

TEST(TriMesh, OutOfRangeCopiesGiveNullAndTheSentinel) {
    TriMesh mesh(1, nullptr);
    const Vertex vertices[] = {At(0, 0, 0), At(1, 0, 0), At(0, 1, 0)};
    const Triangle triangles[] = {Triangle(0, 1, 2)};
    mesh.SetData(vertices, triangles, 3, 1);
    // Copies are numbered from 0, so 1 is already past the end of a mesh with one copy. The counts
    // return a large non-zero marker, so a caller that loops up to the count without checking the
    // index would run far too long.
    EXPECT_EQ(mesh.VertexCount(1), 0xDEADBEEFu);
    EXPECT_EQ(mesh.TriangleCount(1), 0xDEADBEEFu);
    EXPECT_EQ(mesh.Vertices(1), nullptr);
    EXPECT_EQ(mesh.Triangles(1), nullptr);
    EXPECT_EQ(mesh.VertexBuffer(1), nullptr);
    EXPECT_EQ(mesh.IndexBuffer(1), nullptr);
    // No context: never any device buffers.
    EXPECT_EQ(mesh.VertexBuffer(0), nullptr);
    EXPECT_FALSE(mesh.FillBuffers(0));
}

TEST(TriMesh, SetDataFillsEveryCopy) {
    TriMesh mesh(3, nullptr);
    const Vertex vertices[] = {At(0, 0, 0), At(1, 0, 0), At(0, 1, 0), At(1, 1, 0)};
    const Triangle triangles[] = {Triangle(0, 1, 2), Triangle(1, 3, 2)};
    mesh.SetData(vertices, triangles, 4, 2);
    for (std::uint8_t k = 0; k < 3; ++k) {
        // The cast makes the trace print a number; a uint8_t would be printed as a character.
        SCOPED_TRACE(int(k));
        ASSERT_EQ(mesh.VertexCount(k), 4u);
        ASSERT_EQ(mesh.TriangleCount(k), 2u);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(mesh.Vertices(k)[i].position, vertices[i].position);
        EXPECT_EQ(mesh.Triangles(k)[1].indices[1], 3);
        if (k > 0) {
            // Equal contents are not enough: each copy needs storage of its own, or an edit to one
            // would show in the others.
            EXPECT_NE(mesh.Vertices(k), mesh.Vertices(0));
        }
    }

    // Vertices only, with default records where none are given.
    mesh.SetData(vertices, nullptr, 4, 0);
    // A count of 0 removes the triangles set before, in the later copies too, rather than keeping
    // them.
    EXPECT_EQ(mesh.TriangleCount(2), 0u);
    EXPECT_EQ(mesh.VertexCount(2), 4u);
    // With null vertices the count still applies: two default records replace the four, white with
    // zero alpha and at the origin.
    mesh.SetData(nullptr, nullptr, 2, 0);
    EXPECT_EQ(mesh.Vertices(1)[1].color, 0x00FFFFFFu);
    EXPECT_EQ(mesh.Vertices(1)[1].position, Vector3());
}

// The computation as first described: for each vertex, every triangle in order is tested.
struct Reference {
    std::vector<std::vector<std::uint32_t>> lists;
    std::vector<Vector3> normals;
};

// Slow but simple model for the normals, with a cost of vertices times triangles. The parameters
// are taken by value because ComputeFaceNormal writes into the triangles, and the caller later
// gives its own untouched vectors to the mesh. Passing false keeps each face normal at twice the
// area of its triangle, which makes the sum weighted by area.
Reference ComputeByVertex(std::vector<Vertex> vertices, std::vector<Triangle> triangles) {
    for (Triangle& t : triangles) t.ComputeFaceNormal(vertices.data(), false);
    Reference r;
    r.lists.resize(vertices.size());
    for (std::uint32_t v = 0; v < vertices.size(); ++v) {
        Vector3 s;
        for (std::uint32_t t = 0; t < triangles.size(); ++t) {
            const auto& i = triangles[t].indices;
            // One test for the three corners lists a triangle once even if it names the vertex
            // twice. Triangles are added in ascending order, which matters because float addition
            // in another order can round differently.
            if (i[0] == v || i[1] == v || i[2] == v) {
                r.lists[v].push_back(t);
                s += triangles[t].normal;
            }
        }
        const float length = s.Length();
        // Multiplies by the reciprocal instead of dividing, since the two can differ in the last
        // bit and the results are compared exactly. A sum of length zero, as for an unused vertex,
        // gives a zero normal and avoids dividing by zero.
        r.normals.push_back(length != 0.0f ? s * (1.0f / length) : Vector3());
    }
    return r;
}

std::vector<std::uint32_t> ListOf(const TriMesh& mesh, std::uint32_t v) {
    const auto span = mesh.AdjacentTriangles(v);
    return {span.begin(), span.end()};
}

TEST(ComputeNormals, SingleTriangle) {
    TriMesh mesh(1, nullptr);
    const Vertex vertices[] = {At(0, 0, 0), At(1, 0, 0), At(0, 1, 0)};
    const Triangle triangles[] = {Triangle(0, 1, 2)};
    mesh.SetData(vertices, triangles, 3, 1);
    mesh.ComputeNormals();
    EXPECT_EQ(mesh.Triangles(0)[0].normal, Vector3(0, 0, 1));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(mesh.Vertices(0)[i].normal, Vector3(0, 0, 1));
}

TEST(ComputeNormals, WeightsFacesByArea) {
    // Two triangles on the shared edge (0, 1) at a right angle: one of area 0.5 facing +z, one
    // of area 1 facing -y. The shared vertices lean 1:2 toward the larger, not half-way.
    TriMesh mesh(1, nullptr);
    const Vertex vertices[] = {At(0, 0, 0), At(1, 0, 0), At(0, 1, 0), At(0, 0, 2)};
    const Triangle triangles[] = {Triangle(0, 1, 2), Triangle(0, 1, 3)};
    mesh.SetData(vertices, triangles, 4, 2);
    mesh.ComputeNormals();
    EXPECT_EQ(mesh.Triangles(0)[0].normal, Vector3(0, 0, 1));
    EXPECT_EQ(mesh.Triangles(0)[1].normal, Vector3(0, -2, 0));
    // The sum at the shared vertices is (0, -2, 1) with length sqrt(5), so k is about 0.447 and
    // the normal about (0, -0.894, 0.447).
    const float k = 1.0f / Vector3(0, -2, 1).Length();
    for (int i : {0, 1}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(mesh.Vertices(0)[i].normal, Vector3(0, -2 * k, k));
    }
    EXPECT_EQ(mesh.Vertices(0)[2].normal, Vector3(0, 0, 1));
    EXPECT_EQ(mesh.Vertices(0)[3].normal, Vector3(0, -1, 0));
}

TEST(ComputeNormals, CountsATriangleOncePerVertexAndLeavesUnusedVerticesZero) {
    TriMesh mesh(2, nullptr);
    // Triangle 1 names vertex 0 twice; vertex 4 is used by nothing.
    const Vertex vertices[] = {At(0, 0, 0), At(1, 0, 0), At(0, 1, 0), At(-1, 0, 0), At(5, 5, 5)};
    const Triangle triangles[] = {Triangle(0, 1, 2), Triangle(0, 0, 3), Triangle(3, 0, 2)};
    mesh.SetData(vertices, triangles, 5, 3);
    mesh.ComputeNormals();
    // Triangle 1 has two equal corners and therefore no area. It still appears in the list, once,
    // but adds nothing to the normal.
    EXPECT_EQ(ListOf(mesh, 0), (std::vector<std::uint32_t>{0, 1, 2}));
    EXPECT_EQ(ListOf(mesh, 3), (std::vector<std::uint32_t>{1, 2}));
    EXPECT_TRUE(ListOf(mesh, 4).empty());
    EXPECT_EQ(mesh.Vertices(0)[4].normal, Vector3());
    // The second copy receives the normals.
    EXPECT_EQ(mesh.Vertices(1)[0].normal, mesh.Vertices(0)[0].normal);
    EXPECT_EQ(mesh.Vertices(1)[4].normal, Vector3());
}

TEST(ComputeNormals, MatchesTheSearchPerVertexBitForBit) {
    // A ragged mesh: random positions, shared and repeated indices, unused vertices.
    std::uint32_t state = 12345;
    auto next = [&state] {
        // A linear congruential generator with a fixed seed, so repeated runs of the same build
        // get the same mesh. The shift drops the low bits, which repeat after short periods in
        // such a generator.
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    std::vector<Vertex> vertices;
    for (int i = 0; i < 300; ++i) {
        vertices.push_back(At(static_cast<float>(next() % 1000) / 37.0f, static_cast<float>(next() % 1000) / 91.0f,
                              static_cast<float>(next() % 1000) / 13.0f));
    }
    std::vector<Triangle> triangles;
    for (int i = 0; i < 700; ++i) {
        // Indices stay below 280 while there are 300 vertices, so at least the last 20 are unused.
        // The order in which the three calls are evaluated is up to the compiler, but the
        // reference and the mesh are given the same vectors either way.
        triangles.emplace_back(static_cast<std::uint16_t>(next() % 280), static_cast<std::uint16_t>(next() % 280),
                               static_cast<std::uint16_t>(next() % 280));
    }
    const Reference reference = ComputeByVertex(vertices, triangles);

    // The data copied in, and the data handed over as arrays (as the loader does), on a mesh
    // with a second copy that must receive the same records.
    for (const bool handOver : {false, true}) {
        SCOPED_TRACE(handOver ? "arrays handed over" : "arrays copied");
        TriMesh mesh(2, nullptr);
        if (handOver) {
            // Temporary copies are handed over, because the original vectors are needed again for
            // the other pass and for the loop bounds.
            mesh.SetData(std::vector<Vertex>(vertices), std::vector<Triangle>(triangles));
        } else {
            mesh.SetData(vertices.data(), triangles.data(), 300, 700);
        }
        ASSERT_EQ(mesh.VertexCount(0), 300u);
        ASSERT_EQ(mesh.TriangleCount(1), 700u);
        // The first round builds the lists and the second reuses them; both must agree with the
        // reference exactly.
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round == 0 ? "building the lists" : "walking the lists");
            mesh.ComputeNormals();
            for (std::uint32_t v = 0; v < vertices.size(); ++v) {
                SCOPED_TRACE(v);
                ASSERT_EQ(ListOf(mesh, v), reference.lists[v]);
                ASSERT_EQ(mesh.Vertices(0)[v].normal, reference.normals[v]);
            }
            // Comparing bytes is stricter than comparing values: even a zero with a different sign
            // in the second copy would fail.
            EXPECT_EQ(std::memcmp(mesh.Vertices(0), mesh.Vertices(1), 300 * sizeof(Vertex)), 0);
            EXPECT_EQ(std::memcmp(mesh.Triangles(0), mesh.Triangles(1), 700 * sizeof(Triangle)), 0);
        }
    }
}

TEST(ComputeNormals, LaterComputationsWalkTheListsUntilSetData) {
    TriMesh mesh(1, nullptr);
    const Vertex vertices[] = {At(0, 0, 0), At(1, 0, 0), At(0, 1, 0), At(0, 0, 1)};
    const Triangle triangles[] = {Triangle(0, 1, 2)};
    mesh.SetData(vertices, triangles, 4, 1);
    mesh.ComputeNormals();
    ASSERT_TRUE(mesh.AdjacencyBuilt());

    // Moving a vertex changes the normals on the next computation...
    mesh.EditVertices()[2].position = Vector3(0, -1, 0);
    mesh.ComputeNormals();
    // With vertex 2 now at (0, -1, 0) the edges (1, 0, 0) and (0, -1, 0) give -1 along z, so the
    // face normal was computed afresh although the lists were kept.
    EXPECT_EQ(mesh.Vertices(0)[0].normal, Vector3(0, 0, -1));

    // ...but rewiring the triangle in place does not rebuild the lists: vertex 3 stays unused
    // and vertex 2 keeps its triangle, although the triangle no longer names it.
    mesh.Triangles(0)[0] = Triangle(0, 1, 3);
    mesh.ComputeNormals();
    EXPECT_EQ(mesh.Vertices(0)[3].normal, Vector3());
    // The face normal does follow the new indices: (1, 0, 0) crossed with (0, 0, 1) is (0, -1, 0).
    // The old list then delivers it to vertex 2 instead of vertex 3.
    EXPECT_EQ(mesh.Vertices(0)[2].normal, Vector3(0, -1, 0));
    EXPECT_EQ(ListOf(mesh, 2), (std::vector<std::uint32_t>{0}));

    // SetData (here with more vertices) makes the next computation build them anew.
    const Vertex more[] = {At(0, 0, 0), At(1, 0, 0), At(0, 1, 0), At(0, 0, 1), At(2, 2, 2)};
    // The triangles passed in are the mesh's own, so SetData must cope with a source that lies
    // inside the storage it is replacing. The lists checked below show that the rewired indices
    // survive.
    mesh.SetData(more, mesh.Triangles(0), 5, 1);
    EXPECT_FALSE(mesh.AdjacencyBuilt());
    mesh.ComputeNormals();
    EXPECT_TRUE(ListOf(mesh, 2).empty());
    EXPECT_EQ(ListOf(mesh, 3), (std::vector<std::uint32_t>{0}));
    EXPECT_EQ(mesh.Vertices(0)[3].normal, Vector3(0, -1, 0));
}

TEST(ComputeNormals, AnIndexPastTheVerticesIsFatal) {
    // The throwing handler turns a fatal error into an exception the test can catch. The handler
    // is shared by the whole program, so the previous one is put back at the end for the tests
    // that follow.
    const FatalErrorHandler previous = SetFatalErrorHandler(ThrowingFatalErrorHandler);
    TriMesh mesh(1, nullptr);
    const Vertex vertices[] = {At(0, 0, 0), At(1, 0, 0), At(0, 1, 0)};
    const Triangle triangles[] = {Triangle(0, 1, 3)};
    // Index 3 is one past the last of three vertices. SetData accepts it without complaint; the
    // check comes in ComputeNormals, where the index would be used to reach a vertex.
    mesh.SetData(vertices, triangles, 3, 1);
    EXPECT_THROW(mesh.ComputeNormals(), FatalErrorException);
    SetFatalErrorHandler(previous);
}

}  // namespace

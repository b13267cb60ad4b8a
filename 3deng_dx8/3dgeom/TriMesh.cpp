#include "3deng_dx8/3dgeom/TriMesh.h"

#include <algorithm>
#include <utility>

#include "3deng_dx8/FatalError.h"

TriMesh::TriMesh(std::uint8_t copies, GraphicsContext* context) : context_(context) {
    if (copies == 0) FatalError("copies >= 1", "3dgeom");
    copies_.resize(copies);
}

TriMesh::~TriMesh() {
    for (Copy& copy : copies_) ReleaseBuffers(copy);
}

void TriMesh::ResetForNewData() {
    for (Copy& copy : copies_) {
        copy.buffersValid = false;
        copy.adjacencyBuilt = false;
    }
}

void TriMesh::SetData(const Vertex* vertices, const Triangle* triangles, std::uint32_t vertexCount,
                      std::uint32_t triangleCount) {
    ResetForNewData();
    Copy& master = copies_[0];
    if (vertices) {
        master.vertices.assign(vertices, vertices + vertexCount);
    } else {
        master.vertices.assign(vertexCount, Vertex());
    }
    if (triangles) {
        master.triangles.assign(triangles, triangles + triangleCount);
    } else {
        master.triangles.assign(triangleCount, Triangle());
    }
    SyncCopies();
}

void TriMesh::SetData(std::vector<Vertex>&& vertices, std::vector<Triangle>&& triangles) {
    ResetForNewData();
    Copy& master = copies_[0];
    master.vertices = std::move(vertices);
    master.triangles = std::move(triangles);
    // Room the caller reserved and never used would be kept for the mesh's whole life.
    master.vertices.shrink_to_fit();
    master.triangles.shrink_to_fit();
    SyncCopies();
}

Vertex* TriMesh::Vertices(std::uint8_t copy) { return copy < copies_.size() ? copies_[copy].vertices.data() : nullptr; }

const Vertex* TriMesh::Vertices(std::uint8_t copy) const {
    return copy < copies_.size() ? copies_[copy].vertices.data() : nullptr;
}

Triangle* TriMesh::Triangles(std::uint8_t copy) {
    return copy < copies_.size() ? copies_[copy].triangles.data() : nullptr;
}

const Triangle* TriMesh::Triangles(std::uint8_t copy) const {
    return copy < copies_.size() ? copies_[copy].triangles.data() : nullptr;
}

std::uint32_t TriMesh::VertexCount(std::uint8_t copy) const {
    return copy < copies_.size() ? static_cast<std::uint32_t>(copies_[copy].vertices.size()) : InvalidCount;
}

std::uint32_t TriMesh::TriangleCount(std::uint8_t copy) const {
    return copy < copies_.size() ? static_cast<std::uint32_t>(copies_[copy].triangles.size()) : InvalidCount;
}

void TriMesh::SyncCopies() {
    for (std::size_t k = 1; k < copies_.size(); ++k) {
        copies_[k].vertices = copies_[0].vertices;
        copies_[k].triangles = copies_[0].triangles;
        FillBuffers(static_cast<std::uint8_t>(k));
    }
    if (!copies_[0].buffersValid) FillBuffers(0);
}

Vertex* TriMesh::EditVertices() {
    InvalidateBuffers();
    return copies_[0].vertices.data();
}

void TriMesh::InvalidateBuffers() {
    for (Copy& copy : copies_) copy.buffersValid = false;
}

std::span<const std::uint32_t> TriMesh::AdjacentTriangles(std::uint32_t vertex) const {
    const Copy& master = copies_[0];
    if (!master.adjTriangles || vertex + 1 >= master.adjTriangles->first.size()) return {};
    const AdjacencyLists& lists = *master.adjTriangles;
    return std::span<const std::uint32_t>(lists.triangles.data() + lists.first[vertex],
                                          lists.first[vertex + 1] - lists.first[vertex]);
}

// The first computation after SetData: lists and sums together, in one pass over the triangles
// after counting. Appending each triangle to its vertices' lists in triangle order keeps every
// list increasing, and each sum takes its face normals in that same order.
void TriMesh::BuildAdjacencyAndSums() {
    Copy& master = copies_[0];
    std::vector<Vertex>& vertices = master.vertices;
    const std::vector<Triangle>& triangles = master.triangles;
    const std::size_t vertexCount = vertices.size();

    auto lists = std::make_unique<AdjacencyLists>();
    std::vector<std::uint32_t>& first = lists->first;
    first.assign(vertexCount + 1, 0);
    // A vertex named twice by one triangle counts it once.
    auto forEachDistinct = [](const Triangle& t, auto&& visit) {
        const std::uint16_t i0 = t.indices[0], i1 = t.indices[1], i2 = t.indices[2];
        visit(i0);
        if (i1 != i0) visit(i1);
        if (i2 != i0 && i2 != i1) visit(i2);
    };
    for (const Triangle& t : triangles) forEachDistinct(t, [&](std::uint16_t v) { ++first[v + 1]; });
    for (std::size_t v = 0; v < vertexCount; ++v) first[v + 1] += first[v];
    lists->triangles.resize(first[vertexCount]);

    // first[v] serves as vertex v's write position, so that no third array is needed; it ends
    // at the start of v + 1's list and is moved back one vertex afterwards.
    for (Vertex& v : vertices) v.normal = Vector3();
    std::uint32_t* refs = lists->triangles.data();
    for (std::uint32_t t = 0; t < triangles.size(); ++t) {
        const Triangle& tri = triangles[t];
        forEachDistinct(tri, [&](std::uint16_t v) {
            refs[first[v]++] = t;
            vertices[v].normal = vertices[v].normal + tri.normal;
        });
    }
    for (std::size_t v = vertexCount; v > 0; --v) first[v] = first[v - 1];
    first[0] = 0;
    master.adjTriangles = std::move(lists);
}

void TriMesh::ComputeNormals() {
    InvalidateBuffers();
    Copy& master = copies_[0];
    std::vector<Vertex>& vertices = master.vertices;
    const std::uint32_t vertexCount = static_cast<std::uint32_t>(vertices.size());

    for (Triangle& t : master.triangles) {
        for (std::uint16_t index : t.indices) {
            // Face normals read positions by index: a triangle pointing past the vertices is a
            // broken mesh, not something to read memory for.
            if (index >= vertexCount) FatalError("indices[i] < VertexCount", "3dgeom");
        }
        t.ComputeFaceNormal(vertices.data(), false);
    }

    // Each vertex's sum is gathered in its own normal. Sums start at zero and take the face
    // normals of the vertex's triangles in increasing triangle order, both when the lists are
    // built and when they are walked, so the first and every later computation give the same
    // bits.
    if (master.adjacencyBuilt) {
        if (!master.adjTriangles) FatalError("AdjTriangles[0]", "3dgeom");
        const AdjacencyLists& lists = *master.adjTriangles;
        const std::uint32_t* refs = lists.triangles.data();
        for (std::uint32_t v = 0; v < vertexCount; ++v) {
            Vector3 s;
            for (std::uint32_t k = lists.first[v]; k < lists.first[v + 1]; ++k)
                s = s + master.triangles[refs[k]].normal;
            vertices[v].normal = s;
        }
    } else {
        BuildAdjacencyAndSums();
    }

    for (Vertex& v : vertices) {
        const Vector3 s = v.normal;
        const float length = s.Length();
        // A vertex without triangles (or whose faces cancel out) would get 0 * (1/0) = NaN.
        v.normal = length != 0.0f ? s * (1.0f / length) : Vector3();
    }

    master.adjacencyBuilt = true;
    SyncCopies();
}

void MakePlane(GraphicsContext* context, float size, std::uint32_t subdivisions, std::unique_ptr<TriMesh>& mesh,
               std::uint8_t copies) {
    const std::uint32_t s1 = subdivisions + 1;
    const std::uint32_t d = subdivisions + 2;
    const std::uint32_t n = d * d;
    const std::uint32_t q = s1 * s1;

    std::vector<Vertex> vertices(n);
    for (std::uint32_t i = 0; i < d; ++i) {
        for (std::uint32_t j = 0; j < d; ++j) {
            const float fj = static_cast<float>(j) / static_cast<float>(s1);
            const float fi = static_cast<float>(i) / static_cast<float>(s1);
            Vertex& v = vertices[i * d + j];
            v = Vertex(Vector3((fj - 0.5f) * size, (0.5f - fi) * size, 0.0f), fj, fi, 0x00FFFFFF);
            v.normal = Vector3(0.0f, 0.0f, -1.0f);
        }
    }

    std::vector<Triangle> triangles;
    triangles.reserve(2 * q);
    for (std::uint32_t k = 0; k < q; ++k) {
        const std::uint32_t l = k + k / s1;  // skips the last vertex of each row
        const auto a = static_cast<std::uint16_t>(l);
        const auto b = static_cast<std::uint16_t>(l + 1);
        const auto c = static_cast<std::uint16_t>(l + d);
        const auto e = static_cast<std::uint16_t>(l + d + 1);
        triangles.emplace_back(a, b, e);
        triangles.emplace_back(a, e, c);
    }

    mesh = std::make_unique<TriMesh>(copies, context);
    mesh->SetData(vertices.data(), triangles.data(), n, 2 * q);
}

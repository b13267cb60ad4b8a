#pragma once
// An indexed triangle mesh held in one or more copies. Copy 0 is the master that loaders and
// generators write; the other copies are duplicates of it. Each copy is mirrored into a device
// vertex buffer and a 16-bit index buffer, made and refilled on demand.
//
// Copy indices are 8-bit. An out-of-range copy gives null arrays and buffers, and the count
// InvalidCount. A mesh without a context (shadow volumes) never gets device buffers.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "3deng_dx8/3dgeom/Triangle.h"
#include "3deng_dx8/3dgeom/Vertex.h"
#include "platform/d3d8/d3d8.h"

class GraphicsContext;

class TriMesh {
public:
    static constexpr std::uint32_t InvalidCount = 0xDEADBEEF;

    // copies must be at least 1; the context may be null and is not owned.
    TriMesh(std::uint8_t copies, GraphicsContext* context);
    ~TriMesh();
    TriMesh(const TriMesh&) = delete;
    TriMesh& operator=(const TriMesh&) = delete;

    // Makes the given records copy 0's data (a null pointer gives default records) and
    // duplicates them into the other copies. Invalidates buffers and adjacency.
    void SetData(const Vertex* vertices, const Triangle* triangles, std::uint32_t vertexCount,
                 std::uint32_t triangleCount);
    // The same, taking over the arrays instead of copying them: a loader hands its records to
    // the mesh without holding them twice.
    void SetData(std::vector<Vertex>&& vertices, std::vector<Triangle>&& triangles);

    Vertex* Vertices(std::uint8_t copy);
    const Vertex* Vertices(std::uint8_t copy) const;
    Triangle* Triangles(std::uint8_t copy);
    const Triangle* Triangles(std::uint8_t copy) const;
    std::uint32_t VertexCount(std::uint8_t copy) const;
    std::uint32_t TriangleCount(std::uint8_t copy) const;
    std::uint8_t CopyCount() const { return static_cast<std::uint8_t>(copies_.size()); }
    GraphicsContext* Context() const { return context_; }

    // Duplicates copy 0 into every other copy and brings every copy's device buffers up to date.
    void SyncCopies();

    // Copy 0's vertices for the caller to write; every copy's buffers are refilled when next
    // asked for. The triangle lists stay as they are.
    Vertex* EditVertices();

    // Smooth vertex normals of copy 0: each vertex gets the normalised sum of the unnormalised
    // face normals of the triangles that use it (so larger triangles weigh more), then the
    // other copies are synchronised. The triangles using each vertex are remembered, so a later
    // call after vertices moved only sums. A vertex no triangle uses gets a zero normal.
    void ComputeNormals();

    // Triangles of copy 0 that use `vertex`, in increasing order, as of the last ComputeNormals
    // (empty before the first one or after SetData).
    std::span<const std::uint32_t> AdjacentTriangles(std::uint32_t vertex) const;
    bool AdjacencyBuilt() const { return copies_[0].adjacencyBuilt; }

    // True if both device buffers of the copy now hold its current data.
    bool FillBuffers(std::uint8_t copy);
    // The copy's buffers, filled first if stale; null if the copy is out of range or the buffer
    // could not be made. The mesh keeps its reference.
    IDirect3DVertexBuffer8* VertexBuffer(std::uint8_t copy);
    IDirect3DIndexBuffer8* IndexBuffer(std::uint8_t copy);

private:
    // Every vertex's list in one array, in vertex order; vertex v's list is
    // triangles[first[v]] up to triangles[first[v + 1]]. Two allocations per mesh instead of
    // one per vertex.
    struct AdjacencyLists {
        std::vector<std::uint32_t> first;  // vertex count + 1 offsets
        std::vector<std::uint32_t> triangles;
    };

    struct Copy {
        std::vector<Vertex> vertices;
        std::vector<Triangle> triangles;
        IDirect3DVertexBuffer8* vertexBuffer = nullptr;
        IDirect3DIndexBuffer8* indexBuffer = nullptr;
        std::unique_ptr<AdjacencyLists> adjTriangles;  // only copy 0's is ever built
        bool adjacencyBuilt = false;
        bool buffersValid = false;
    };

    void ReleaseBuffers(Copy& copy);
    void InvalidateBuffers();
    void ResetForNewData();
    void BuildAdjacencyAndSums();

    GraphicsContext* context_;
    std::vector<Copy> copies_;
};

// Builds a square plane in the XY plane, centred on the origin, edge `size`, facing -z, with
// `subdivisions` extra rows and columns of vertices; v grows downward. The new mesh (with the
// given copies and context) replaces whatever `mesh` held.
void MakePlane(GraphicsContext* context, float size, std::uint32_t subdivisions, std::unique_ptr<TriMesh>& mesh,
               std::uint8_t copies);

// Smooth normals of a mesh of scene-file size: 65,535 vertices and 130,000 triangles.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "3deng_dx8/3dgeom/TriMesh.h"

namespace {

// Times TriMesh::ComputeNormals on one generated height grid, with the mesh in two different
// states. Both benchmarks take their input from Data, which builds the grid on its first call and
// hands out the same object afterwards, and each fills a TriMesh of its own through SetData. They
// differ in where SetData stands: inside the loop with the clock stopped, or ahead of the loop
// together with one untimed computation.
constexpr std::uint32_t Columns = 255;
constexpr std::uint32_t Rows = 257;  // 255 x 257 = 65,535 vertices
// The grid has 254 x 256 = 65,024 quads, or 130,048 triangles, so this count leaves out the last
// 24 quads.
constexpr std::uint32_t TriangleCount = 130000;

struct MeshData {
    std::vector<Vertex> vertices;
    std::vector<Triangle> triangles;
};

// A bumpy grid whose quads share their corners, as a loaded terrain or hull would.
const MeshData& Data() {
    static const MeshData data = [] {
        MeshData d;
        for (std::uint32_t i = 0; i < Rows; ++i) {
            for (std::uint32_t j = 0; j < Columns; ++j) {
                const float x = static_cast<float>(j);
                const float z = static_cast<float>(i);
                d.vertices.emplace_back(Vector3(x, std::sin(x * 0.1f) * std::cos(z * 0.13f) * 4.0f, z), 0.0f, 0.0f,
                                        0x00FFFFFF);
            }
        }
        for (std::uint32_t i = 0; i + 1 < Rows && d.triangles.size() < TriangleCount; ++i) {
            for (std::uint32_t j = 0; j + 1 < Columns && d.triangles.size() < TriangleCount; ++j) {
                // Vertices are numbered row by row: i = 1, j = 2 gives a = 257, b = 258, c = 512,
                // e = 513. The highest vertex is 65,534, so the 16-bit casts lose nothing.
                const auto a = static_cast<std::uint16_t>(i * Columns + j);
                const auto b = static_cast<std::uint16_t>(a + 1);
                const auto c = static_cast<std::uint16_t>(a + Columns);
                const auto e = static_cast<std::uint16_t>(c + 1);
                d.triangles.emplace_back(a, b, e);
                d.triangles.emplace_back(a, e, c);
            }
        }
        d.triangles.resize(TriangleCount);
        return d;
    }();
    return data;
}

// The first computation after SetData: face normals, the adjacency lists and the sums.
void BM_ComputeNormalsFirst(benchmark::State& state) {
    const MeshData& d = Data();
    TriMesh mesh(1, nullptr);
    for (auto _ : state) {
        // Filling the mesh again makes each iteration a first computation; the stopped clock keeps
        // that cost out of the figure.
        state.PauseTiming();
        mesh.SetData(d.vertices.data(), d.triangles.data(), static_cast<std::uint32_t>(d.vertices.size()),
                     static_cast<std::uint32_t>(d.triangles.size()));
        state.ResumeTiming();
        mesh.ComputeNormals();
    }
    benchmark::DoNotOptimize(mesh.Vertices(0)[100].normal);
}
BENCHMARK(BM_ComputeNormalsFirst)->Unit(benchmark::kMillisecond);

// Every later computation walks the lists built by the first.
void BM_ComputeNormalsAgain(benchmark::State& state) {
    const MeshData& d = Data();
    TriMesh mesh(1, nullptr);
    mesh.SetData(d.vertices.data(), d.triangles.data(), static_cast<std::uint32_t>(d.vertices.size()),
                 static_cast<std::uint32_t>(d.triangles.size()));
    mesh.ComputeNormals();
    for (auto _ : state) mesh.ComputeNormals();
    benchmark::DoNotOptimize(mesh.Vertices(0)[100].normal);
}
BENCHMARK(BM_ComputeNormalsAgain)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

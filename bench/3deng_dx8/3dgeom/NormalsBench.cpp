// Smooth normals of a mesh of scene-file size: 65,535 vertices and 130,000 triangles.
//
// First, what a user waits for: the first computation in a fresh process, beside the steady
// state, for ours and for the peers on the same mesh: lib3ds (face normals, then
// lib3ds_mesh_calculate_normals) and libassimp (aiProcess_GenSmoothNormals on the mesh read from an
// OBJ text in memory; the reading is not timed). Then the steady state of ours
// alone, first computation after SetData and later ones, with Google Benchmark.
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>
#include <lib3ds/mesh.h>
#include <lib3ds/vector.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "3deng_dx8/3dgeom/TriMesh.h"
#include "bench/support/BenchmarkMain.h"
#include "bench/support/ColdProcess.h"

namespace {

constexpr std::uint32_t Columns = 255;
constexpr std::uint32_t Rows = 257;  // 255 x 257 = 65,535 vertices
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

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::exit(2);
}

// The first computation after SetData; the mesh is given its data untimed before each run.
cold::Operation OursNormals() {
    static std::unique_ptr<TriMesh> mesh;
    const MeshData& d = Data();
    return {[] {
                mesh->ComputeNormals();
                benchmark::DoNotOptimize(mesh->Vertices(0)[100].normal);
                return std::size_t(0);
            },
            [] { mesh.reset(); },
            [&d] {
                mesh = std::make_unique<TriMesh>(1, nullptr);
                mesh->SetData(d.vertices.data(), d.triangles.data(), static_cast<std::uint32_t>(d.vertices.size()),
                              static_cast<std::uint32_t>(d.triangles.size()));
            }};
}

// lib3ds keeps a normal per face corner, in an array its caller provides.
cold::Operation Lib3dsNormals() {
    static Lib3dsMesh* mesh = nullptr;
    static std::unique_ptr<Lib3dsVector[]> normals;
    const MeshData& d = Data();
    return {[] {
                for (Lib3dsDword i = 0; i < mesh->faces; ++i) {
                    Lib3dsFace& f = mesh->faceL[i];
                    lib3ds_vector_normal(f.normal, mesh->pointL[f.points[0]].pos, mesh->pointL[f.points[1]].pos,
                                         mesh->pointL[f.points[2]].pos);
                }
                normals.reset(new Lib3dsVector[3 * std::size_t(mesh->faces)]);
                lib3ds_mesh_calculate_normals(mesh, normals.get());
                benchmark::DoNotOptimize(normals[100][0]);
                return std::size_t(0);
            },
            [] {
                lib3ds_mesh_free(mesh);
                mesh = nullptr;
                normals.reset();
            },
            [&d] {
                mesh = lib3ds_mesh_new("bench");
                if (!lib3ds_mesh_new_point_list(mesh, static_cast<Lib3dsDword>(d.vertices.size())) ||
                    !lib3ds_mesh_new_face_list(mesh, static_cast<Lib3dsDword>(d.triangles.size())))
                    Fail("lib3ds could not make the mesh");
                for (std::size_t i = 0; i < d.vertices.size(); ++i) {
                    const Vector3& p = d.vertices[i].position;
                    mesh->pointL[i].pos[0] = p.x;
                    mesh->pointL[i].pos[1] = p.y;
                    mesh->pointL[i].pos[2] = p.z;
                }
                for (std::size_t i = 0; i < d.triangles.size(); ++i) {
                    for (int k = 0; k < 3; ++k) mesh->faceL[i].points[k] = d.triangles[i].indices[k];
                    mesh->faceL[i].smoothing = 1;
                }
            }};
}

// The mesh reaches assimp as an OBJ text in memory, read untimed. Its normal step wants a vertex
// per face corner (it finds shared corners by position), as its importers give it.
cold::Operation AssimpNormals() {
    static std::unique_ptr<Assimp::Importer> importer;
    static std::string text;
    const MeshData& d = Data();
    if (text.empty()) {
        char line[96];
        for (const Vertex& v : d.vertices) {
            std::snprintf(line, sizeof line, "v %.9g %.9g %.9g\n", v.position.x, v.position.y, v.position.z);
            text += line;
        }
        for (const Triangle& t : d.triangles) {
            std::snprintf(line, sizeof line, "f %d %d %d\n", t.indices[0] + 1, t.indices[1] + 1, t.indices[2] + 1);
            text += line;
        }
    }
    return {[] {
                const aiScene* scene = importer->ApplyPostProcessing(aiProcess_GenSmoothNormals);
                if (!scene || !scene->mMeshes[0]->mNormals) Fail("assimp made no normals");
                benchmark::DoNotOptimize(scene->mMeshes[0]->mNormals[0]);
                return std::size_t(0);
            },
            [] { importer.reset(); },
            [] {
                importer = std::make_unique<Assimp::Importer>();
                if (!importer->ReadFileFromMemory(text.data(), text.size(), 0, "obj")) Fail(importer->GetErrorString());
            }};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--subject") == 0) {
        const std::string who = argv[2];
        const int warm = std::atoi(argv[3]);
        if (who == "ours") return cold::RunChild(OursNormals(), warm);
        if (who == "lib3ds") return cold::RunChild(Lib3dsNormals(), warm);
        if (who == "assimp") return cold::RunChild(AssimpNormals(), warm);
        Fail("unknown subject");
    }
    const bench::CommandLine line(
        {"bench_geom",
         "  Smooth normals of a mesh of 65,535 vertices: ours, lib3ds and libassimp, first in\n"
         "  fresh processes (cold and warm), then the steady state through Google Benchmark.\n",
         "  --processes N     fresh processes per subject (default 7)\n",
         {{"--processes", true}},
         true},
        argc, argv);
    if (line.Args().Exit()) return *line.Args().Exit();
    const int processes = bench::ParseCount(line.Args().Value("--processes").value_or("7"));
    if (processes == 0) return line.Args().Refuse("--processes takes a count of 1 or more");
    if (!bench::StartBenchmark(line)) return lumare::cli::kUsageStatus;

    const int warm = 5;
    std::vector<cold::Subject> subjects;
    for (const char* who : {"ours", "assimp", "lib3ds"})
        subjects.push_back({std::string(who) + "/normals", {"--subject", who, std::to_string(warm)}, {}});
    std::printf("smooth normals of %zu vertices and %zu triangles; load average before: %s\n", Data().vertices.size(),
                Data().triangles.size(), cold::LoadAverage().c_str());
    std::printf(
        "each subject: %d fresh processes; cold = the first computation in the process, warm = median of "
        "the %d after it; median [min-max] over the processes\n",
        processes, warm);
    if (!cold::RunRounds(cold::SelfPath(), subjects, processes)) return 1;
    cold::PrintTable(subjects);
    std::printf("load average after: %s\n\n", cold::LoadAverage().c_str());

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// Loading a large scene with smooth normals: our loader, libassimp (3DS import plus
// aiProcess_GenSmoothNormals) and lib3ds (load plus lib3ds_mesh_calculate_normals), on the same
// generated file, in one run, with the ratios to ours at the end.
//
// Two layouts of about 500,000 triangles, every mesh near the format's 65,535-vertex limit:
//  - faceted: 16 meshes of 16,383 quads with corners of their own (65,532 vertices, 32,766
//    triangles each), as hard-edged models come out of modellers;
//  - strips: 8 meshes of 127 strips of 257 quads whose vertices the quads of a strip share
//    (65,532 vertices, 65,278 triangles each: the face count is a 16-bit word too).
// Every face is in smoothing group 1, so all three compute smooth normals.
#include <benchmark/benchmark.h>
#include <lib3ds/file.h>
#include <lib3ds/mesh.h>
#include <unistd.h>

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "3deng_dx8/3dgeom/TriMesh.h"
#include "3deng_dx8/SceneLoader/SceneLoader.h"
#include "3deng_dx8/objects/Scene.h"
#include "tools/3ds/ChunkWriter.h"
#include "tools/3ds/SceneWriter.h"
#include "tools/inspect3ds/RecordContext.h"

namespace {

// Writes two generated 3DS scenes to the temporary folder, times three loaders on each with Google
// Benchmark, and prints the peers' times as multiples of ours. Faceted and Strips make the
// geometry, and WriteLayout saves it and reports the triangle count that each loader must then
// reach. RatioReporter keeps the times under names of the form subject/layout, which main uses
// both to register the benchmarks and to look the results up. The loader context has to be set
// before the runs, and the files have to stay until the runs are over.
float Height(float x, float y) { return 2.0f * std::sin(x * 0.1f) * std::cos(y * 0.13f) + 0.5f * std::sin(x * y * 0.01f); }

// One position and one texture coordinate per vertex, at the same index in both arrays. Faces
// refer to vertices by 16-bit index, so a mesh can use at most 65,536 of them.
struct MeshData {
    std::vector<std::array<float, 3>> vertices;
    std::vector<std::array<float, 2>> uvs;
    std::vector<std::array<std::uint16_t, 3>> faces;
};

// Quads on a bumpy sheet, each with four corners of its own.
MeshData Faceted(int columns, int rows, float offset) {
    MeshData m;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            auto base = static_cast<std::uint16_t>(m.vertices.size());
            for (int k = 0; k < 4; ++k) {
                // Bit 0 of k steps along x and bit 1 along y, giving corners (0,0), (1,0), (0,1),
                // (1,1). The faces 0-1-3 and 0-3-2 therefore split the quad along one diagonal and
                // wind the same way.
                float x = float(c + (k & 1)), y = float(r + (k >> 1));
                m.vertices.push_back({x + offset, y, Height(x + offset, y)});
                m.uvs.push_back({x / float(columns), y / float(rows)});
            }
            m.faces.push_back({base, std::uint16_t(base + 1), std::uint16_t(base + 3)});
            m.faces.push_back({base, std::uint16_t(base + 3), std::uint16_t(base + 2)});
        }
    }
    return m;
}

// Strips of quads: the quads of a row share their vertices, rows have vertices of their own
// (as at the seams modellers make).
MeshData Strips(int quads, int rows, float offset) {
    MeshData m;
    for (int r = 0; r < rows; ++r) {
        // A row takes 2 x (quads + 1) vertices: with 257 quads that is 516, so row 1 starts at 516
        // and the last of 127 rows at 65,016.
        auto base = static_cast<std::uint16_t>(m.vertices.size());
        for (int k = 0; k <= quads; ++k) {
            for (int side = 0; side < 2; ++side) {
                float x = float(k) + offset, y = float(r + side);
                m.vertices.push_back({x, y, Height(x, y)});
                m.uvs.push_back({float(k) / float(quads), y / float(rows)});
            }
        }
        for (int k = 0; k < quads; ++k) {
            // Each column stores its two sides next to each other, so a and b are column k, c and
            // d column k + 1. In row 0, k = 3 gives 6, 7, 8, 9, and the faces 6-8-9 and 6-9-7.
            auto a = std::uint16_t(base + 2 * k), b = std::uint16_t(a + 1), c = std::uint16_t(a + 2),
                 d = std::uint16_t(a + 3);
            m.faces.push_back({a, c, d});
            m.faces.push_back({a, d, b});
        }
    }
    return m;
}

// Chunks nest by the order of Begin and End, so each Begin needs its End at the right depth.
// Counts and indices go out as 16-bit words; the caller checks the sizes first.
void WriteMesh(ChunkWriter& w, const std::string& name, const MeshData& m) {
    w.Begin(0x4000);
    w.String(name);
    w.Begin(0x4100);
    w.Begin(0x4110);
    w.Word(static_cast<std::uint16_t>(m.vertices.size()));
    for (const auto& v : m.vertices) w.Vector(v[0], v[1], v[2]);
    w.End();
    w.Begin(0x4140);
    w.Word(static_cast<std::uint16_t>(m.uvs.size()));
    for (const auto& uv : m.uvs) {
        w.Float(uv[0]);
        w.Float(uv[1]);
    }
    w.End();
    // Unit axes and a zero origin: the vertices already carry their mesh's offset.
    w.Begin(0x4160);
    w.Vector(1, 0, 0);
    w.Vector(0, 1, 0);
    w.Vector(0, 0, 1);
    w.Vector(0, 0, 0);
    w.End();
    w.Begin(0x4120);
    w.Word(static_cast<std::uint16_t>(m.faces.size()));
    for (const auto& f : m.faces) {
        w.Word(f[0]);
        w.Word(f[1]);
        w.Word(f[2]);
        w.Word(7);
    }
    // This chunk and the smoothing groups are written before the face list is closed, which makes
    // them its children. The name must match the material WriteLayout writes, and the index list 0
    // to count - 1 assigns it to every face.
    w.Begin(0x4130);
    w.String("Stone");
    w.Word(static_cast<std::uint16_t>(m.faces.size()));
    for (std::size_t i = 0; i < m.faces.size(); ++i) w.Word(static_cast<std::uint16_t>(i));
    w.End();
    w.Begin(0x4150);  // smoothing groups
    for (std::size_t i = 0; i < m.faces.size(); ++i) w.Dword(1);
    w.End();
    w.End();
    w.End();
    w.End();
}

// The name goes into both the file name and the benchmark names, so two layouts must not share
// one.
struct Layout {
    const char* name;
    int meshes;
    bool faceted;
};

constexpr Layout kLayouts[] = {{"faceted", 16, true}, {"strips", 8, false}};

std::string WriteLayout(const Layout& layout, std::size_t& triangles) {
    ChunkWriter w;
    w.Begin(0x4D4D);
    w.Begin(0x3D3D);
    MaterialDesc stone;
    stone.name = "Stone";
    stone.diffuse = Rgb{0.6f, 0.6f, 0.55f};
    WriteMaterial(w, stone);
    triangles = 0;
    for (int i = 0; i < layout.meshes; ++i) {
        // A mesh is 127 or 257 units wide, so steps of 300 keep the meshes apart: the second
        // strips mesh spans x from 300 to 557.
        float offset = float(i) * 300.0f;
        MeshData m = layout.faceted ? Faceted(127, 129, offset) : Strips(257, 127, offset);
        // A count of 65,536 would be written as 0 in a 16-bit word, so a layout that grows too
        // large stops here.
        if (m.vertices.size() > 65535 || m.faces.size() > 65535) std::abort();
        triangles += m.faces.size();
        WriteMesh(w, "Mesh" + std::to_string(i), m);
    }
    w.End();
    w.End();
    // The process id keeps concurrent runs from overwriting each other's files.
    std::string path = (std::filesystem::temp_directory_path() /
                        ("lumare-bench-" + std::to_string(::getpid()) + "-" + layout.name + ".3ds"))
                           .string();
    if (!w.Save(path)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
    return path;
}

// The scene is local to the iteration, so the time includes freeing it as well as loading it.
void LoadWithOurs(benchmark::State& state, const std::string& path, std::size_t triangles) {
    for (auto _ : state) {
        std::unique_ptr<Scene> scene;
        if (!LoadScene(path, scene)) state.SkipWithError("LoadScene failed");
        std::size_t loaded = 0;
        for (Object* object : scene->Objects()) loaded += object->GetMesh()->TriangleCount(0);
        // A load that dropped triangles would do less work and its time would not compare.
        if (loaded != triangles) state.SkipWithError("wrong triangle count");
        benchmark::DoNotOptimize(scene->Objects().front()->GetMesh()->Vertices(0)[0].normal);
    }
}

void LoadWithAssimp(benchmark::State& state, const std::string& path, std::size_t triangles) {
    for (auto _ : state) {
        // The importer owns the scene it returns; making a new one per iteration puts its set-up
        // and the freeing of the scene into the time, as for the other two.
        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFile(path, aiProcess_GenSmoothNormals);
        if (!scene) {
            state.SkipWithError(importer.GetErrorString());
            break;
        }
        std::size_t loaded = 0;
        for (unsigned i = 0; i < scene->mNumMeshes; ++i) loaded += scene->mMeshes[i]->mNumFaces;
        if (loaded != triangles || !scene->mMeshes[0]->mNormals) state.SkipWithError("wrong triangle count or no normals");
        benchmark::DoNotOptimize(scene->mMeshes[0]->mNormals[0]);
    }
}

void LoadWithLib3ds(benchmark::State& state, const std::string& path, std::size_t triangles) {
    std::unique_ptr<Lib3dsVector[]> normals;
    // The buffer outlives the iterations and only grows. Meshes of one layout have equal face
    // counts, so the first mesh allocates, 3 x 65,278 = 195,834 normals for strips, and the later
    // ones reuse it.
    std::size_t capacity = 0;
    for (auto _ : state) {
        Lib3dsFile* file = lib3ds_file_load(path.c_str());
        if (!file) {
            state.SkipWithError("lib3ds_file_load failed");
            break;
        }
        std::size_t loaded = 0;
        for (Lib3dsMesh* mesh = file->meshes; mesh; mesh = mesh->next) {
            if (3 * std::size_t(mesh->faces) > capacity) {
                capacity = 3 * std::size_t(mesh->faces);
                normals.reset(new Lib3dsVector[capacity]);
            }
            lib3ds_mesh_calculate_normals(mesh, normals.get());
            loaded += mesh->faces;
            benchmark::DoNotOptimize(normals[0][0]);
        }
        if (loaded != triangles) state.SkipWithError("wrong triangle count");
        lib3ds_file_free(file);
    }
}

// Keeps the times of every run by name, for the ratios printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    struct Times {
        double real = 0;  // seconds
        double cpu = 0;
    };
    void ReportRuns(const std::vector<Run>& runs) override {
        // The base class still prints the usual console table.
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // Aggregates such as mean and median are left out, as are failed runs, so a failed
            // benchmark has no entry in the map. With repetitions, the last one under a name
            // stays.
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            // The adjusted times are in the run's own unit and the multiplier is units per second:
            // 250 ms / 1000 = 0.25 s.
            const double unit = benchmark::GetTimeUnitMultiplier(run.time_unit);
            times[run.benchmark_name()] = {run.GetAdjustedRealTime() / unit, run.GetAdjustedCPUTime() / unit};
        }
    }
    std::map<std::string, Times> times;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    // Made ahead of the runs, so its cost is in no measurement, and kept alive until main returns
    // because the loader uses it throughout.
    RecordContext context(false);
    SetLoaderContext(context.Get());
    SetDataFolder("");

    std::vector<std::string> files;
    for (const Layout& layout : kLayouts) {
        std::size_t triangles = 0;
        std::string path = WriteLayout(layout, triangles);
        files.push_back(path);
        std::printf("%s: %d meshes, %zu triangles, %.1f MB\n", layout.name, layout.meshes, triangles,
                    double(std::filesystem::file_size(path)) / 1e6);
        const std::string name = layout.name;
        // These names are the keys of the lookups after the runs; a changed prefix here must
        // change there too.
        benchmark::RegisterBenchmark(("ours/" + name).c_str(), LoadWithOurs, path, triangles)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("assimp/" + name).c_str(), LoadWithAssimp, path, triangles)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("lib3ds/" + name).c_str(), LoadWithLib3ds, path, triangles)->Unit(benchmark::kMillisecond);
    }

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // On a machine shared with other work the CPU times are the fairer comparison; on an idle
    // one the two agree.
    std::printf("times per load (real / CPU), and the peers' times as multiples of ours:\n");
    for (const Layout& layout : kLayouts) {
        const std::string name = layout.name;
        auto ours = reporter.times.find("ours/" + name);
        // A benchmark that failed or was filtered out on the command line has no times. Without
        // ours there is nothing to divide by, so the layout is skipped; a missing peer only drops
        // its own column.
        if (ours == reporter.times.end()) continue;
        std::printf("%-8s ours %.0f / %.0f ms", layout.name, ours->second.real * 1e3, ours->second.cpu * 1e3);
        for (const char* peer : {"assimp", "lib3ds"}) {
            auto it = reporter.times.find(std::string(peer) + "/" + name);
            if (it == reporter.times.end()) continue;
            // Above 1 means the peer is slower: 0.50 s against our 0.25 s prints 500 ms and 2.00x.
            std::printf(", %s %.0f / %.0f ms (%.2fx / %.2fx)", peer, it->second.real * 1e3, it->second.cpu * 1e3,
                        it->second.real / ours->second.real, it->second.cpu / ours->second.cpu);
        }
        std::printf("\n");
    }
    for (const std::string& path : files) std::remove(path.c_str());
    // Detaches the loader before the context is destroyed at the end of main.
    SetLoaderContext(nullptr);
    return 0;
}

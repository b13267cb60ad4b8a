// Loading a large scene with smooth normals: our loader, libassimp (3DS import plus
// aiProcess_GenSmoothNormals) and lib3ds (load plus lib3ds_mesh_calculate_normals), on the same
// generated file, in one run. The show loads each scene once, in a fresh process, so the
// figures that count are those of the first load in a fresh process (bench/support/ColdProcess.h);
// the steady state of repeated loads is printed beside them.
//
// Two layouts of about 500,000 triangles, every mesh near the format's 65,535-vertex limit:
//  - faceted: 16 meshes of 16,383 quads with corners of their own (65,532 vertices, 32,766
//    triangles each), as hard-edged models come out of modellers;
//  - strips: 8 meshes of 127 strips of 257 quads whose vertices the quads of a strip share
//    (65,532 vertices, 65,278 triangles each: the face count is a 16-bit word too).
// Every face is in smoothing group 1, so all three compute smooth normals.
#include <lib3ds/file.h>
#include <lib3ds/mesh.h>
#include <unistd.h>

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "3deng_dx8/3dgeom/TriMesh.h"
#include "3deng_dx8/SceneLoader/SceneLoader.h"
#include "3deng_dx8/objects/Scene.h"
#include "bench/support/BenchCommandLine.h"
#include "bench/support/ColdProcess.h"
#include "tools/3ds/ChunkWriter.h"
#include "tests/support/ScratchFolder.h"
#include "tools/3ds/SceneWriter.h"
#include "tools/inspect3ds/RecordContext.h"

namespace {

float Height(float x, float y) {
    return 2.0f * std::sin(x * 0.1f) * std::cos(y * 0.13f) + 0.5f * std::sin(x * y * 0.01f);
}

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
        auto base = static_cast<std::uint16_t>(m.vertices.size());
        for (int k = 0; k <= quads; ++k) {
            for (int side = 0; side < 2; ++side) {
                float x = float(k) + offset, y = float(r + side);
                m.vertices.push_back({x, y, Height(x, y)});
                m.uvs.push_back({float(k) / float(quads), y / float(rows)});
            }
        }
        for (int k = 0; k < quads; ++k) {
            auto a = std::uint16_t(base + 2 * k), b = std::uint16_t(a + 1), c = std::uint16_t(a + 2),
                 d = std::uint16_t(a + 3);
            m.faces.push_back({a, c, d});
            m.faces.push_back({a, d, b});
        }
    }
    return m;
}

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

struct Layout {
    const char* name;
    int meshes;
    bool faceted;
};

constexpr Layout kLayouts[] = {{"faceted", 16, true}, {"strips", 8, false}};

std::string WriteLayout(const Layout& layout, const std::string& folder, std::size_t& triangles) {
    ChunkWriter w;
    w.Begin(0x4D4D);
    w.Begin(0x3D3D);
    MaterialDesc stone;
    stone.name = "Stone";
    stone.diffuse = Rgb{0.6f, 0.6f, 0.55f};
    WriteMaterial(w, stone);
    triangles = 0;
    for (int i = 0; i < layout.meshes; ++i) {
        float offset = float(i) * 300.0f;
        MeshData m = layout.faceted ? Faceted(127, 129, offset) : Strips(257, 127, offset);
        if (m.vertices.size() > 65535 || m.faces.size() > 65535) std::abort();
        triangles += m.faces.size();
        WriteMesh(w, "Mesh" + std::to_string(i), m);
    }
    w.End();
    w.End();
    const std::string path = folder + "/" + layout.name + ".3ds";
    if (!w.Save(path)) {
        std::fprintf(stderr, "bench_loader: cannot write %s\n", path.c_str());
        std::exit(1);
    }
    return path;
}

// One load of a file by each subject, with the result freed untimed afterwards. A load that
// does not give every triangle with normals ends the child with an error.
[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::exit(2);
}

// Vertices and triangles in the meshes and in the device's buffers, and the adjacency lists.
std::size_t KeptBytes(const Scene& scene) {
    std::size_t bytes = 0;
    for (Object* object : scene.Objects()) {
        const TriMesh& mesh = *object->GetMesh();
        const std::size_t v = mesh.VertexCount(0), t = mesh.TriangleCount(0);
        bytes += 2 * v * sizeof(Vertex) + t * (sizeof(Triangle) + 6);
        if (mesh.AdjacencyBuilt()) {
            bytes += (v + 1) * sizeof(std::uint32_t);
            for (std::uint32_t i = 0; i < v; ++i) bytes += mesh.AdjacentTriangles(i).size() * sizeof(std::uint32_t);
        }
    }
    return bytes;
}

cold::Operation OursLoad(const std::string& path, std::size_t triangles) {
    static std::unique_ptr<Scene> scene;
    return {[=] {
                if (!LoadScene(path, scene)) Fail("LoadScene failed");
                std::size_t loaded = 0;
                for (Object* object : scene->Objects()) loaded += object->GetMesh()->TriangleCount(0);
                if (loaded != triangles) Fail("wrong triangle count");
                return KeptBytes(*scene);
            },
            [] { scene.reset(); },
            {}};
}

cold::Operation AssimpLoad(const std::string& path, std::size_t triangles) {
    static std::unique_ptr<Assimp::Importer> importer;
    return {[=] {
                importer = std::make_unique<Assimp::Importer>();
                const aiScene* scene = importer->ReadFile(path, aiProcess_GenSmoothNormals);
                if (!scene) Fail(importer->GetErrorString());
                std::size_t loaded = 0;
                for (unsigned i = 0; i < scene->mNumMeshes; ++i) loaded += scene->mMeshes[i]->mNumFaces;
                if (loaded != triangles || !scene->mMeshes[0]->mNormals) Fail("wrong triangle count or no normals");
                return std::size_t(0);
            },
            [] { importer.reset(); },
            {}};
}

cold::Operation Lib3dsLoad(const std::string& path, std::size_t triangles) {
    static Lib3dsFile* file = nullptr;
    static std::vector<std::unique_ptr<Lib3dsVector[]>> normals;
    return {[=] {
                file = lib3ds_file_load(path.c_str());
                if (!file) Fail("lib3ds_file_load failed");
                std::size_t loaded = 0;
                // Its normals are per face corner, in an array the caller provides and keeps.
                for (Lib3dsMesh* mesh = file->meshes; mesh; mesh = mesh->next) {
                    normals.emplace_back(new Lib3dsVector[3 * std::size_t(mesh->faces)]);
                    lib3ds_mesh_calculate_normals(mesh, normals.back().get());
                    loaded += mesh->faces;
                }
                if (loaded != triangles) Fail("wrong triangle count");
                return std::size_t(0);
            },
            [] {
                lib3ds_file_free(file);
                file = nullptr;
                normals.clear();
            },
            {}};
}

int Child(int argc, char** argv) {
    // --subject ours|assimp|lib3ds FILE TRIANGLES WARM_RUNS
    if (argc != 6) Fail("usage: --subject ours|assimp|lib3ds FILE TRIANGLES WARM_RUNS");
    const std::string who = argv[2], path = argv[3];
    const std::size_t triangles = std::strtoull(argv[4], nullptr, 10);
    const int warm = std::atoi(argv[5]);
    if (who == "ours") {
        // The device is made before the clock starts, as start-up makes it before any load.
        RecordContext context(false);
        SetLoaderContext(context.Get());
        SetDataFolder("");
        const int result = cold::RunChild(OursLoad(path, triangles), warm);
        SetLoaderContext(nullptr);
        return result;
    }
    if (who == "assimp") return cold::RunChild(AssimpLoad(path, triangles), warm);
    if (who == "lib3ds") return cold::RunChild(Lib3dsLoad(path, triangles), warm);
    Fail("unknown subject");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--subject") == 0) return Child(argc, argv);
    const bench::CommandLine line(
        {"bench_loader",
         "  Loading a large scene with smooth normals: ours, libassimp and lib3ds on the same generated\n"
         "  file, each first load in a fresh process, with the steady state beside it.\n",
         "  --processes N     fresh processes per subject (default 7)\n"
         "  --warm N          loads after the first in each process (default 5)\n"
         "  --files FOLDER    only write the scene files there, keep them, and print each subject's\n"
         "                    command line (for profilers)\n",
         {{"--processes", true}, {"--warm", true}, {"--files", true}},
         false},
        argc, argv);
    const lumare::cli::Arguments& args = line.Args();
    if (args.Exit()) return *args.Exit();
    const int processes = bench::ParseCount(args.Value("--processes").value_or("7"));
    const int warm = bench::ParseCount(args.Value("--warm").value_or("5"));
    if (processes == 0) return args.Refuse("--processes takes a count of 1 or more");
    if (warm == 0) return args.Refuse("--warm takes a count of 1 or more");
    const std::string keepIn = args.Value("--files").value_or("");
    if (args.Has("--files") && keepIn.empty()) return args.Refuse("--files needs a folder");
    if (!keepIn.empty()) {
        std::error_code error;
        std::filesystem::create_directories(keepIn, error);
        if (error) {
            std::fprintf(stderr, "bench_loader: cannot make %s: %s\n", keepIn.c_str(), error.message().c_str());
            return 1;
        }
    }
    // Without --files the scene files live in a scratch folder that goes with the program, also
    // when it is interrupted.
    std::unique_ptr<ScratchFolder> scratch;
    if (keepIn.empty()) scratch = std::make_unique<ScratchFolder>("bench");
    const std::string folder = keepIn.empty() ? scratch->Path().string() : keepIn;
    const std::string self = cold::SelfPath();

    struct File {
        std::string path;
        double mb;
    };
    std::vector<File> files;
    std::vector<cold::Subject> subjects;
    for (const Layout& layout : kLayouts) {
        std::size_t triangles = 0;
        std::string path = WriteLayout(layout, folder, triangles);
        files.push_back({path, double(std::filesystem::file_size(path)) / 1e6});
        std::printf("%s: %d meshes, %zu triangles, %.1f MB\n", layout.name, layout.meshes, triangles, files.back().mb);
        for (const char* who : {"ours", "assimp", "lib3ds"})
            subjects.push_back({std::string(who) + "/" + layout.name,
                                {"--subject", who, path, std::to_string(triangles), std::to_string(warm)},
                                {}});
    }
    if (!keepIn.empty()) {
        // For profilers: one subject alone is `--subject ours FILE TRIANGLES WARM_RUNS`.
        for (const cold::Subject& s : subjects) {
            std::printf("%s:", s.label.c_str());
            for (const std::string& a : s.args) std::printf(" %s", a.c_str());
            std::printf("\n");
        }
        return 0;
    }
    std::printf("load average before: %s\n", cold::LoadAverage().c_str());
    std::printf(
        "each subject: %d fresh processes; cold = the first load in the process, warm = median of the "
        "%d loads after it in that process; median [min-max] over the processes\n",
        processes, warm);
    const bool ok = cold::RunRounds(self, subjects, processes);
    scratch.reset();
    if (!ok) return 1;
    cold::PrintTable(subjects);
    std::printf("load average after: %s\n", cold::LoadAverage().c_str());

    // The closing figures are the cold ones: what a user waits for.
    std::printf(
        "cold, medians: the peers as multiples of ours (wall / CPU); ours cold over warm; ours' peak "
        "resident size against 3 x file + mesh data kept\n");
    for (std::size_t l = 0; l < std::size(kLayouts); ++l) {
        const cold::Subject& ours = subjects[3 * l];
        const double wall = cold::MedianOf(ours, &cold::Sample::coldWallMs);
        const double cpu = cold::MedianOf(ours, &cold::Sample::coldCpuMs);
        std::printf("%-8s ours %.0f / %.0f ms", kLayouts[l].name, wall, cpu);
        for (std::size_t p = 1; p < 3; ++p) {
            const cold::Subject& peer = subjects[3 * l + p];
            const double pw = cold::MedianOf(peer, &cold::Sample::coldWallMs);
            const double pc = cold::MedianOf(peer, &cold::Sample::coldCpuMs);
            std::printf(", %s %.0f / %.0f ms (%.2fx / %.2fx)", peer.label.substr(0, peer.label.find('/')).c_str(), pw,
                        pc, pw / wall, pc / cpu);
        }
        const double warmCpu = cold::MedianOf(ours, &cold::Sample::warmCpuMs);
        const double peak = cold::MedianOf(ours, &cold::Sample::peakRssMb);
        const double kept = cold::MedianOf(ours, &cold::Sample::keptMb);
        std::printf("; cold/warm CPU %.2fx; peak RSS %.0f MB vs 3 x %.1f + %.0f = %.0f MB\n", cpu / warmCpu, peak,
                    files[l].mb, kept, 3 * files[l].mb + kept);
    }
    return 0;
}

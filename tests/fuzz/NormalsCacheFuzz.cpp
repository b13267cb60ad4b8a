// libFuzzer target: any bytes as the normals cache of a small scene (two objects of one name,
// one of another, one without vertices). A cache that does not fit is refused with false and the
// scene keeps what it had; anything else (a crash, a sanitizer report, a hang, a leak) is a
// finding.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "3deng_dx8/3dgeom/TriMesh.h"
#include "3deng_dx8/FatalError.h"
#include "3deng_dx8/SceneLoader/SceneLoader.h"
#include "3deng_dx8/objects/Object.h"
#include "3deng_dx8/objects/Scene.h"
#include "tools/inspect3ds/RecordContext.h"

namespace {

std::string g_path;
RecordContext* g_context = nullptr;
Scene* g_scene = nullptr;

void AddMesh(const char* name, std::uint32_t vertexCount) {
    std::vector<Vertex> vertices(vertexCount);
    for (std::uint32_t i = 0; i < vertexCount; ++i) vertices[i].position = Vector3(float(i), float(i & 1), 0.0f);
    std::vector<Triangle> triangles;
    for (std::uint32_t i = 0; i + 2 < vertexCount; i += 3) {
        Triangle t;
        t.indices[0] = static_cast<std::uint16_t>(i);
        t.indices[1] = static_cast<std::uint16_t>(i + 1);
        t.indices[2] = static_cast<std::uint16_t>(i + 2);
        triangles.push_back(t);
    }
    auto* object = new Object(g_context->Get(), 1);
    object->name = name;
    object->GetMesh()->SetData(vertices.data(), triangles.data(), vertexCount,
                               static_cast<std::uint32_t>(triangles.size()));
    g_scene->AddObject(object);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SetFatalErrorHandler(ThrowingFatalErrorHandler);
    const char* tmp = std::getenv("TMPDIR");
    g_path = std::string(tmp && *tmp ? tmp : "/tmp") + "/lumare-fuzz-" + std::to_string(::getpid()) + ".normals";
    g_context = new RecordContext(false);
    g_scene = new Scene(g_context->Get());
    AddMesh("Box01", 8);
    AddMesh("Heart", 6);
    AddMesh("Box01", 3);
    AddMesh("Empty", 0);
    std::atexit([] { std::remove(g_path.c_str()); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::FILE* f = std::fopen(g_path.c_str(), "wb");
    if (!f || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0) std::abort();
    try {
        ReadNormals(g_path, *g_scene);
    } catch (const FatalErrorException&) {}
    return 0;
}

// libFuzzer target: any bytes as a scene file, through both entry points of the loader. A
// fatal data error is the loader's clean rejection of a broken file, so it throws here and is
// caught; anything else (a crash, a sanitizer report, a hang, a leak) is a finding.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "3deng_dx8/FatalError.h"
#include "3deng_dx8/SceneLoader/SceneLoader.h"
#include "3deng_dx8/objects/Object.h"
#include "3deng_dx8/objects/Scene.h"
#include "tools/inspect3ds/RecordContext.h"

namespace {

std::string g_path;
RecordContext* g_context = nullptr;

bool WriteInput(const std::uint8_t* data, std::size_t size) {
    std::FILE* f = std::fopen(g_path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SetFatalErrorHandler(ThrowingFatalErrorHandler);
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/lumare-fuzz-" + std::to_string(::getpid());
    g_path = folder + ".3ds";
    // Map names resolve below a folder that does not exist: textures are not the loader's concern.
    g_context = new RecordContext(false);
    SetLoaderContext(g_context->Get());
    SetDataFolder(folder + "-maps/");
    std::atexit([] { std::remove(g_path.c_str()); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (!WriteInput(data, size)) std::abort();
    try {
        std::unique_ptr<Scene> scene;
        LoadScene(g_path, scene);
    } catch (const FatalErrorException&) {}
    try {
        std::unique_ptr<Object> object;
        LoadObject(g_path, "Box01", object);
    } catch (const FatalErrorException&) {}
    return 0;
}

// libFuzzer target: any bytes as the configuration file. The only refusal the reader has is the
// start-up exception for a file it cannot read; anything else (a crash, a sanitizer report, a
// hang, a leak) is a finding.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "3deng_dx8/3dengine/EngineException.h"
#include "3deng_dx8/3dengine/EngineSettings.h"

namespace {
std::string g_path;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* tmp = std::getenv("TMPDIR");
    g_path = std::string(tmp && *tmp ? tmp : "/tmp") + "/lumare-fuzz-" + std::to_string(::getpid()) + ".conf";
    std::atexit([] { std::remove(g_path.c_str()); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::FILE* f = std::fopen(g_path.c_str(), "wb");
    if (!f || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0) std::abort();
    try {
        const EngineSettings settings = ReadConfiguration(g_path);
        // Every field is read back, so a value left uninitialised would show.
        volatile std::int64_t sink = settings.width + settings.height + settings.bpp + settings.refresh +
                                     settings.zbufferdepth + settings.device + settings.flipchain +
                                     settings.dontcareabout + settings.alpha + settings.tnl + settings.fullscreen +
                                     settings.antialiasing + settings.antialiasingBest + settings.vsync;
        (void)sink;
    } catch (const EngineInitException&) {
    }
    return 0;
}

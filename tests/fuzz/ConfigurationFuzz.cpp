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
        ConfigurationNotes notes;
        const EngineSettings settings = ReadConfiguration(g_path, &notes);
        // The notes read the same lines by rules of their own; they must never change the
        // settings, and their text is built whole.
        if (!(settings == ReadConfiguration(g_path))) std::abort();
        volatile std::size_t said = DescribeConfigurationNotes("k3dinit.conf", notes).size();
        (void)said;
        // Every field is read back, so a value left uninitialised would show. The fields are
        // 32-bit and take any number the file gives, so they are summed in 64 bits.
        std::int64_t sum = 0;
        for (const std::int64_t field :
             {std::int64_t{settings.width}, std::int64_t{settings.height}, std::int64_t{settings.bpp},
              std::int64_t{settings.refresh}, std::int64_t{settings.zbufferdepth}, std::int64_t{settings.device},
              std::int64_t{settings.flipchain}, std::int64_t{settings.dontcareabout}, std::int64_t{settings.alpha},
              std::int64_t{settings.tnl}, std::int64_t{settings.fullscreen}, std::int64_t{settings.antialiasing},
              std::int64_t{settings.antialiasingBest}, std::int64_t{settings.vsync}}) {
            sum += field;
        }
        volatile std::int64_t sink = sum;
        (void)sink;
    } catch (const EngineInitException&) {}
    return 0;
}

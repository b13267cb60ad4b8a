// libFuzzer target: any bytes as the music module, through the sound layer's loader (its size
// limit and its check of extended modules cut short), then a short stretch of playback of what
// loaded. A refusal is a result with a reason; anything else is a finding.
#include <libopenmpt/libopenmpt.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/fmod/ModuleFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    lumare::sound::LoadedModule loaded = lumare::sound::LoadModule(data, size);
    if (!loaded.module) {
        if (loaded.error.empty()) std::abort();  // a refusal always says why
        return 0;
    }
    // About a tenth of a second at a low rate: enough to run the patterns' first rows.
    std::vector<float> frames(2 * 1024);
    for (int i = 0; i < 4; ++i)
        if (openmpt_module_read_interleaved_float_stereo(loaded.module.get(), 11025, 1024, frames.data()) == 0) break;
    return 0;
}

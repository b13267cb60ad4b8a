/*
 * Renders a whole module into memory as stereo floats scaled by a gain. Both entry points load
 * first, from memory or from a file, and pass the result to Render, which owns the module until it
 * returns.
 */
#include "platform/fmod/OfflineRender.h"

#include <libopenmpt/libopenmpt.h>

#include "platform/fmod/ModuleFile.h"

namespace lumare::sound {

namespace {

RenderedModule Render(LoadedModule loaded, int sampleRate, float gain) {
    RenderedModule out;
    // Moved before the failure check, so the messages survive a failed load.
    out.log = std::move(loaded.log);
    if (!loaded.module) {
        out.error = std::move(loaded.error);
        return out;
    }
    openmpt_module* module = loaded.module.get();
    out.ok = true;
    out.sampleRate = sampleRate;
    out.durationSeconds = openmpt_module_get_duration_seconds(module);
    constexpr std::size_t kBlock = 4096;
    std::vector<float> block(kBlock * 2);
    for (;;) {
        const std::size_t frames =
            openmpt_module_read_interleaved_float_stereo(module, sampleRate, kBlock, block.data());
        // Zero frames marks the end; a shorter last block, say 1000 frames, still adds its 2000
        // samples.
        if (frames == 0) break;
        for (std::size_t i = 0; i < frames * 2; ++i) out.interleaved.push_back(block[i] * gain);
    }
    return out;
}

}  // namespace

RenderedModule RenderModule(const void* data, std::size_t size, int sampleRate, float gain) {
    return Render(LoadModule(data, size), sampleRate, gain);
}

RenderedModule RenderModuleFile(const std::string& path, int sampleRate, float gain) {
    return Render(LoadModuleFile(path), sampleRate, gain);
}

}  // namespace lumare::sound

#include "platform/fmod/SoundSettings.h"

#include <cstdio>

namespace {
constexpr signed char kTrue = 1;
constexpr signed char kFalse = 0;
}  // namespace

signed char FSOUND_SetHWND(void*) { return lumare::sound::Settings().initialised ? kFalse : kTrue; }

signed char FSOUND_SetOutput(int outputType) {
    lumare::sound::SoundSettings& settings = lumare::sound::Settings();
    if (settings.initialised) return kFalse;
    if (outputType != FSOUND_OUTPUT_NOSOUND && outputType != FSOUND_OUTPUT_WINMM &&
        outputType != FSOUND_OUTPUT_DSOUND) {
        std::fprintf(stderr, "sound: unknown output type %d; keeping the default device\n", outputType);
        return kFalse;
    }
    settings.output = outputType;
    return kTrue;
}

// The browser build only remembers it for the report: Web Audio's own buffering is the
// browser's, and the lead the page keeps is what guards against gaps there.
signed char FSOUND_SetBufferSize(int lengthMs) {
    lumare::sound::SoundSettings& settings = lumare::sound::Settings();
    if (settings.initialised) return kFalse;
    if (lengthMs < 1 || lengthMs > 1000) {
        std::fprintf(stderr, "sound: buffer of %d ms is out of range (1 to 1000); keeping %d ms\n", lengthMs,
                     settings.bufferMs);
        return kFalse;
    }
    settings.bufferMs = lengthMs;
    return kTrue;
}

namespace lumare::sound {

bool MixRateAccepted(int mixRate) {
    if (mixRate >= 8000 && mixRate <= 192000) return true;
    std::fprintf(stderr, "sound: mixing rate of %d Hz is out of range (8000 to 192000); the show runs silently\n",
                 mixRate);
    return false;
}

}  // namespace lumare::sound

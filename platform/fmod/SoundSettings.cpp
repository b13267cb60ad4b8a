#include "platform/fmod/SoundSettings.h"

#include <cstdio>

namespace lumare::sound {

namespace {
constexpr signed char kTrue = 1;
constexpr signed char kFalse = 0;
}  // namespace

signed char SetHwnd(const SoundSettings& settings) { return settings.initialised ? kFalse : kTrue; }

signed char SetOutput(SoundSettings& settings, int outputType) {
    if (settings.initialised) return kFalse;
    if (outputType != FSOUND_OUTPUT_NOSOUND && outputType != FSOUND_OUTPUT_WINMM &&
        outputType != FSOUND_OUTPUT_DSOUND) {
        std::fprintf(stderr, "sound: unknown output type %d; keeping the default device\n", outputType);
        return kFalse;
    }
    settings.output = outputType;
    return kTrue;
}

signed char SetBufferSize(SoundSettings& settings, int lengthMs) {
    if (settings.initialised) return kFalse;
    if (lengthMs < 1 || lengthMs > 1000) {
        std::fprintf(stderr, "sound: buffer of %d ms is out of range (1 to 1000); keeping %d ms\n", lengthMs,
                     settings.bufferMs);
        return kFalse;
    }
    settings.bufferMs = lengthMs;
    return kTrue;
}

bool MixRateAccepted(int mixRate) {
    if (mixRate >= 8000 && mixRate <= 192000) return true;
    std::fprintf(stderr, "sound: mixing rate of %d Hz is out of range (8000 to 192000); the show runs silently\n",
                 mixRate);
    return false;
}

}  // namespace lumare::sound

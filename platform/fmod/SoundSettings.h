// The set-up calls' checks, shared by the native and the browser sound layers: both take the
// same settings before FSOUND_Init and refuse them, with the same words, after it.
#pragma once

#include "platform/fmod/fmod.h"

namespace lumare::sound {

// What is chosen before FSOUND_Init; each sound layer's own state extends it.
struct SoundSettings {
    int output = FSOUND_OUTPUT_DSOUND;
    int bufferMs = 0;  // 0: the device's own choice
    bool initialised = false;
};

signed char SetHwnd(const SoundSettings& settings);
signed char SetOutput(SoundSettings& settings, int outputType);
signed char SetBufferSize(SoundSettings& settings, int lengthMs);
// False, with the reason on standard error, for a rate no device is asked to play at.
bool MixRateAccepted(int mixRate);

}  // namespace lumare::sound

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

// The sound layer's own settings: defined by each layer, read by FSOUND_SetHWND,
// FSOUND_SetOutput and FSOUND_SetBufferSize (SoundSettings.cpp).
SoundSettings& Settings();

// False, with the reason on standard error, for a rate no device is asked to play at.
bool MixRateAccepted(int mixRate);

}  // namespace lumare::sound

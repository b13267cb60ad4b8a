// The sound calls for a browser build without a sound layer: the show runs silently, said once
// on standard error, with every call failing as it does natively without a sound device.
#include <cstdio>

#include "platform/fmod/SoundLayer.h"
#include "platform/fmod/fmod.h"

namespace {

bool told = false;

}  // namespace

signed char FSOUND_SetHWND(void*) { return 1; }
signed char FSOUND_SetOutput(int) { return 1; }
signed char FSOUND_SetBufferSize(int lengthMs) { return lengthMs >= 1 && lengthMs <= 1000 ? 1 : 0; }

signed char FSOUND_Init(int, int, unsigned int) {
    if (!told) {
        std::fprintf(stderr, "sound: this build of the page has no sound layer; the show runs silently\n");
        told = true;
    }
    return 0;
}

void FSOUND_Close() {}

FMUSIC_MODULE* FMUSIC_LoadSong(const char*) { return nullptr; }
signed char FMUSIC_FreeSong(FMUSIC_MODULE*) { return 0; }
signed char FMUSIC_PlaySong(FMUSIC_MODULE*) { return 0; }
signed char FMUSIC_SetMasterVolume(FMUSIC_MODULE*, int) { return 0; }
unsigned int FMUSIC_GetTime(FMUSIC_MODULE*) { return 0; }
signed char FMUSIC_SetTime(FMUSIC_MODULE*, unsigned int) { return 0; }
signed char FMUSIC_SetPaused(FMUSIC_MODULE*, signed char) { return 0; }
signed char FMUSIC_GetPaused(FMUSIC_MODULE*) { return 0; }
signed char FMUSIC_IsPlaying(FMUSIC_MODULE*) { return 0; }

namespace lumare::sound {

SoundLayerReport QuerySoundLayer() { return {}; }

}  // namespace lumare::sound

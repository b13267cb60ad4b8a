// Placeholder until the libopenmpt player lands: every call answers as if no sound device
// were present, so the show runs silently.
#include "platform/fmod/fmod.h"

signed char FSOUND_SetHWND(void*) { return 1; }
signed char FSOUND_SetOutput(int) { return 1; }
signed char FSOUND_SetBufferSize(int) { return 1; }
signed char FSOUND_Init(int, int, unsigned int) { return 0; }
void FSOUND_Close() {}
FMUSIC_MODULE* FMUSIC_LoadSong(const char*) { return nullptr; }
signed char FMUSIC_FreeSong(FMUSIC_MODULE*) { return 0; }
signed char FMUSIC_PlaySong(FMUSIC_MODULE*) { return 0; }
signed char FMUSIC_SetMasterVolume(FMUSIC_MODULE*, int) { return 0; }

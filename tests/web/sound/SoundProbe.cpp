// The sound layer alone in a page, called as the show's start-up calls it: the module named by the
// page (argv[1]) is loaded and played, and every frame the page is told how far the music has been
// heard against a clock started when the play call returned, as the show clock is.
#include <emscripten/emscripten.h>

#include "platform/fmod/SoundLayer.h"
#include "platform/fmod/fmod.h"

namespace {

FMUSIC_MODULE* song = nullptr;
double started = 0.0;

void Frame() {
    const double clock = emscripten_get_now() - started;
    const unsigned int music = FMUSIC_GetTime(song);
    const int playing = FMUSIC_IsPlaying(song);
    EM_ASM({ globalThis.lumareProbe.frame($0, $1, $2); }, clock, music, playing);
}

}  // namespace

int main(int argc, char** argv) {
    FSOUND_SetHWND(nullptr);
    FSOUND_SetOutput(FSOUND_OUTPUT_DSOUND);
    FSOUND_SetBufferSize(200);
    const bool init = FSOUND_Init(44100, 32, FSOUND_INIT_GLOBALFOCUS) != 0;
    song = FMUSIC_LoadSong(argc > 1 ? argv[1] : "data/ZEP-MOON.XM");
    FMUSIC_SetMasterVolume(song, 250);
    const bool played = FMUSIC_PlaySong(song) != 0;
    started = emscripten_get_now();
    const lumare::sound::SoundLayerReport report = lumare::sound::QuerySoundLayer();
    EM_ASM({ globalThis.lumareProbe.started($0, $1, $2, $3); }, init, song != nullptr, played, report.mixRate);
    emscripten_set_main_loop(Frame, 0, false);
    return 0;
}

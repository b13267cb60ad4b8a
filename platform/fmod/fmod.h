#pragma once
// The sound calls the shell makes: output set-up, loading a music module, its volume, playing,
// freeing and closing. Modelled on the shapes the show was written against; results are
// TRUE (1) or FALSE (0) as signed chars, a song is an opaque handle (null when loading failed).
//
// Contract:
// - Every call comes from the window thread; mixing runs on the audio back end's own thread.
// - A song starts playing when FMUSIC_PlaySong returns and is silent once FMUSIC_FreeSong returns.
// - No sound device, a missing or broken module: calls fail (FALSE or null) after one line on
//   standard error naming the file or device and the reason; the show runs silently.
// - Every call accepts a null song and does nothing with it.

struct FMUSIC_MODULE;

// Output types; the show asks for the DirectSound one, which maps to the default device here.
enum {
    FSOUND_OUTPUT_NOSOUND = 0,
    FSOUND_OUTPUT_WINMM = 1,
    FSOUND_OUTPUT_DSOUND = 2,
};

// FSOUND_Init flags.
enum : unsigned int {
    FSOUND_INIT_USEDEFAULTMIDISYNTH = 0x01,
    FSOUND_INIT_GLOBALFOCUS = 0x02,
};

// Remembered only; the window handle has no meaning for the audio back end here.
signed char FSOUND_SetHWND(void* hwnd);
signed char FSOUND_SetOutput(int outputType);
// The mixing buffer length in milliseconds, honoured as closely as the back end allows.
signed char FSOUND_SetBufferSize(int lengthMs);
signed char FSOUND_Init(int mixRate, int maxSoftwareChannels, unsigned int flags);
// Closes the output and frees every song still loaded.
void FSOUND_Close();

// Null when the file is missing or not a module.
FMUSIC_MODULE* FMUSIC_LoadSong(const char* name);
signed char FMUSIC_FreeSong(FMUSIC_MODULE* song);
signed char FMUSIC_PlaySong(FMUSIC_MODULE* song);
// volume: 0 (silent) to 256 (full); values outside are clamped.
signed char FMUSIC_SetMasterVolume(FMUSIC_MODULE* song, int volume);

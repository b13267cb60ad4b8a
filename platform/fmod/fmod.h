#pragma once
// The sound calls the shell makes: output set-up, loading a music module, its volume, playing,
// freeing and closing. Modelled on the shapes the show was written against; results are
// TRUE (1) or FALSE (0) as signed chars, a song is an opaque handle (null when loading failed).
//
// Contract:
// - Every call comes from the window thread; mixing runs on the audio back end's own thread
//   (SDL's), which shares only the loaded songs with these calls, under one lock.
// - A song starts playing when FMUSIC_PlaySong returns and is silent once FMUSIC_FreeSong returns.
// - No sound device, a missing or broken module: calls fail (FALSE or null) after one line on
//   standard error naming the file or device and the reason; the show runs silently. A module
//   still loads without a device (so a broken file is reported either way); it cannot play.
// - Every call accepts a null song, or one already freed, and does nothing with it (FALSE).
// - The module loader's own messages never reach standard error.

struct FMUSIC_MODULE;

// Output types; the show asks for the DirectSound one, which maps to the default device here.
// NOSOUND opens no device: every call succeeds and nothing is heard.
enum {
    FSOUND_OUTPUT_NOSOUND = 0,
    FSOUND_OUTPUT_WINMM = 1,
    FSOUND_OUTPUT_DSOUND = 2,
};

// FSOUND_Init flags. Both are accepted and change nothing here: the audio device plays whatever
// window has the focus, and there is no MIDI.
enum : unsigned int {
    FSOUND_INIT_USEDEFAULTMIDISYNTH = 0x01,
    FSOUND_INIT_GLOBALFOCUS = 0x02,
};

// Set-up calls belong before FSOUND_Init; after it they change nothing and answer FALSE.
// Remembered only; the window handle has no meaning for the audio back end here.
signed char FSOUND_SetHWND(void* hwnd);
signed char FSOUND_SetOutput(int outputType);
// The mixing buffer length in milliseconds (1 to 1000), honoured as closely as the back end
// allows: SDL mixes in powers of two frames, so 200 ms at 44100 Hz (8820 frames) becomes 8192.
signed char FSOUND_SetBufferSize(int lengthMs);
// mixRate in Hz (8000 to 192000; the device may pick its own, and songs are rendered at the one
// it picks). maxSoftwareChannels is accepted and unused: the module player sizes its own voices.
// A second FSOUND_Init without FSOUND_Close answers TRUE and changes nothing.
signed char FSOUND_Init(int mixRate, int maxSoftwareChannels, unsigned int flags);
// Stops the mixing (waits for the audio thread to leave), frees every song still loaded and
// closes the output. Safe without FSOUND_Init and safe twice.
void FSOUND_Close();

// Null when the file is missing or not a module; the song owns everything it needs.
FMUSIC_MODULE* FMUSIC_LoadSong(const char* name);
signed char FMUSIC_FreeSong(FMUSIC_MODULE* song);
// Plays from the start (again, if it was playing); FALSE without an open output.
signed char FMUSIC_PlaySong(FMUSIC_MODULE* song);
// volume: 0 (silent) to 256 (full); values outside are clamped. Songs start at 256.
signed char FMUSIC_SetMasterVolume(FMUSIC_MODULE* song, int volume);
// Playback position in milliseconds from the start of the song (0 before it plays).
unsigned int FMUSIC_GetTime(FMUSIC_MODULE* song);
// Moves the song to `ms` milliseconds from its start (the position FMUSIC_GetTime then reads),
// playing or not. For tools that scrub; the show never calls it.
signed char FMUSIC_SetTime(FMUSIC_MODULE* song, unsigned int ms);
// A paused song keeps its place and sends nothing to the output until it is resumed.
signed char FMUSIC_SetPaused(FMUSIC_MODULE* song, signed char pause);
signed char FMUSIC_GetPaused(FMUSIC_MODULE* song);
// TRUE from FMUSIC_PlaySong until the song ends or is freed.
signed char FMUSIC_IsPlaying(FMUSIC_MODULE* song);

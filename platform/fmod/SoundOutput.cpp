// The sound calls over SDL2 audio and libopenmpt. The window thread loads, starts, frees and
// closes; SDL's audio thread renders every playing song into the device buffer. They share the
// song list and each song's play state under one mutex; everything else is the window thread's.
#include <SDL.h>
#include <dlfcn.h>
#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/fmod/ModuleFile.h"
#include "platform/fmod/SoundLayer.h"
#include "platform/fmod/SoundSettings.h"
#include "platform/fmod/fmod.h"

struct FMUSIC_MODULE {
    lumare::sound::ModulePtr module;
    float gain = 1.0f;     // volume / 256
    bool playing = false;  // set by FMUSIC_PlaySong, cleared when the song runs out
    bool paused = false;   // held where it is: the mixer reads nothing from it
};

namespace {

constexpr signed char kTrue = 1;
constexpr signed char kFalse = 0;

// Set-up, window thread only.
struct SoundLayer : lumare::sound::SoundSettings {
    bool ownsAudioSubsystem = false;
    SDL_AudioDeviceID device = 0;
    bool deviceRunning = false;
    int mixRate = 0;
    int requestedFrames = 0;
    int bufferFrames = 0;

    // Shared with the audio thread.
    std::mutex lock;
    std::vector<std::unique_ptr<FMUSIC_MODULE>> songs;
    std::vector<float> scratch;  // the audio thread's render buffer
};

// Never destroyed: the audio thread may still be inside a callback when the process exits
// without FSOUND_Close, and must not find the songs gone.
SoundLayer& Layer() {
    static SoundLayer* layer = new SoundLayer;
    return *layer;
}

void Mix(void*, Uint8* stream, int bytes) {
    SoundLayer& layer = Layer();
    float* out = reinterpret_cast<float*>(stream);
    const std::size_t frames = static_cast<std::size_t>(bytes) / (2 * sizeof(float));
    std::fill(out, out + frames * 2, 0.0f);
    std::lock_guard<std::mutex> hold(layer.lock);
    if (layer.scratch.size() < frames * 2) layer.scratch.resize(frames * 2);
    float* part = layer.scratch.data();
    for (const auto& song : layer.songs) {
        if (!song->playing || song->paused) continue;
        const std::size_t got =
            openmpt_module_read_interleaved_float_stereo(song->module.get(), layer.mixRate, frames, part);
        for (std::size_t i = 0; i < got * 2; ++i) out[i] += part[i] * song->gain;
        if (got < frames) song->playing = false;
    }
}

// A song handle is looked up, never trusted: a freed or foreign pointer is not dereferenced.
// Caller holds the lock.
FMUSIC_MODULE* Find(SoundLayer& layer, const FMUSIC_MODULE* song) {
    if (song == nullptr) return nullptr;
    for (const auto& held : layer.songs)
        if (held.get() == song) return held.get();
    return nullptr;
}

// SDL takes buffer lengths in powers of two (some of its drivers overrun a buffer of any other
// length), and never more than 32768 frames.
int NearestPowerOfTwo(int frames) {
    int below = 64;
    while (below * 2 <= frames && below < 32768) below *= 2;
    const int above = below * 2;
    return below < 32768 && frames * frames > below * above ? above : below;
}

// ALSA writes its own complaints to standard error (eight lines when a machine has no sound
// card); SDL's error text already says why the device failed, so ALSA's are dropped.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

void SilenceAlsaMessages() {
    const char* driver = SDL_GetCurrentAudioDriver();
    if (driver == nullptr || std::string(driver) != "alsa") return;
    void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_NOLOAD);
    if (alsa == nullptr) return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) set(QuietAlsa);
    dlclose(alsa);
}

bool OpenDevice(SoundLayer& layer, int mixRate) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "sound: no audio output (%s); the show runs silently\n", SDL_GetError());
        return false;
    }
    layer.ownsAudioSubsystem = true;
    SilenceAlsaMessages();
    SDL_AudioSpec want{};
    want.freq = mixRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    const int frames =
        layer.bufferMs > 0 ? mixRate / 1000 * layer.bufferMs + mixRate % 1000 * layer.bufferMs / 1000 : 4096;
    layer.requestedFrames = frames;
    want.samples = static_cast<Uint16>(NearestPowerOfTwo(frames));
    want.callback = Mix;
    SDL_AudioSpec have{};
    layer.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (layer.device == 0) {
        std::fprintf(stderr, "sound: cannot open the audio device (%s); the show runs silently\n", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        layer.ownsAudioSubsystem = false;
        return false;
    }
    layer.mixRate = have.freq;
    layer.bufferFrames = have.samples;
    layer.scratch.assign(static_cast<std::size_t>(have.samples) * 2, 0.0f);
    // The device stays paused until a song plays: its first buffer then starts with the song,
    // not after a buffer of silence queued at set-up.
    return true;
}

}  // namespace

lumare::sound::SoundSettings& lumare::sound::Settings() { return Layer(); }

signed char FSOUND_Init(int mixRate, int, unsigned int) {
    SoundLayer& layer = Layer();
    if (layer.initialised) return kTrue;
    if (!lumare::sound::MixRateAccepted(mixRate)) return kFalse;
    if (layer.output != FSOUND_OUTPUT_NOSOUND && !OpenDevice(layer, mixRate)) return kFalse;
    if (layer.output == FSOUND_OUTPUT_NOSOUND) layer.mixRate = mixRate;
    layer.initialised = true;
    return kTrue;
}

void FSOUND_Close() {
    SoundLayer& layer = Layer();
    // Closing waits for a running callback to end; it takes the lock itself, so it is not held here.
    if (layer.device != 0) SDL_CloseAudioDevice(layer.device);
    layer.device = 0;
    layer.deviceRunning = false;
    std::vector<std::unique_ptr<FMUSIC_MODULE>> songs;
    {
        std::lock_guard<std::mutex> hold(layer.lock);
        songs.swap(layer.songs);
    }
    songs.clear();
    if (layer.ownsAudioSubsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    layer.ownsAudioSubsystem = false;
    layer.initialised = false;
    layer.mixRate = layer.requestedFrames = layer.bufferFrames = 0;
}

FMUSIC_MODULE* FMUSIC_LoadSong(const char* name) {
    lumare::sound::ModulePtr module = lumare::sound::LoadSongModule(name);
    if (!module) return nullptr;
    auto song = std::make_unique<FMUSIC_MODULE>();
    song->module = std::move(module);
    FMUSIC_MODULE* handle = song.get();
    SoundLayer& layer = Layer();
    std::lock_guard<std::mutex> hold(layer.lock);
    layer.songs.push_back(std::move(song));
    return handle;
}

signed char FMUSIC_FreeSong(FMUSIC_MODULE* song) {
    SoundLayer& layer = Layer();
    std::unique_ptr<FMUSIC_MODULE> freed;
    {
        std::lock_guard<std::mutex> hold(layer.lock);
        auto it = std::find_if(layer.songs.begin(), layer.songs.end(),
                               [song](const auto& held) { return song != nullptr && held.get() == song; });
        if (it == layer.songs.end()) return kFalse;
        freed = std::move(*it);
        layer.songs.erase(it);
    }
    // Out of the list, so the audio thread no longer reaches it: destroyed without the lock.
    return kTrue;
}

signed char FMUSIC_PlaySong(FMUSIC_MODULE* song) {
    SoundLayer& layer = Layer();
    {
        std::lock_guard<std::mutex> hold(layer.lock);
        FMUSIC_MODULE* held = Find(layer, song);
        if (held == nullptr || !layer.initialised) return kFalse;
        openmpt_module_set_position_seconds(held->module.get(), 0.0);
        held->playing = true;
    }
    // Outside the lock: unpausing waits for SDL's device lock, which a running callback holds
    // while it waits for ours.
    if (layer.device != 0 && !layer.deviceRunning) {
        SDL_PauseAudioDevice(layer.device, 0);
        layer.deviceRunning = true;
    }
    return kTrue;
}

signed char FMUSIC_SetMasterVolume(FMUSIC_MODULE* song, int volume) {
    SoundLayer& layer = Layer();
    std::lock_guard<std::mutex> hold(layer.lock);
    FMUSIC_MODULE* held = Find(layer, song);
    if (held == nullptr) return kFalse;
    held->gain = static_cast<float>(std::clamp(volume, 0, 256)) / 256.0f;
    return kTrue;
}

unsigned int FMUSIC_GetTime(FMUSIC_MODULE* song) {
    SoundLayer& layer = Layer();
    std::lock_guard<std::mutex> hold(layer.lock);
    FMUSIC_MODULE* held = Find(layer, song);
    if (held == nullptr) return 0;
    const double seconds = openmpt_module_get_position_seconds(held->module.get());
    return seconds > 0.0 ? static_cast<unsigned int>(seconds * 1000.0) : 0u;
}

signed char FMUSIC_SetTime(FMUSIC_MODULE* song, unsigned int ms) {
    SoundLayer& layer = Layer();
    std::lock_guard<std::mutex> hold(layer.lock);
    FMUSIC_MODULE* held = Find(layer, song);
    if (held == nullptr) return kFalse;
    const double target = static_cast<double>(ms) / 1000.0;
    // The module lands on a row's start, which may lie after the time asked for: it is set a
    // little earlier until it lands at or before it, and the rest of the way is played into
    // nothing, so that what is heard next is the asked time to within a tick.
    for (double earlier : {0.0, 0.05, 0.1, 0.25, 0.5, 1.0, 2.0}) {
        openmpt_module_set_position_seconds(held->module.get(), std::max(0.0, target - earlier));
        if (openmpt_module_get_position_seconds(held->module.get()) <= target) break;
    }
    const int rate = layer.mixRate > 0 ? layer.mixRate : 44100;
    double gap = target - openmpt_module_get_position_seconds(held->module.get());
    if (gap > 0.0 && gap < 60.0) {
        if (layer.scratch.size() < 2048) layer.scratch.resize(2048);
        auto frames = static_cast<std::size_t>(gap * rate);
        while (frames > 0) {
            const std::size_t step = std::min<std::size_t>(frames, layer.scratch.size() / 2);
            if (openmpt_module_read_interleaved_float_stereo(held->module.get(), rate, step, layer.scratch.data()) == 0)
                break;
            frames -= step;
        }
    }
    return kTrue;
}

signed char FMUSIC_SetPaused(FMUSIC_MODULE* song, signed char pause) {
    SoundLayer& layer = Layer();
    std::lock_guard<std::mutex> hold(layer.lock);
    FMUSIC_MODULE* held = Find(layer, song);
    if (held == nullptr) return kFalse;
    held->paused = pause != kFalse;
    return kTrue;
}

signed char FMUSIC_GetPaused(FMUSIC_MODULE* song) {
    SoundLayer& layer = Layer();
    std::lock_guard<std::mutex> hold(layer.lock);
    FMUSIC_MODULE* held = Find(layer, song);
    return held != nullptr && held->paused ? kTrue : kFalse;
}

signed char FMUSIC_IsPlaying(FMUSIC_MODULE* song) {
    SoundLayer& layer = Layer();
    std::lock_guard<std::mutex> hold(layer.lock);
    FMUSIC_MODULE* held = Find(layer, song);
    return held != nullptr && held->playing ? kTrue : kFalse;
}

namespace lumare::sound {

SoundLayerReport QuerySoundLayer() {
    SoundLayer& layer = Layer();
    SoundLayerReport report;
    report.initialised = layer.initialised;
    report.deviceOpen = layer.device != 0;
    report.mixRate = layer.mixRate;
    report.requestedFrames = layer.requestedFrames;
    report.bufferFrames = layer.bufferFrames;
    std::lock_guard<std::mutex> hold(layer.lock);
    report.songs = static_cast<int>(layer.songs.size());
    return report;
}

}  // namespace lumare::sound

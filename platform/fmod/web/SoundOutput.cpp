// The sound calls in the browser: libopenmpt renders each playing song in WebAssembly on the page's
// own thread, and the rendered blocks are handed to Web Audio as buffers scheduled back to back on
// the audio context's clock (SoundOutput.js). Web Audio then plays them on its own thread,
// sample-exactly, whatever the page's thread is doing; the page only has to stay a second ahead,
// which a timer and every sound call see to. Everything here runs on the page's thread.
#include <emscripten/eventloop.h>
#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/fmod/ModuleFile.h"
#include "platform/fmod/SoundLayer.h"
#include "platform/fmod/SoundSettings.h"
#include "platform/fmod/fmod.h"

extern "C" {
// SoundOutput.js. Context times are seconds on the audio context's clock.
int lumare_audio_open(int sampleRate);  // the rate granted, 0 without Web Audio
void lumare_audio_close();
double lumare_audio_rendered_time();  // how far the audio graph has rendered: nothing before it can be scheduled
double lumare_audio_heard_time();     // what reaches the listener now, after the output's latency
int lumare_audio_schedule(const float* interleaved, int frames, double when);
void lumare_audio_stop(int source);
}

namespace {

constexpr signed char kTrue = 1;
constexpr signed char kFalse = 0;

// A block is about 93 ms at 44.1 kHz; the page keeps a second and a half of them scheduled, so
// that a frame of the show that keeps the page's thread busy for a second is not heard, nor a
// page in a background tab, whose timers the browser runs once a second.
constexpr int kBlockFrames = 4096;
constexpr double kLeadSeconds = 1.5;
constexpr int kFeedIntervalMs = 20;
// A song that fell behind goes on this far ahead of the graph, time enough to make its blocks.
constexpr double kCatchUpSeconds = 0.05;

// One block handed to Web Audio, with what it needs to answer where the song is while it plays
// and to take back what was not yet played when the song pauses.
struct Block {
    int source = 0;
    double start = 0.0;     // context time of its first frame
    double position = 0.0;  // song position (seconds) at its first frame
    std::vector<float> samples;
    int Frames() const { return static_cast<int>(samples.size() / 2); }
};

}  // namespace

struct FMUSIC_MODULE {
    lumare::sound::ModulePtr module;
    float gain = 1.0f;     // volume / 256, applied as blocks are rendered
    bool playing = false;  // set by FMUSIC_PlaySong, cleared once its last block has been heard
    bool paused = false;
    bool rendered = false;    // libopenmpt has nothing more to give
    double scheduledEnd = 0;  // context time the next block starts at
    double idlePosition = 0;  // song position while nothing of it is scheduled
    std::deque<Block> blocks;
    // Taken back from Web Audio at a pause: played first when the song goes on.
    std::vector<float> held;
    double heldPosition = 0;
};

namespace {

struct SoundLayer : lumare::sound::SoundSettings {
    bool open = false;  // an audio context exists
    int mixRate = 0;
    long feedTimer = 0;
    std::vector<std::unique_ptr<FMUSIC_MODULE>> songs;
    std::vector<float> scratch;
};

SoundLayer& Layer() {
    static SoundLayer* layer = new SoundLayer;
    return *layer;
}

FMUSIC_MODULE* Find(SoundLayer& layer, const FMUSIC_MODULE* song) {
    if (song == nullptr) return nullptr;
    for (const auto& held : layer.songs)
        if (held.get() == song) return held.get();
    return nullptr;
}

double BlockEnd(const Block& block, int rate) { return block.start + static_cast<double>(block.Frames()) / rate; }

// Web Audio plays a buffer that starts on a whole frame without resampling it: times are kept as
// whole frames of the context's clock.
double OnFrame(double time, int rate) {
    return static_cast<double>(static_cast<long long>(time * rate + 0.999)) / rate;
}

void Schedule(SoundLayer& layer, FMUSIC_MODULE& song, std::vector<float> samples, double position) {
    Block block;
    block.start = song.scheduledEnd;
    block.position = position;
    block.samples = std::move(samples);
    block.source = lumare_audio_schedule(block.samples.data(), block.Frames(), block.start);
    song.scheduledEnd = BlockEnd(block, layer.mixRate);
    song.blocks.push_back(std::move(block));
}

// Drops the blocks already heard; a song whose last block has been heard has ended.
void Forget(SoundLayer& layer, FMUSIC_MODULE& song, double heard) {
    while (!song.blocks.empty() && BlockEnd(song.blocks.front(), layer.mixRate) <= heard) {
        const Block& done = song.blocks.front();
        song.idlePosition = done.position + static_cast<double>(done.Frames()) / layer.mixRate;
        song.blocks.pop_front();
    }
    if (song.blocks.empty() && song.rendered && song.held.empty()) song.playing = false;
}

// Passes over `frames` frames of the song unheard: what was taken back at a pause first, then the
// module's own.
void Skip(SoundLayer& layer, FMUSIC_MODULE& song, long long frames) {
    const int rate = layer.mixRate;
    const auto held = std::min<long long>(frames, static_cast<long long>(song.held.size() / 2));
    song.held.erase(song.held.begin(), song.held.begin() + static_cast<std::ptrdiff_t>(held * 2));
    song.heldPosition += static_cast<double>(held) / rate;
    frames -= held;
    if (layer.scratch.size() < kBlockFrames * 2) layer.scratch.resize(kBlockFrames * 2);
    while (frames > 0 && !song.rendered) {
        const auto step = static_cast<std::size_t>(std::min<long long>(frames, kBlockFrames));
        const std::size_t got =
            openmpt_module_read_interleaved_float_stereo(song.module.get(), rate, step, layer.scratch.data());
        if (got < step) song.rendered = true;
        frames -= static_cast<long long>(got);
    }
}

// Brings the song kLeadSeconds ahead of the audio graph. A song that has no block ahead of the
// graph because it just started, resumed or moved starts at the graph's first free frame once its
// blocks are made, so that it starts when the call returns, not the time that rendering takes
// before that. A song that fell behind (the page was held up for longer than the lead, or its
// timers slowed in a background tab) goes on where it would be had it kept playing, as the
// music of the show does while its window has no focus: what was late is never heard, and the
// music stays with the show's clock.
void Feed(SoundLayer& layer, FMUSIC_MODULE& song) {
    if (!layer.open || !song.playing || song.paused) return;
    const int rate = layer.mixRate;
    Forget(layer, song, lumare_audio_heard_time());
    const bool fresh = song.scheduledEnd == 0.0;
    const double graph = lumare_audio_rendered_time();
    bool caughtUp = false;
    if (!fresh && song.scheduledEnd < graph) {
        const double resume = OnFrame(graph + kCatchUpSeconds, rate);
        Skip(layer, song, std::llround((resume - song.scheduledEnd) * rate));
        song.scheduledEnd = resume;
        caughtUp = true;
    }
    const double ahead = std::max(0.0, song.scheduledEnd - lumare_audio_rendered_time());
    int wanted = static_cast<int>((kLeadSeconds - ahead) * rate);
    // Only as much as is surely made before the song's next frame is due; the timer does the rest.
    if (caughtUp) wanted = std::min(wanted, 2 * kBlockFrames);
    std::vector<std::pair<std::vector<float>, double>> made;
    for (int frames = 0; frames < wanted;) {
        std::vector<float> samples;
        double position = 0.0;
        if (!song.held.empty()) {
            const auto take = static_cast<std::ptrdiff_t>(std::min<std::size_t>(song.held.size(), kBlockFrames * 2));
            samples.assign(song.held.begin(), song.held.begin() + take);
            song.held.erase(song.held.begin(), song.held.begin() + take);
            position = song.heldPosition;
            song.heldPosition += static_cast<double>(take / 2) / rate;
        } else {
            if (song.rendered) break;
            position = openmpt_module_get_position_seconds(song.module.get());
            samples.resize(kBlockFrames * 2);
            const std::size_t got =
                openmpt_module_read_interleaved_float_stereo(song.module.get(), rate, kBlockFrames, samples.data());
            if (got < static_cast<std::size_t>(kBlockFrames)) song.rendered = true;
            if (got == 0) break;
            samples.resize(got * 2);
            for (float& s : samples) s *= song.gain;
        }
        frames += static_cast<int>(samples.size() / 2);
        made.emplace_back(std::move(samples), position);
    }
    if (made.empty()) return;
    if (fresh) song.scheduledEnd = OnFrame(lumare_audio_rendered_time(), rate);
    for (auto& [samples, position] : made) Schedule(layer, song, std::move(samples), position);
}

void FeedAll(void*) {
    SoundLayer& layer = Layer();
    for (const auto& song : layer.songs) Feed(layer, *song);
}

// Takes back from Web Audio everything not yet played out: kept in `held` when keep is set
// (a pause), dropped otherwise (a seek, a restart, a free).
void Unschedule(SoundLayer& layer, FMUSIC_MODULE& song, bool keep) {
    if (!layer.open) return;
    const double cut = lumare_audio_rendered_time();
    std::vector<float> kept;
    double keptPosition = -1.0;
    for (Block& block : song.blocks) {
        const double end = BlockEnd(block, layer.mixRate);
        if (end <= cut) continue;
        lumare_audio_stop(block.source);
        if (!keep) continue;
        const int skip =
            block.start < cut ? std::min(block.Frames(), static_cast<int>((cut - block.start) * layer.mixRate)) : 0;
        if (keptPosition < 0.0) keptPosition = block.position + static_cast<double>(skip) / layer.mixRate;
        kept.insert(kept.end(), block.samples.begin() + skip * 2, block.samples.end());
    }
    song.blocks.clear();
    if (keep && keptPosition >= 0.0) {
        kept.insert(kept.end(), song.held.begin(), song.held.end());
        song.held = std::move(kept);
        song.heldPosition = keptPosition;
        song.idlePosition = keptPosition;
    } else if (!keep) {
        song.held.clear();
    }
}

// Where a song is as the listener hears it.
double HeardPosition(SoundLayer& layer, FMUSIC_MODULE& song) {
    if (!layer.open || song.blocks.empty()) return song.held.empty() ? song.idlePosition : song.heldPosition;
    const double heard = lumare_audio_heard_time();
    const Block& first = song.blocks.front();
    if (heard <= first.start) return first.position;
    for (const Block& block : song.blocks)
        if (heard < BlockEnd(block, layer.mixRate)) return block.position + (heard - block.start);
    const Block& last = song.blocks.back();
    return last.position + static_cast<double>(last.Frames()) / layer.mixRate;
}

}  // namespace

lumare::sound::SoundSettings& lumare::sound::Settings() { return Layer(); }

signed char FSOUND_Init(int mixRate, int, unsigned int) {
    SoundLayer& layer = Layer();
    if (layer.initialised) return kTrue;
    if (!lumare::sound::MixRateAccepted(mixRate)) return kFalse;
    if (layer.output != FSOUND_OUTPUT_NOSOUND) {
        const int granted = lumare_audio_open(mixRate);
        if (granted <= 0) {
            std::fprintf(stderr, "sound: no audio output (this browser has no Web Audio); the show runs silently\n");
            return kFalse;
        }
        layer.mixRate = granted;
        layer.open = true;
        layer.feedTimer = emscripten_set_interval(FeedAll, kFeedIntervalMs, nullptr);
    } else {
        layer.mixRate = mixRate;
    }
    layer.initialised = true;
    return kTrue;
}

void FSOUND_Close() {
    SoundLayer& layer = Layer();
    if (layer.feedTimer != 0) emscripten_clear_interval(layer.feedTimer);
    layer.feedTimer = 0;
    for (const auto& song : layer.songs) Unschedule(layer, *song, false);
    layer.songs.clear();
    if (layer.open) lumare_audio_close();
    layer.open = false;
    layer.initialised = false;
    layer.mixRate = 0;
}

FMUSIC_MODULE* FMUSIC_LoadSong(const char* name) {
    lumare::sound::ModulePtr module = lumare::sound::LoadSongModule(name);
    if (!module) return nullptr;
    auto song = std::make_unique<FMUSIC_MODULE>();
    song->module = std::move(module);
    FMUSIC_MODULE* handle = song.get();
    Layer().songs.push_back(std::move(song));
    return handle;
}

signed char FMUSIC_FreeSong(FMUSIC_MODULE* song) {
    SoundLayer& layer = Layer();
    auto it = std::find_if(layer.songs.begin(), layer.songs.end(),
                           [song](const auto& held) { return song != nullptr && held.get() == song; });
    if (it == layer.songs.end()) return kFalse;
    Unschedule(layer, **it, false);
    layer.songs.erase(it);
    return kTrue;
}

signed char FMUSIC_PlaySong(FMUSIC_MODULE* song) {
    SoundLayer& layer = Layer();
    FMUSIC_MODULE* held = Find(layer, song);
    if (held == nullptr || !layer.initialised) return kFalse;
    Unschedule(layer, *held, false);
    openmpt_module_set_position_seconds(held->module.get(), 0.0);
    held->idlePosition = 0.0;
    held->rendered = false;
    held->playing = true;
    if (layer.open) {
        held->scheduledEnd = 0.0;
        Feed(layer, *held);
    }
    return kTrue;
}

// The gain is applied as blocks are rendered: a change is heard after the second already handed
// to Web Audio.
signed char FMUSIC_SetMasterVolume(FMUSIC_MODULE* song, int volume) {
    FMUSIC_MODULE* held = Find(Layer(), song);
    if (held == nullptr) return kFalse;
    held->gain = static_cast<float>(std::clamp(volume, 0, 256)) / 256.0f;
    return kTrue;
}

unsigned int FMUSIC_GetTime(FMUSIC_MODULE* song) {
    SoundLayer& layer = Layer();
    FMUSIC_MODULE* held = Find(layer, song);
    if (held == nullptr) return 0;
    Feed(layer, *held);
    const double seconds = HeardPosition(layer, *held);
    return seconds > 0.0 ? static_cast<unsigned int>(seconds * 1000.0) : 0u;
}

signed char FMUSIC_SetTime(FMUSIC_MODULE* song, unsigned int ms) {
    SoundLayer& layer = Layer();
    FMUSIC_MODULE* held = Find(layer, song);
    if (held == nullptr) return kFalse;
    Unschedule(layer, *held, false);
    openmpt_module* module = held->module.get();
    const double target = static_cast<double>(ms) / 1000.0;
    // As natively: set a little earlier until the module lands at or before the time asked for,
    // then play the rest of the way into nothing.
    for (double earlier : {0.0, 0.05, 0.1, 0.25, 0.5, 1.0, 2.0}) {
        openmpt_module_set_position_seconds(module, std::max(0.0, target - earlier));
        if (openmpt_module_get_position_seconds(module) <= target) break;
    }
    const int rate = layer.mixRate > 0 ? layer.mixRate : 44100;
    double gap = target - openmpt_module_get_position_seconds(module);
    if (gap > 0.0 && gap < 60.0) {
        if (layer.scratch.size() < 2048) layer.scratch.resize(2048);
        auto frames = static_cast<std::size_t>(gap * rate);
        while (frames > 0) {
            const std::size_t step = std::min<std::size_t>(frames, layer.scratch.size() / 2);
            if (openmpt_module_read_interleaved_float_stereo(module, rate, step, layer.scratch.data()) == 0) break;
            frames -= step;
        }
    }
    held->idlePosition = target;
    held->rendered = false;
    held->scheduledEnd = 0.0;
    Feed(layer, *held);
    return kTrue;
}

signed char FMUSIC_SetPaused(FMUSIC_MODULE* song, signed char pause) {
    SoundLayer& layer = Layer();
    FMUSIC_MODULE* held = Find(layer, song);
    if (held == nullptr) return kFalse;
    const bool now = pause != kFalse;
    if (now && !held->paused) {
        Unschedule(layer, *held, true);
    } else if (!now && held->paused) {
        held->scheduledEnd = 0.0;
    }
    held->paused = now;
    Feed(layer, *held);
    return kTrue;
}

signed char FMUSIC_GetPaused(FMUSIC_MODULE* song) {
    FMUSIC_MODULE* held = Find(Layer(), song);
    return held != nullptr && held->paused ? kTrue : kFalse;
}

signed char FMUSIC_IsPlaying(FMUSIC_MODULE* song) {
    SoundLayer& layer = Layer();
    FMUSIC_MODULE* held = Find(layer, song);
    if (held == nullptr) return kFalse;
    Feed(layer, *held);
    return held->playing ? kTrue : kFalse;
}

namespace lumare::sound {

SoundLayerReport QuerySoundLayer() {
    SoundLayer& layer = Layer();
    SoundLayerReport report;
    report.initialised = layer.initialised;
    report.deviceOpen = layer.open;
    report.mixRate = layer.mixRate;
    report.requestedFrames = layer.bufferMs > 0 && layer.mixRate > 0 ? layer.mixRate * layer.bufferMs / 1000 : 0;
    report.bufferFrames = layer.open ? kBlockFrames : 0;
    report.songs = static_cast<int>(layer.songs.size());
    return report;
}

}  // namespace lumare::sound

#include "parts/clouds/NoiseFrames.h"

#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <system_error>
#include <thread>

#include "3deng_dx8/math/Random.h"
#include "3deng_dx8/texgen_wrap/TexturesFromFrames.h"
#include "parts/clouds/NoiseFill.h"
#include "parts/clouds/NoiseTables.h"
#include "parts/clouds/NoiseVolume.h"

namespace {
constexpr std::uint32_t kCloudSize = 128;
constexpr std::uint16_t kCloudFrames = 200;

// The volumes from tables already drawn.
bool FillNoiseFrameStack(FrameStack& frames, const NoiseTables& tables, std::string& error) {
    NoiseVolume clouds;
    if (!clouds.Init(kCloudSize, kCloudSize, kCloudFrames) || !FillValueNoise(clouds, 2.0f, 3.0f, 2.0f, 0.85f, 1.0f)) {
        error = "not enough memory for the cloud volume";
        return false;
    }
    clouds.ClampRange(1.0f, 0.5f);
    clouds.NormalizeRange();
    {
        NoiseVolume turbulence;
        if (!turbulence.Init(kCloudSize, kCloudSize, kCloudFrames) ||
            !FillGradientNoise(turbulence, tables, 2.0f, 8.0f, 2.0f, 0.7f, 1.0f) ||
            !clouds.Warp(turbulence, 0.1f, 0.1f, 0.1f)) {
            error = "not enough memory for the cloud turbulence volume";
            return false;
        }
    }
    if (!frames.FromVolume(clouds, 0xFFFFFFFFu, 0xFF000000u)) {
        error = "not enough memory for the cloud frames";
        return false;
    }
    return true;
}

// Work started by PrepareNoiseFrames: the Rand states before and after its tables, and the
// thread making the frames. Joined at the latest when the program ends.
struct PreparedFrames {
    std::uint32_t randBefore = 0, randAfter = 0;
    std::unique_ptr<NoiseTables> tables;
    FrameStack frames;
    std::string error;
    bool made = false;
    std::thread worker;

    ~PreparedFrames() {
        if (worker.joinable()) worker.join();
    }
};

std::optional<PreparedFrames> prepared;

// A start-up that stops with a fatal error ends the program with exit() while the frames may
// still be in the making: the work is waited for before the exit handlers and the static
// destructors of anything it uses run (handlers registered later run first).
void AwaitPreparedFrames() {
    if (prepared && prepared->worker.joinable()) prepared->worker.join();
}

}  // namespace

NoiseFrameSet NoiseFrames;

bool BuildNoiseFrameStack(FrameStack& frames, std::string& error) {
    std::unique_ptr<NoiseTables> tables(new (std::nothrow) NoiseTables);
    if (!tables) {
        error = "not enough memory for the cloud noise tables";
        return false;
    }
    return FillNoiseFrameStack(frames, *tables, error);
}

void PrepareNoiseFrames() {
    static const bool awaited = std::atexit(AwaitPreparedFrames) == 0;
    (void)awaited;
    prepared.reset();
    PreparedFrames& work = prepared.emplace();
    work.randBefore = RandState();
    work.tables.reset(new (std::nothrow) NoiseTables);
    work.randAfter = RandState();
    SetRandState(work.randBefore);
    if (!work.tables) {
        prepared.reset();
        return;
    }
    try {
        work.worker = std::thread([&work] { work.made = FillNoiseFrameStack(work.frames, *work.tables, work.error); });
    } catch (const std::system_error&) {
        prepared.reset();  // no thread to be had: BuildNoiseFrames does it all in place
    }
}

std::uint32_t BuildNoiseFrames(GraphicsContext* context, std::string& error) {
    std::uint32_t count = 0;
    IDirect3DTexture8** textures = nullptr;
    {
        FrameStack frames;
        if (prepared) {
            prepared->worker.join();
            if (RandState() == prepared->randBefore) {
                SetRandState(prepared->randAfter);
                if (!prepared->made) {
                    error = prepared->error;
                    prepared.reset();
                    return 0;
                }
                frames = std::move(prepared->frames);
            }
            prepared.reset();
        }
        if (!frames.pixels && !BuildNoiseFrameStack(frames, error)) return 0;
        count = TexturesFromFrames(frames, context, textures);
    }
    if (count == 0 || textures == nullptr) {
        error = "the cloud textures could not be created";
        return 0;
    }
    NoiseFrames.textures = textures;
    NoiseFrames.count = count;
    return count;
}

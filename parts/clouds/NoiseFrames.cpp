/*
 * Builds the cloud animation: one noise volume is warped by another, then converted to pixel
 * frames and to textures. BuildNoiseFrameStack needs no graphics context; BuildNoiseFrames adds
 * the textures and publishes them in the global NoiseFrames only after both steps succeed.
 * Building the tables advances Rand, so moving it changes what other users of Rand draw.
 */
#include "parts/clouds/NoiseFrames.h"

#include <memory>
#include <new>

#include "3deng_dx8/texgen_wrap/TexturesFromFrames.h"
#include "parts/clouds/NoiseFill.h"
#include "parts/clouds/NoiseTables.h"
#include "parts/clouds/NoiseVolume.h"

namespace {
constexpr std::uint32_t kCloudSize = 128;
constexpr std::uint16_t kCloudFrames = 200;
}  // namespace

NoiseFrameSet NoiseFrames;

bool BuildNoiseFrameStack(FrameStack& frames, std::string& error) {
    std::unique_ptr<NoiseTables> tables(new (std::nothrow) NoiseTables);
    if (!tables) {
        error = "not enough memory for the cloud noise tables";
        return false;
    }
    NoiseVolume clouds;
    // Two octaves, of 4 and 8 cells: log2(8 / 4) / log2(2) + 1 = 2.
    if (!clouds.Init(kCloudSize, kCloudSize, kCloudFrames) || !FillValueNoise(clouds, 2.0f, 3.0f, 2.0f, 0.85f, 1.0f)) {
        error = "not enough memory for the cloud volume";
        return false;
    }
    clouds.ClampRange(1.0f, 0.5f);
    clouds.NormalizeRange();
    {
        // Scoped so that this volume is gone before the frames are allocated.
        NoiseVolume turbulence;
        if (!turbulence.Init(kCloudSize, kCloudSize, kCloudFrames) ||
            !FillGradientNoise(turbulence, *tables, 2.0f, 8.0f, 2.0f, 0.7f, 1.0f) ||
            !clouds.Warp(turbulence, 0.1f, 0.1f, 0.1f)) {
            error = "not enough memory for the cloud turbulence volume";
            return false;
        }
    }
    // Both colours have alpha 0xFF, so only the grey varies: 0.5 gives 127.5, truncated to
    // 0xFF7F7F7F.
    if (!frames.FromVolume(clouds, 0xFFFFFFFFu, 0xFF000000u)) {
        error = "not enough memory for the cloud frames";
        return false;
    }
    return true;
}

std::uint32_t BuildNoiseFrames(GraphicsContext* context, std::string& error) {
    std::uint32_t count = 0;
    IDirect3DTexture8** textures = nullptr;
    {
        FrameStack frames;
        if (!BuildNoiseFrameStack(frames, error)) return 0;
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

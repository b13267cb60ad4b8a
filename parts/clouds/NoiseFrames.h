#pragma once
// The animated cloud frames both effects draw: 200 textures of 128 x 128, white with the cloud
// value as alpha, looping every 200 frames (the effects show frame trunc(seconds * 30) mod 200).
#include <cstdint>
#include <string>

#include "parts/clouds/FrameStack.h"
#include "platform/d3d8/d3d8.h"

class GraphicsContext;

// The program's cloud textures, in frame order. Set once by BuildNoiseFrames and kept (never
// released) until the process ends; the count is 0 until then.
struct NoiseFrameSet {
    IDirect3DTexture8** textures = nullptr;
    std::uint32_t count = 0;
};
extern NoiseFrameSet NoiseFrames;

// The cloud pattern as grey frames (value v as the colour trunc(255 v) in every channel, opaque):
// the noise tables are drawn from Rand (its first 32768 draws in the show), then a thresholded
// value noise is warped by a gradient-noise turbulence. False, with a message in `error`, when
// the memory for the volumes cannot be had.
bool BuildNoiseFrameStack(FrameStack& frames, std::string& error);

// Starts BuildNoiseFrameStack's work on a thread of its own, for the next BuildNoiseFrames to
// take up, so that start-up's other phases run meanwhile. The noise tables are drawn here and
// Rand put back as it was: the draws count as taken only when BuildNoiseFrames uses the frames,
// and only if Rand is still where it was here (if anything drew from it in between, the work is
// thrown away and done again in place). Without a thread to be had it does nothing.
void PrepareNoiseFrames();

// BuildNoiseFrameStack (or what PrepareNoiseFrames made of it), then one texture per frame, published as NoiseFrames.
// Returns the frame count (200); 0, with a message in `error` and NoiseFrames left as it was, when the memory or the
// textures cannot be had: the show cannot run without its clouds.
std::uint32_t BuildNoiseFrames(GraphicsContext* context, std::string& error);

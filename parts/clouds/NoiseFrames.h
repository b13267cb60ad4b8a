#pragma once
// The animated cloud frames both effects draw: 200 frames of 128 x 128, looping every 200 frames.
#include <cstdint>
#include <string>

#include "parts/clouds/FrameStack.h"

// The cloud pattern as grey frames (value v as the colour trunc(255 v) in every channel, opaque):
// the noise tables are drawn from Rand (its first 32768 draws in the show), then a thresholded
// value noise is warped by a gradient-noise turbulence. False, with a message in `error`, when
// the memory for the volumes cannot be had.
bool BuildNoiseFrameStack(FrameStack& frames, std::string& error);

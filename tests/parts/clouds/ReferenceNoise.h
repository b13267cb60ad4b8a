#pragma once
// The noise fills written voxel by voxel, straight from their definition, with no reuse, no
// SIMD and no threads: what the show's fast fills must reproduce bit for bit.
#include "parts/clouds/FrameStack.h"
#include "parts/clouds/NoiseTables.h"
#include "parts/clouds/NoiseVolume.h"

void ReferenceFillValueNoise(NoiseVolume& volume, float a, float b, float c, float d, float e);
void ReferenceFillGradientNoise(NoiseVolume& volume, const NoiseTables& tables, float a, float b, float c, float d,
                                float e);
// The whole cloud pipeline on the reference fills; draws the tables from Rand as it stands.
void ReferenceCloudFrames(FrameStack& frames);

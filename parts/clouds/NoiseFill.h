#pragma once
// Fractal sums of periodic 3D noise over a volume (x, y and time), the sources of the clouds.
//
// Parameters: the first octave has the frequency f = 2^a lattice cells across the volume, each
// further octave multiplies it by c, up to 2^b; octave i is weighted c^(-i * d); the time
// lattice has f * e cells. Every lattice is periodic, so the result tiles in x and y and loops
// in time. Expected: c > 1, a <= b, and for the gradient fill at most 4096 cells on an axis.
//
// Both fills compute the same values, bit for bit, as the plain voxel-by-voxel definition: the
// slices are spread over threads and the samples over SIMD lanes, but every value goes through
// the same single-precision operations in the same order.
#include "parts/clouds/NoiseTables.h"
#include "parts/clouds/NoiseVolume.h"

// Tricubic interpolation of hashed lattice values. False when the working memory cannot be
// had (the volume's values are then undefined).
bool FillValueNoise(NoiseVolume& volume, float a, float b, float c, float d, float e);

// Gradient noise with a quintic fade; each octave is normalised and folded before it is added.
// False when the working memory cannot be had.
bool FillGradientNoise(NoiseVolume& volume, const NoiseTables& tables, float a, float b, float c, float d, float e);

// Threads the fills use; 0 (the default) means one per processor the process may use. Results never depend on it.
void SetNoiseThreadCount(unsigned count);
unsigned NoiseThreadCount();

#pragma once
// The clouds' kernels for processors with wider vectors than the baseline (AVX2 on x86-64),
// chosen at run time. Internal to the clouds; builds for other processors leave the file that
// defines these out and use the plain kernels. Results never depend on the choice.
#include "parts/clouds/GradientRows.h"

// The gradient fill's row kernel for this processor, or null where it has no wider vectors
// (or they are switched off).
cloudrows::GradientRowFn WideGradientRow();

// Allows (the default) or forbids the wider kernels; returns whether they are in use now,
// which also needs the processor to have them.
bool SetNoiseWideVectors(bool allowed);

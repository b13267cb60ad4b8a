/*
 * Fills the gradient-noise tables from the shared Rand sequence, so their contents depend on the
 * draws made before.
 */
#include "parts/clouds/NoiseTables.h"

#include <cmath>

#include "3deng_dx8/math/Random.h"

NoiseTables::NoiseTables() {
    for (int i = 0; i < kGradientCount; ++i) {
        perm[i] = static_cast<std::uint16_t>(Rand() & 0x1FFF);
        // Separate statements fix which draw becomes x, y and z.
        const float gx = static_cast<float>(Rand() - 16383) * 3.0518509e-05f;
        const float gy = static_cast<float>(Rand() - 16383) * 3.0518509e-05f;
        const float gz = static_cast<float>(Rand() - 16383) * 3.0518509e-05f;
        const float length = std::sqrt(gx * gx + gy * gy + gz * gz);
        gradients[i] = NoiseGradient{gx / length, gy / length, gz / length, 0.0f};
    }
    for (int j = 0; j < 4096; ++j) perm[kGradientCount + j] = perm[j];
}

#pragma once
// The numbers the generated programs read, as one std140 uniform block shared by every
// program (binding point 0), so switching programs never re-uploads anything.
//
// Matrices are stored exactly as the device receives them (row vectors, _11 first). Read as
// column-major by GL this is the transpose, so the shaders compute `M * v` and get the
// device's `v * M` with no transposition anywhere.
#include <cstdint>

namespace d3d8gl {

struct LightBlock {
    float diffuse[4];
    float specular[4];
    float ambient[4];
    float position[4];     // camera space
    float direction[4];    // camera space, unit length
    float attenuation[4];  // a0, a1, a2, range
    float spot[4];         // cos(theta / 2), cos(phi / 2), falloff, 0
};

struct FixedFunctionBlock {
    float worldViewProjection[16];
    float worldView[16];
    float normalMatrix[16];  // upper 3x3 of worldView's inverse, transposed, in a 4x4
    float textureMatrix[8][16];
    float materialDiffuse[4];
    float materialAmbient[4];
    float materialSpecular[4];
    float materialEmissive[4];
    float ambient[4];        // AMBIENT render state
    float textureFactor[4];  // TEXTUREFACTOR render state
    float params[4];         // material power, alpha reference / 255, specular on, local viewer
    float pointSize[4];      // POINTSIZE, POINTSIZE_MIN, effective maximum, viewport height
    float pointScale[4];     // POINTSCALE_A, _B, _C
    float viewport[4];       // 1 / width, 1 / height, X, Y
    LightBlock lights[8];
    // Per stage: where its coordinates come from (set 0..7, 8 camera-space normal, 9 position,
    // 10 reflection) and its transform count (0 or 2..4), for vertex stages of their own.
    float stageCoords[8][4];
};

static_assert(sizeof(LightBlock) == 112);
static_assert(sizeof(FixedFunctionBlock) == 64 * 11 + 16 * 10 + 112 * 8 + 16 * 8);

}  // namespace d3d8gl

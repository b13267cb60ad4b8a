#pragma once
// GLSL 3.30 programs that reproduce the device's fixed-function pipeline for one state key:
// transform, per-vertex lighting, texture-coordinate generation and transforms, point sizes,
// and the texture-stage cascade. Conventions of the generated code:
// - the uniform block FixedFunctionBlock.h describes is named "FixedFunction";
// - vertex attributes sit at the locations below;
// - stage s samples the sampler uniform "uTexture<s>", bound to texture unit s.
#include "platform/d3d8/gl/FixedFunctionKey.h"

#include <string>

namespace d3d8gl {

enum AttributeLocation : unsigned {
    kAttribPosition = 0,
    kAttribNormal = 1,
    kAttribDiffuse = 2,
    kAttribSpecular = 3,
    kAttribPointSize = 4,
    kAttribTexCoord0 = 5,  // sets 0..7 at 5..12
};

struct GeneratedProgram {
    std::string vertex;
    std::string geometry;  // empty unless the key draws points
    std::string fragment;
};

// Points are drawn as screen-aligned squares built by a geometry shader, not as GL points: GL
// drops a point whose centre leaves the clip volume, while the device still draws the part of
// a sprite that is on screen.
// `clipControl`: the context maps clip z 0..w and puts row 0 at the top itself
// (glClipControl); otherwise the code rewrites z and flips y.
GeneratedProgram GenerateProgram(const FixedFunctionKey& key, bool clipControl);

}  // namespace d3d8gl

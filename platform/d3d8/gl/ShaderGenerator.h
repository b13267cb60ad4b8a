#pragma once
// GLSL 3.30 core or GLSL ES 3.00 programs (by the dialect) that reproduce the device's fixed-function pipeline for one
// state key: transform, per-vertex lighting, texture-coordinate generation and transforms, point sizes, and the
// texture-stage cascade. Conventions of the generated code:
// - the uniform block FixedFunctionBlock.h describes is named "FixedFunction";
// - vertex attributes sit at the locations below;
// - stage s samples the sampler uniform "uTexture<s>", bound to texture unit s;
// - where samplers have no LOD bias, the block "Stages" (binding kStageBlockBinding) holds
//   stage s's bias in lodBias[s].x, given to texture() itself.
#include "platform/d3d8/gl/FixedFunctionKey.h"
#include "platform/d3d8/gl/GlDialect.h"

#include <cstddef>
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

inline constexpr unsigned kStageBlockBinding = 1;
inline constexpr std::size_t kStageBlockBytes = kMaxStages * 16;  // vec4 lodBias[8], std140

struct GeneratedProgram {
    std::string vertex;
    std::string geometry;  // empty unless the key draws points
    std::string fragment;
};

// Points are drawn as screen-aligned squares, not as GL points: GL drops a point whose centre
// leaves the clip volume, while the device still draws the part of a sprite that is on screen
// (and GL points have a size limit of their own). A geometry shader builds the squares where
// there is one; otherwise each point is one instance of a four-vertex strip (the point's
// attributes advance per instance) and the vertex shader moves vertex gl_VertexID to its corner.
// `clipControl`: the context maps clip z 0..w and puts row 0 at the top itself
// (glClipControl); otherwise the code rewrites z and flips y.
GeneratedProgram GenerateProgram(const FixedFunctionKey& key, const GlDialect& dialect, bool clipControl);

// Whether the key's two stages are programs of their own (desktop GL's separate shader
// objects), put together in a pipeline. Lit draws are: their vertex stage is the costly one to
// compile and many keys share it. Points keep one program, with their geometry stage, and so
// do draws without lights, whose vertex stage made for the key alone compiles in a third of the
// time of one that serves every key.
bool SeparableStages(const FixedFunctionKey& key);
// The two stages of a separable key as programs of their own, their varyings matched by
// location. Keys that differ only in the other stage give the same text for this one.
GeneratedProgram GenerateSeparateStages(const FixedFunctionKey& key, const GlDialect& dialect, bool clipControl);

}  // namespace d3d8gl

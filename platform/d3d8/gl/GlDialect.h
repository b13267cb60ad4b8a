#pragma once
// What the GL underneath offers, by the kind of context: desktop OpenGL 3.3 core, or OpenGL ES
// 3.0 taken as WebGL2 has it (no extension WebGL2 lacks). One row per difference; the device
// and the shader generator read the rows, never the kind of context, so a new context only has
// to say which kind it is (GlContext::IsEs).
namespace d3d8gl {

class GlContext;

struct GlDialect {
    bool es;  // GLSL ES 3.00 with precision statements; otherwise GLSL 3.30 core
    // Points become squares in a geometry shader; otherwise each point is an instance of a
    // four-corner strip that the vertex stage places (gl_VertexID picks the corner).
    bool geometryShaders;
    // The largest point size (caps.MaxPointSize); 0: GL's own point size range. The squares
    // built in the vertex stage have no GL limit, so a browser's range must not change the
    // picture: the size Mesa's desktop GL offers stands, and native and web pictures agree.
    float pointSizeLimit;
    // BGRA texel uploads, read-backs and vertex colours; otherwise converted on the way.
    bool bgra;
    // The 1-5-5-5 and 4-4-4-4 reversed packings; otherwise the texels are repacked.
    bool reversedPackings;
    // A 32-bit integer depth format; otherwise D32 is held as 32-bit float depth.
    bool integerDepth32;
    // X formats read alpha 1 through a texture swizzle; otherwise the storage has no alpha
    // (X8R8G8B8) or the uploaded alpha is set (the 16-bit X formats).
    bool textureSwizzle;
    // CLAMP_TO_BORDER with a border colour; otherwise edge clamping, reported.
    bool borderClamp;
    // MIRROR_CLAMP_TO_EDGE; otherwise mirrored repeat (the same within -1..1), reported.
    bool mirrorClampToEdge;
    // The sampler's LOD bias; otherwise the shader's texture() bias, which adds the same way.
    bool samplerLodBias;
    // Depth clamping of pre-transformed vertices by GL; otherwise z is clamped per vertex.
    bool depthClamp;
    // The extension that brings depth clamping where it is not core (the same GL_DEPTH_CLAMP).
    const char* depthClampExtension;
    // glDrawElementsBaseVertex; otherwise the attribute pointers start at the base vertex.
    bool baseVertexDraws;
    // glProvokingVertex (flat shading takes the first vertex); otherwise the last, reported.
    bool provokingVertex;
    // The extension that brings clip control below desktop GL 4.5 (its entry point: the core
    // glClipControl on desktop, glClipControlEXT from the context on ES). Without it the
    // shader rewrites depth and flips y, which rounds depth a little differently.
    const char* clipControlExtension;
    // GL_MULTISAMPLE (and GL_PROGRAM_POINT_SIZE) are switches; otherwise multisampled targets
    // always antialias.
    bool multisampleSwitch;
    // glDepthRange and glClearDepth take doubles; otherwise their float forms.
    bool doubleDepth;
    // The extension that brings separate shader objects below desktop GL 4.1 (stage programs
    // put together in pipelines); none: every program holds all its stages.
    const char* separateStagesExtension;
};

inline constexpr GlDialect kDesktopGl33{
    .es = false,
    .geometryShaders = true,
    .pointSizeLimit = 0.0f,
    .bgra = true,
    .reversedPackings = true,
    .integerDepth32 = true,
    .textureSwizzle = true,
    .borderClamp = true,
    .mirrorClampToEdge = true,
    .samplerLodBias = true,
    .depthClamp = true,
    .depthClampExtension = nullptr,
    .baseVertexDraws = true,
    .provokingVertex = true,
    .clipControlExtension = "GL_ARB_clip_control",
    .multisampleSwitch = true,
    .doubleDepth = true,
    .separateStagesExtension = "GL_ARB_separate_shader_objects",
};

inline constexpr GlDialect kGles30{
    .es = true,
    .geometryShaders = false,
    .pointSizeLimit = 255.0f,
    .bgra = false,
    .reversedPackings = false,
    .integerDepth32 = false,
    .textureSwizzle = false,
    .borderClamp = false,
    .mirrorClampToEdge = false,
    .samplerLodBias = false,
    .depthClamp = false,
    .depthClampExtension = "GL_EXT_depth_clamp",
    .baseVertexDraws = false,
    .provokingVertex = false,
    .clipControlExtension = "GL_EXT_clip_control",
    .multisampleSwitch = false,
    .doubleDepth = false,
    .separateStagesExtension = nullptr,
};

const GlDialect& DialectOf(const GlContext& context);

}  // namespace d3d8gl

#pragma once
// The OpenGL 3.3+ core entry points the device uses, declared from the system's core-profile
// header and resolved by the GL dispatch library at link time.
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/glcorearb.h>

#ifndef GL_TEXTURE_MAX_ANISOTROPY
#define GL_TEXTURE_MAX_ANISOTROPY 0x84FE
#endif
#ifndef GL_MAX_TEXTURE_MAX_ANISOTROPY
#define GL_MAX_TEXTURE_MAX_ANISOTROPY 0x84FF
#endif
#ifndef GL_ALIASED_POINT_SIZE_RANGE
#define GL_ALIASED_POINT_SIZE_RANGE 0x846D
#endif

namespace d3d8gl {

// Reports a pending GL error with the place that left it; returns whether there was one.
// Debug builds check after every group of GL calls; release builds check only where a result
// matters (object creation), so the checks cost nothing per draw.
bool ReportGlError(const char* where);

#ifdef NDEBUG
#define D3D8GL_CHECK(where) ((void)0)
#else
#define D3D8GL_CHECK(where) ((void)::d3d8gl::ReportGlError(where))
#endif

}  // namespace d3d8gl

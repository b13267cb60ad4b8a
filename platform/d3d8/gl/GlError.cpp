/*
 * Drains GL's queue of pending errors to stderr, labelled with the caller's text, and returns
 * whether any were found.
 */
#include "platform/d3d8/gl/GlApi.h"

#include <cstdio>

namespace d3d8gl {

bool ReportGlError(const char* where) {
    bool any = false;
    for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError()) {
        std::fprintf(stderr, "d3d8 gl: GL error 0x%04X after %s\n", error, where);
        any = true;
    }
    return any;
}

}  // namespace d3d8gl

// The desktop OpenGL calls the device makes in its desktop dialect, for the browser build's
// link. On the page the device speaks ES and does not make them; where one is made anyway it
// does the nearest ES thing, and what ES cannot do is said once.
#include <cstdio>

#include "GL/glcorearb.h"

namespace {

void Unavailable(const char* call) {
    static bool told = false;
    if (told) return;
    told = true;
    std::fprintf(stderr, "d3d8 gl: %s is not in WebGL2; the device asked for it outside its ES dialect\n", call);
}

}  // namespace

extern "C" {

void glClearDepth(double depth) { glClearDepthf(static_cast<GLfloat>(depth)); }
void glDepthRange(double nearValue, double farValue) {
    glDepthRangef(static_cast<GLfloat>(nearValue), static_cast<GLfloat>(farValue));
}
void glClipControl(GLenum, GLenum) { Unavailable("glClipControl"); }
void glProvokingVertex(GLenum mode) {
    if (mode != GL_LAST_VERTEX_CONVENTION) Unavailable("glProvokingVertex");
}
// Stage programs and their pipelines: the ES dialect links every program whole.
void glGenProgramPipelines(GLsizei n, GLuint* pipelines) {
    Unavailable("glGenProgramPipelines");
    for (GLsizei i = 0; i < n; ++i) pipelines[i] = 0;
}
void glDeleteProgramPipelines(GLsizei, const GLuint*) {}
void glBindProgramPipeline(GLuint pipeline) {
    if (pipeline != 0) Unavailable("glBindProgramPipeline");
}
void glUseProgramStages(GLuint, GLbitfield, GLuint) { Unavailable("glUseProgramStages"); }
void glDrawElementsBaseVertex(GLenum mode, GLsizei count, GLenum type, const void* indices, GLint baseVertex) {
    if (baseVertex != 0) {
        Unavailable("glDrawElementsBaseVertex");
        return;
    }
    glDrawElements(mode, count, type, indices);
}
}

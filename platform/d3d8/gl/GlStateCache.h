#pragma once
// A shadow of the GL state the device touches. Every setter compares with the shadow and
// issues the GL call only when the value changes; the counters show how much was filtered.
// The engine sends every state on every use by design; the filtering belongs here.
#include "platform/d3d8/gl/GlApi.h"
#include "platform/d3d8/gl/GlDialect.h"
#include "platform/d3d8/gl/ProgramCache.h"

#include <cstdint>

namespace d3d8gl {

struct GlStateCounters {
    std::uint64_t issued = 0;   // GL state calls made
    std::uint64_t skipped = 0;  // GL state calls found redundant and not made
};

class GlStateCache {
public:
    // Puts GL into the cache's known initial state (GL defaults plus the device's fixed choices).
    // Switches the dialect does not have (GL_MULTISAMPLE, GL_PROGRAM_POINT_SIZE, GL_DEPTH_CLAMP)
    // are left alone, and Enable ignores them.
    void Reset(const GlDialect& dialect = kDesktopGl33);

    void UseProgram(ProgramHandle program);
    void BindVertexArray(GLuint vao);
    GLuint VertexArray() const { return vao_; }
    void BindArrayBuffer(GLuint buffer);
    void BindDrawFramebuffer(GLuint fbo);
    void BindReadFramebuffer(GLuint fbo);
    void BindTexture(unsigned unit, GLuint texture);
    void BindSampler(unsigned unit, GLuint sampler);
    // For texture uploads: makes `texture` current on a scratch unit the stages never use.
    // The scratch unit is left active afterwards, so glTexImage2D and friends reach `texture`.
    void BindTextureForUpload(GLuint texture);
    // Forgets a deleted object so a new one reusing its name is bound again.
    void ForgetTexture(GLuint texture);
    void ForgetFramebuffer(GLuint fbo);
    void ForgetBuffer(GLuint buffer);

    void Enable(GLenum cap, bool on);
    void BlendFunc(GLenum src, GLenum dst);
    void BlendEquation(GLenum equation);
    void DepthFunc(GLenum func);
    void DepthMask(bool on);
    void CullFace(GLenum face);
    void StencilFunc(GLenum func, GLint ref, GLuint mask);
    void StencilOp(GLenum fail, GLenum depthFail, GLenum pass);
    void StencilMask(GLuint mask);
    void ColorMask(bool r, bool g, bool b, bool a);
    void Viewport(GLint x, GLint y, GLsizei w, GLsizei h);
    void DepthRange(float nearZ, float farZ);
    void Scissor(GLint x, GLint y, GLsizei w, GLsizei h);

    const GlStateCounters& Counters() const { return counters_; }

    static constexpr unsigned kScratchUnit = 15;

private:
    bool Changed(bool differs) {
        if (differs)
            ++counters_.issued;
        else
            ++counters_.skipped;
        return differs;
    }
    int CapIndex(GLenum cap) const;
    bool Switchable(int index) const;

    GlStateCounters counters_;
    GlDialect dialect_ = kDesktopGl33;
    ProgramHandle program_;
    GLuint vao_ = 0, arrayBuffer_ = 0, drawFbo_ = 0, readFbo_ = 0;
    unsigned activeUnit_ = 0;
    GLuint textures_[16] = {};
    GLuint samplers_[16] = {};
    bool caps_[8] = {};
    GLenum blendSrc_ = GL_ONE, blendDst_ = GL_ZERO, blendEquation_ = GL_FUNC_ADD;
    GLenum depthFunc_ = GL_LESS;
    bool depthMask_ = true;
    GLenum cullFace_ = GL_BACK;
    GLenum stencilFunc_ = GL_ALWAYS;
    GLint stencilRef_ = 0;
    GLuint stencilValueMask_ = ~0u, stencilWriteMask_ = ~0u;
    GLenum stencilFail_ = GL_KEEP, stencilDepthFail_ = GL_KEEP, stencilPass_ = GL_KEEP;
    bool colorMask_[4] = {true, true, true, true};
    GLint viewport_[4] = {-1, -1, -1, -1};
    float depthRange_[2] = {0.0f, 1.0f};
    GLint scissor_[4] = {-1, -1, -1, -1};
};

}  // namespace d3d8gl

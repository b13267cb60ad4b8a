/*
 * Keeps a shadow copy of GL's bindings and fixed-function state so that a setter reaches the
 * driver only when its value differs from the one last recorded. Reset has to run first, with the
 * context current, because it brings GL and the shadow to the same starting point; after that,
 * state changed behind the cache's back makes later comparisons wrong. Setters pass their
 * comparison through Changed, which also does the counting, and then store the new value as they
 * issue the call. The Forget methods mirror what GL does to its own bindings when an object is
 * deleted.
 */
#include "platform/d3d8/gl/GlStateCache.h"

namespace d3d8gl {
namespace {
// The position here is the index into kCapDefaults and caps_. Order matters: switches from
// kFirstDesktopOnlyCap on depend on the dialect.
constexpr GLenum kCaps[] = {GL_BLEND,        GL_DEPTH_TEST,  GL_CULL_FACE,          GL_STENCIL_TEST,
                            GL_SCISSOR_TEST, GL_MULTISAMPLE, GL_PROGRAM_POINT_SIZE, GL_DEPTH_CLAMP};
constexpr bool kCapDefaults[] = {false, false, false, false, false, true, false, false};
constexpr int kFirstDesktopOnlyCap = 5;
constexpr int kDepthClampCap = 7;
}  // namespace

// Indices 0 to 4 exist everywhere. Of the rest, 7 follows depthClamp, while 5 and 6 share
// multisampleSwitch.
bool GlStateCache::Switchable(int index) const {
    if (index < kFirstDesktopOnlyCap) return true;
    return index == kDepthClampCap ? dialect_.depthClamp : dialect_.multisampleSwitch;
}

// Assigning a fresh object also zeroes the counters and returns viewport and scissor to -1. GL
// rejects negative sizes, so the first valid Viewport or Scissor call always differs and is
// issued; neither needs setting here.
void GlStateCache::Reset(const GlDialect& dialect) {
    *this = GlStateCache{};
    dialect_ = dialect;
    for (int i = 0; i < 8; ++i) {
        caps_[i] = kCapDefaults[i];
        if (!Switchable(i)) continue;
        if (caps_[i])
            glEnable(kCaps[i]);
        else
            glDisable(kCaps[i]);
    }
    glUseProgram(0);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // GL_FRAMEBUFFER sets the draw and read bindings together, matching the two zeroed shadow
    // fields.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    for (unsigned i = 0; i < 16; ++i) {
        glActiveTexture(GL_TEXTURE0 + i);
        glBindTexture(GL_TEXTURE_2D, 0);
        glBindSampler(i, 0);
    }
    // The loop leaves unit 15 active, but the fresh shadow says 0.
    glActiveTexture(GL_TEXTURE0);
    glBlendFunc(GL_ONE, GL_ZERO);
    glBlendEquation(GL_FUNC_ADD);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glCullFace(GL_BACK);
    glStencilFunc(GL_ALWAYS, 0, ~0u);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glStencilMask(~0u);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (dialect.doubleDepth)
        glDepthRange(0.0, 1.0);
    else
        glDepthRangef(0.0f, 1.0f);
    D3D8GL_CHECK("resetting the GL state");
}

int GlStateCache::CapIndex(GLenum cap) const {
    for (int i = 0; i < 8; ++i) {
        if (kCaps[i] == cap) return i;
    }
    return -1;
}

// One comparison covers both names, so a switch counts as one issued change even if it makes two
// GL calls.
void GlStateCache::UseProgram(ProgramHandle program) {
    if (!Changed(program_ != program)) return;
    // A current program outranks the bound pipeline, so a pipeline needs none current.
    if (program_.program != program.program) glUseProgram(program.program);
    // Going from pipeline 7 to a plain program leaves 7 bound in GL while the shadow records 0, so
    // returning to 7 binds it again, which is harmless.
    if (program.pipeline != 0 && program_.pipeline != program.pipeline) glBindProgramPipeline(program.pipeline);
    program_ = program;
}
void GlStateCache::BindVertexArray(GLuint vao) {
    if (Changed(vao_ != vao)) glBindVertexArray(vao_ = vao);
}
void GlStateCache::BindArrayBuffer(GLuint buffer) {
    if (Changed(arrayBuffer_ != buffer)) glBindBuffer(GL_ARRAY_BUFFER, arrayBuffer_ = buffer);
}
void GlStateCache::BindDrawFramebuffer(GLuint fbo) {
    if (Changed(drawFbo_ != fbo)) glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFbo_ = fbo);
}
void GlStateCache::BindReadFramebuffer(GLuint fbo) {
    if (Changed(readFbo_ != fbo)) glBindFramebuffer(GL_READ_FRAMEBUFFER, readFbo_ = fbo);
}
// The unit must be below 16; it is not checked. When the texture is already bound the method
// returns before touching the active unit, so callers cannot rely on `unit` being active
// afterwards.
void GlStateCache::BindTexture(unsigned unit, GLuint texture) {
    if (!Changed(textures_[unit] != texture)) return;
    if (activeUnit_ != unit) glActiveTexture(GL_TEXTURE0 + (activeUnit_ = unit));
    glBindTexture(GL_TEXTURE_2D, textures_[unit] = texture);
}
void GlStateCache::BindTextureForUpload(GLuint texture) {
    // Activated before BindTexture, which may return early. If texture 9 were already on unit 15
    // while unit 2 was active, the upload would otherwise land in unit 2's texture.
    if (activeUnit_ != kScratchUnit) glActiveTexture(GL_TEXTURE0 + (activeUnit_ = kScratchUnit));
    BindTexture(kScratchUnit, texture);
}
void GlStateCache::BindSampler(unsigned unit, GLuint sampler) {
    if (Changed(samplers_[unit] != sampler)) glBindSampler(unit, samplers_[unit] = sampler);
}
void GlStateCache::ForgetTexture(GLuint texture) {
    for (GLuint& t : textures_) {
        if (t == texture) t = 0;  // GL unbinds a deleted texture from every unit itself
    }
}
void GlStateCache::ForgetFramebuffer(GLuint fbo) {
    if (drawFbo_ == fbo) drawFbo_ = 0;
    if (readFbo_ == fbo) readFbo_ = 0;
}
void GlStateCache::ForgetBuffer(GLuint buffer) {
    if (arrayBuffer_ == buffer) arrayBuffer_ = 0;
}
void GlStateCache::Enable(GLenum cap, bool on) {
    const int i = CapIndex(cap);
    // Switches outside the table have no shadow, so they are issued and counted unconditionally.
    if (i < 0) {
        if (on)
            glEnable(cap);
        else
            glDisable(cap);
        ++counters_.issued;
        return;
    }
    if (!Switchable(i)) return;
    if (!Changed(caps_[i] != on)) return;
    caps_[i] = on;
    if (on)
        glEnable(cap);
    else
        glDisable(cap);
}
void GlStateCache::BlendFunc(GLenum src, GLenum dst) {
    if (Changed(blendSrc_ != src || blendDst_ != dst)) glBlendFunc(blendSrc_ = src, blendDst_ = dst);
}
void GlStateCache::BlendEquation(GLenum equation) {
    if (Changed(blendEquation_ != equation)) glBlendEquation(blendEquation_ = equation);
}
void GlStateCache::DepthFunc(GLenum func) {
    if (Changed(depthFunc_ != func)) glDepthFunc(depthFunc_ = func);
}
void GlStateCache::DepthMask(bool on) {
    if (Changed(depthMask_ != on)) glDepthMask((depthMask_ = on) ? GL_TRUE : GL_FALSE);
}
void GlStateCache::CullFace(GLenum face) {
    if (Changed(cullFace_ != face)) glCullFace(cullFace_ = face);
}
void GlStateCache::StencilFunc(GLenum func, GLint ref, GLuint mask) {
    // GL takes the three values in one call, so a new reference alone resends the function and
    // mask too. The write mask is separate state, kept by StencilMask.
    if (Changed(stencilFunc_ != func || stencilRef_ != ref || stencilValueMask_ != mask)) {
        glStencilFunc(stencilFunc_ = func, stencilRef_ = ref, stencilValueMask_ = mask);
    }
}
void GlStateCache::StencilOp(GLenum fail, GLenum depthFail, GLenum pass) {
    if (Changed(stencilFail_ != fail || stencilDepthFail_ != depthFail || stencilPass_ != pass)) {
        glStencilOp(stencilFail_ = fail, stencilDepthFail_ = depthFail, stencilPass_ = pass);
    }
}
void GlStateCache::StencilMask(GLuint mask) {
    if (Changed(stencilWriteMask_ != mask)) glStencilMask(stencilWriteMask_ = mask);
}
void GlStateCache::ColorMask(bool r, bool g, bool b, bool a) {
    if (Changed(colorMask_[0] != r || colorMask_[1] != g || colorMask_[2] != b || colorMask_[3] != a)) {
        colorMask_[0] = r, colorMask_[1] = g, colorMask_[2] = b, colorMask_[3] = a;
        glColorMask(r, g, b, a);
    }
}
void GlStateCache::Viewport(GLint x, GLint y, GLsizei w, GLsizei h) {
    if (Changed(viewport_[0] != x || viewport_[1] != y || viewport_[2] != w || viewport_[3] != h)) {
        viewport_[0] = x, viewport_[1] = y, viewport_[2] = w, viewport_[3] = h;
        glViewport(x, y, w, h);
    }
}
void GlStateCache::DepthRange(float nearZ, float farZ) {
    if (Changed(depthRange_[0] != nearZ || depthRange_[1] != farZ)) {
        depthRange_[0] = nearZ, depthRange_[1] = farZ;
        if (dialect_.doubleDepth)
            glDepthRange(nearZ, farZ);
        else
            glDepthRangef(nearZ, farZ);
    }
}
void GlStateCache::Scissor(GLint x, GLint y, GLsizei w, GLsizei h) {
    if (Changed(scissor_[0] != x || scissor_[1] != y || scissor_[2] != w || scissor_[3] != h)) {
        scissor_[0] = x, scissor_[1] = y, scissor_[2] = w, scissor_[3] = h;
        glScissor(x, y, w, h);
    }
}

}  // namespace d3d8gl

// The OpenGL device's lifetime: creation of its GL objects, back buffer and depth buffer, the
// presentation rules, and what it reports about itself. Its calls live by concern in
// GlState.cpp, GlTargets.cpp, GlDraw.cpp and GlPresent.cpp.
#include "platform/d3d8/gl/GlDevice.h"

#include "platform/d3d8/d3d8format.h"
#include "platform/d3d8/d3d8front.h"
#include "platform/d3d8/gl/GlFormats.h"
#include "platform/d3d8/gl/ShaderGenerator.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace d3d8gl {
namespace {

thread_local GlDevice* currentDevice = nullptr;

}  // namespace

namespace front = d3d8front;

void ForgetCurrentContext() { currentDevice = nullptr; }

GlDevice::GlDevice(IDirect3D8* direct3d, std::unique_ptr<GlContext> context, const D3DPRESENT_PARAMETERS& presentation,
                   D3DDEVTYPE type, const D3DCAPS8& caps, SDL_Window* window)
    : FrontDevice(direct3d),
      context_(std::move(context)),
      dialect_(DialectOf(*context_)),
      type_(type),
      caps_(caps),
      window_(window) {
    ResetState(presentation, caps_);
}

GlDevice::~GlDevice() {
    Activate();
    ReleaseStateBlocks();
    // Targets set by the caller hold references; the device's own surfaces are freed below.
    ReleaseBindings();
    renderTarget_ = depthStencil_ = nullptr;
    for (auto& f : framebuffers_) glDeleteFramebuffers(1, &f.fbo);
    framebuffers_.clear();
    backBuffer_.reset();
    autoDepth_.reset();
    if (resolveFbo_) glDeleteFramebuffers(1, &resolveFbo_);
    if (resolveRenderbuffer_) glDeleteRenderbuffers(1, &resolveRenderbuffer_);
    glDeleteSamplers(kMaxStages, samplers_);
    glDeleteBuffers(1, &uniformBuffer_);
    if (stageBuffer_) glDeleteBuffers(1, &stageBuffer_);
    glDeleteBuffers(1, &streamVertices_);
    glDeleteBuffers(1, &streamIndices_);
    for (auto& layout : bufferLayouts_) glDeleteVertexArrays(1, &layout.second);
    glDeleteVertexArrays(1, &vao_);
    programs_.reset();
    context_.reset();
    if (currentDevice == this) currentDevice = nullptr;
}

void GlDevice::Activate() {
    if (currentDevice != this) {
        context_->MakeCurrent();
        currentDevice = this;
    }
}

bool GlDevice::Initialise(std::string& error) {
    currentDevice = nullptr;
    Activate();
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    GlDialect& dialect = dialect_;
    if (major * 10 + minor < (dialect.es ? 30 : 33)) {
        error = dialect.es ? "OpenGL ES 3.0 or newer is needed" : "OpenGL 3.3 or newer is needed";
        return false;
    }
    GLint extensionCount = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &extensionCount);
    // Lets OpenGL ES without extensions (a browser that lacks them) be exercised natively.
    const char* esCore = std::getenv("LUMARE_GL_ES_CORE");
    const bool extensionsIgnored = dialect.es && esCore != nullptr && esCore[0] == '1';
    bool clipControlExtension = false, separateStagesExtension = false;
    for (GLint i = 0; i < extensionCount; ++i) {
        const char* name = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
        if (extensionsIgnored) continue;
        if (std::strcmp(name, dialect.clipControlExtension) == 0) clipControlExtension = true;
        if (dialect.separateStagesExtension != nullptr && std::strcmp(name, dialect.separateStagesExtension) == 0)
            separateStagesExtension = true;
        if (dialect.depthClampExtension != nullptr && std::strcmp(name, dialect.depthClampExtension) == 0)
            dialect.depthClamp = true;
        if (std::strcmp(name, "GL_EXT_texture_filter_anisotropic") == 0 ||
            std::strcmp(name, "GL_ARB_texture_filter_anisotropic") == 0)
            limits_.anisotropic = true;
    }
    // ES takes the extension's entry point from the context; desktop has the core one.
    using ClipControlFunction = void (*)(GLenum, GLenum);
    ClipControlFunction clipControl = glClipControl;
    if (dialect.es) {
        clipControl = reinterpret_cast<ClipControlFunction>(context_->ProcAddress("glClipControlEXT"));
        limits_.clipControl = clipControlExtension && clipControl != nullptr;
    } else {
        limits_.clipControl = major * 10 + minor >= 45 || clipControlExtension;
    }
    limits_.separateStages = !dialect.es && (major * 10 + minor >= 41 || separateStagesExtension);
    // Lets the path for drivers without clip control be exercised where clip control exists.
    const char* noClipControl = std::getenv("LUMARE_GL_NO_CLIP_CONTROL");
    if (noClipControl != nullptr && noClipControl[0] == '1') limits_.clipControl = false;
    glGetIntegerv(GL_MAX_SAMPLES, &limits_.maxSamples);
    float range[2] = {1.0f, 1.0f};
    glGetFloatv(GL_ALIASED_POINT_SIZE_RANGE, range);
    limits_.maxPointSize = dialect.pointSizeLimit > 0.0f ? dialect.pointSizeLimit : range[1];
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limits_.maxTextureSize);
    limits_.maxTextureSize = std::min(limits_.maxTextureSize, kMaxTextureSize);
    if (limits_.anisotropic) glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY, &limits_.maxAnisotropy);
    glGetError();  // queries above may be unknown to older drivers; nothing depends on them failing

    gl_.Reset(dialect);
    if (limits_.clipControl) clipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    // The device's flat shading takes the first vertex's colour (ES: the draw is rebuilt).
    if (dialect.provokingVertex) glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    // Clockwise on screen is the device's front. Clip control's upper-left origin also turns
    // GL's facing around, so with it GL's clockwise is the device's; the shader's own y flip
    // (no clip control) does not, and there GL sees the device's clockwise as counter-clockwise.
    glFrontFace(limits_.clipControl ? GL_CW : GL_CCW);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Lets the path for drivers without separate shader objects be exercised where they exist.
    const char* noSeparateStages = std::getenv("LUMARE_GL_NO_SEPARATE_STAGES");
    if (noSeparateStages != nullptr && noSeparateStages[0] == '1') limits_.separateStages = false;
    programs_ = std::make_unique<ProgramCache>(dialect, limits_.clipControl, limits_.separateStages);

    glGenVertexArrays(1, &vao_);
    gl_.BindVertexArray(vao_);
    glGenBuffers(1, &uniformBuffer_);
    glBindBuffer(GL_UNIFORM_BUFFER, uniformBuffer_);
    glBufferData(GL_UNIFORM_BUFFER, sizeof(FixedFunctionBlock), nullptr, GL_DYNAMIC_DRAW);
    glBindBufferBase(GL_UNIFORM_BUFFER, 0, uniformBuffer_);
    if (!dialect.samplerLodBias) {
        glGenBuffers(1, &stageBuffer_);
        glBindBuffer(GL_UNIFORM_BUFFER, stageBuffer_);
        glBufferData(GL_UNIFORM_BUFFER, kStageBlockBytes, nullptr, GL_DYNAMIC_DRAW);
        glBindBufferBase(GL_UNIFORM_BUFFER, kStageBlockBinding, stageBuffer_);
    }
    glGenBuffers(1, &streamVertices_);
    gl_.BindArrayBuffer(streamVertices_);
    glBufferData(GL_ARRAY_BUFFER, kStreamVertexBytes, nullptr, GL_STREAM_DRAW);
    glGenBuffers(1, &streamIndices_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, streamIndices_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, kStreamIndexBytes, nullptr, GL_STREAM_DRAW);
    glGenSamplers(kMaxStages, samplers_);
    if (ReportGlError("creating the device's GL objects")) {
        error = "GL refused the device's basic objects";
        return false;
    }

    // The back buffer and the automatic depth-stencil surface (the presentation as accepted:
    // sizes, count and format resolved).
    const D3DPRESENT_PARAMETERS& pp = presentation_;
    const UINT samples = pp.MultiSampleType >= 2 ? static_cast<UINT>(pp.MultiSampleType) : 0;
    backBuffer_ = std::make_unique<GlSurface>(this, GlSurface::Kind::Color, pp.BackBufferWidth, pp.BackBufferHeight,
                                              pp.BackBufferFormat, pp.MultiSampleType, true, true);
    if (backBuffer_->renderbuffer_ == 0) {
        error = "the back buffer could not be created";
        return false;
    }
    if (pp.EnableAutoDepthStencil) {
        autoDepth_ =
            std::make_unique<GlSurface>(this, GlSurface::Kind::DepthStencil, pp.BackBufferWidth, pp.BackBufferHeight,
                                        pp.AutoDepthStencilFormat, pp.MultiSampleType, false, true);
        if (autoDepth_->renderbuffer_ == 0) {
            error = "the depth-stencil buffer could not be created";
            return false;
        }
    }
    if (samples > 0) {
        glGenRenderbuffers(1, &resolveRenderbuffer_);
        glBindRenderbuffer(GL_RENDERBUFFER, resolveRenderbuffer_);
        // ES resolves only into the multisampled buffer's own format.
        const GLenum resolved =
            dialect.es ? RenderbufferFormatOf(GlFormatOf(pp.BackBufferFormat, dialect)) : GLenum(GL_RGBA8);
        glRenderbufferStorage(GL_RENDERBUFFER, resolved, static_cast<GLsizei>(pp.BackBufferWidth),
                              static_cast<GLsizei>(pp.BackBufferHeight));
        glGenFramebuffers(1, &resolveFbo_);
        gl_.BindDrawFramebuffer(resolveFbo_);
        glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolveRenderbuffer_);
    }
    if (StartTargets(backBuffer_.get(), autoDepth_.get()) != D3D_OK) {
        error = "the back buffer's framebuffer is incomplete";
        return false;
    }

    // Presentation: the device's own rules for when to wait for the retrace.
    const bool vsync = pp.Windowed ? pp.SwapEffect == D3DSWAPEFFECT_COPY_VSYNC
                                   : pp.FullScreen_PresentationInterval != D3DPRESENT_INTERVAL_IMMEDIATE;
    if (context_->HasWindow()) {
        if (!context_->SetSwapInterval(vsync ? 1 : 0) && vsync) {
            std::fprintf(stderr, "d3d8 gl: vertical sync is not available here; frames are not paced\n");
        }
    } else if (window_ != nullptr && vsync) {
        std::fprintf(stderr, "d3d8 gl: the window is not an OpenGL window; frames are not paced\n");
    }
    // Full screen on the desktop's own mode: the back buffer is scaled on Present, so no mode
    // switch is needed and a failed switch can never leave the desktop changed.
    if (window_ != nullptr && !pp.Windowed && SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
        std::fprintf(stderr, "d3d8 gl: full screen refused (%s); staying windowed\n", SDL_GetError());
    }

    ResetState(presentation_, caps_);
    // A new device shows black, not whatever the driver left in fresh storage.
    Clear(0, nullptr, D3DCLEAR_TARGET | (depthStencil_ ? D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL : 0), 0, 1.0f, 0);
    if (ReportGlError("initialising the device")) {
        error = "GL reported an error while the device was initialised";
        return false;
    }
    return true;
}

void GlDevice::Unsupported(const std::string& what) {
    ++stats_.unsupported;
    if (reported_.insert(what).second) std::fprintf(stderr, "d3d8 gl: not supported, ignored: %s\n", what.c_str());
}

D3D8GlStats GlDevice::Stats() const {
    D3D8GlStats s = stats_;
    s.stateCalls = StateCalls();
    s.stateCallsUnchanged = StateCallsUnchanged();
    s.glStateIssued = gl_.Counters().issued;
    s.glStateSkipped = gl_.Counters().skipped;
    s.programs = programs_ ? programs_->Size() : 0;
    s.programCompiles = programs_ ? programs_->Compiles() : 0;
    s.vertexStages = programs_ ? programs_->VertexStages() : 0;
    s.programCompileMs = programs_ ? programs_->CompileMilliseconds() : 0.0;
    return s;
}

void GlDevice::Finish() {
    Activate();
    glFinish();
}

HRESULT GlDevice::DisplayMode(D3DDISPLAYMODE& mode) {
    return direct3d_->GetAdapterDisplayMode(caps_.AdapterOrdinal, &mode);
}

}  // namespace d3d8gl

#include "platform/d3d8/gl/GlDevice.h"

#include "platform/d3d8/d3d8format.h"
#include "platform/d3d8/d3d8front.h"
#include "platform/d3d8/gl/GlFormats.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace d3d8gl {
namespace {

thread_local GlDevice* currentDevice = nullptr;

constexpr std::size_t kStreamVertexBytes = 8u << 20;
constexpr std::size_t kStreamIndexBytes = 2u << 20;

// Sizes a device of the platform's era offered; keeping to them bounds what a bad request
// can allocate (every resource keeps a system-memory copy).
constexpr UINT kMaxBufferBytes = 256u << 20;

} // namespace

namespace front = d3d8front;

void ForgetCurrentContext() { currentDevice = nullptr; }

GlDevice::GlDevice(IDirect3D8* direct3d, std::unique_ptr<GlContext> context, const D3DPRESENT_PARAMETERS& presentation,
                   D3DDEVTYPE type, const D3DCAPS8& caps, SDL_Window* window)
    : direct3d_(direct3d), context_(std::move(context)), presentation_(presentation), type_(type), caps_(caps),
      window_(window) {
    direct3d_->AddRef();
    for (auto& m : world_) m = front::Identity();
    view_ = projection_ = front::Identity();
    for (auto& m : textureMatrices_) m = front::Identity();
    lights_.resize(8);
}

GlDevice::~GlDevice() {
    Activate();
    for (auto*& t : textures_) Bind<GlTexture>(t, nullptr);
    Bind<GlVertexBuffer>(stream_, nullptr);
    Bind<GlIndexBuffer>(indices_, nullptr);
    // Targets set by the caller hold references; the device's own surfaces are freed below.
    if (renderTarget_ && renderTarget_ != backBuffer_.get()) renderTarget_->Release();
    if (depthStencil_ && depthStencil_ != autoDepth_.get()) depthStencil_->Release();
    renderTarget_ = depthStencil_ = nullptr;
    for (auto& f : framebuffers_) glDeleteFramebuffers(1, &f.fbo);
    framebuffers_.clear();
    backBuffer_.reset();
    autoDepth_.reset();
    if (resolveFbo_) glDeleteFramebuffers(1, &resolveFbo_);
    if (resolveRenderbuffer_) glDeleteRenderbuffers(1, &resolveRenderbuffer_);
    glDeleteSamplers(kMaxStages, samplers_);
    glDeleteBuffers(1, &uniformBuffer_);
    glDeleteBuffers(1, &streamVertices_);
    glDeleteBuffers(1, &streamIndices_);
    glDeleteVertexArrays(1, &vao_);
    programs_.reset();
    context_.reset();
    if (currentDevice == this) currentDevice = nullptr;
    direct3d_->Release();
}

ULONG GlDevice::Release() {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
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
    if (major * 10 + minor < 33) {
        error = "OpenGL 3.3 or newer is needed";
        return false;
    }
    GLint extensionCount = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &extensionCount);
    bool clipControlExtension = false;
    for (GLint i = 0; i < extensionCount; ++i) {
        const char* name = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
        if (std::strcmp(name, "GL_ARB_clip_control") == 0) clipControlExtension = true;
        if (std::strcmp(name, "GL_EXT_texture_filter_anisotropic") == 0 ||
            std::strcmp(name, "GL_ARB_texture_filter_anisotropic") == 0)
            limits_.anisotropic = true;
    }
    limits_.clipControl = major * 10 + minor >= 45 || clipControlExtension;
    // Lets the path for drivers without clip control be exercised where clip control exists.
    const char* noClipControl = std::getenv("LUMARE_GL_NO_CLIP_CONTROL");
    if (noClipControl != nullptr && noClipControl[0] == '1') limits_.clipControl = false;
    glGetIntegerv(GL_MAX_SAMPLES, &limits_.maxSamples);
    float range[2] = {1.0f, 1.0f};
    glGetFloatv(GL_ALIASED_POINT_SIZE_RANGE, range);
    limits_.maxPointSize = range[1];
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limits_.maxTextureSize);
    limits_.maxTextureSize = std::min(limits_.maxTextureSize, kMaxTextureSize);
    if (limits_.anisotropic) glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY, &limits_.maxAnisotropy);
    glGetError(); // queries above may be unknown to older drivers; nothing depends on them failing

    gl_.Reset();
    if (limits_.clipControl) glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    // The device's flat shading takes the first vertex's colour.
    glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    // Clockwise on screen is the device's front. Clip control's upper-left origin also turns
    // GL's facing around, so with it GL's clockwise is the device's; the shader's own y flip
    // (no clip control) does not, and there GL sees the device's clockwise as counter-clockwise.
    glFrontFace(limits_.clipControl ? GL_CW : GL_CCW);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    programs_ = std::make_unique<ProgramCache>(limits_.clipControl);

    glGenVertexArrays(1, &vao_);
    gl_.BindVertexArray(vao_);
    glGenBuffers(1, &uniformBuffer_);
    glBindBuffer(GL_UNIFORM_BUFFER, uniformBuffer_);
    glBufferData(GL_UNIFORM_BUFFER, sizeof(FixedFunctionBlock), nullptr, GL_DYNAMIC_DRAW);
    glBindBufferBase(GL_UNIFORM_BUFFER, 0, uniformBuffer_);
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

    // The back buffer and the automatic depth-stencil surface.
    D3DPRESENT_PARAMETERS& pp = presentation_;
    if (pp.BackBufferCount == 0) pp.BackBufferCount = 1;
    if (pp.BackBufferFormat == D3DFMT_UNKNOWN) pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    if (pp.BackBufferWidth == 0 || pp.BackBufferHeight == 0) {
        int w = 0, h = 0;
        context_->DrawableSize(w, h);
        if (window_ != nullptr && w == 0) SDL_GetWindowSize(window_, &w, &h);
        if (pp.BackBufferWidth == 0) pp.BackBufferWidth = w > 0 ? static_cast<UINT>(w) : 640;
        if (pp.BackBufferHeight == 0) pp.BackBufferHeight = h > 0 ? static_cast<UINT>(h) : 480;
    }
    const UINT samples = pp.MultiSampleType >= 2 ? static_cast<UINT>(pp.MultiSampleType) : 0;
    backBuffer_ = std::make_unique<GlSurface>(this, GlSurface::Kind::Color, pp.BackBufferWidth, pp.BackBufferHeight,
                                              pp.BackBufferFormat, pp.MultiSampleType, true, true);
    if (backBuffer_->renderbuffer_ == 0) {
        error = "the back buffer could not be created";
        return false;
    }
    if (pp.EnableAutoDepthStencil) {
        autoDepth_ = std::make_unique<GlSurface>(this, GlSurface::Kind::DepthStencil, pp.BackBufferWidth,
                                                 pp.BackBufferHeight, pp.AutoDepthStencilFormat, pp.MultiSampleType,
                                                 false, true);
        if (autoDepth_->renderbuffer_ == 0) {
            error = "the depth-stencil buffer could not be created";
            return false;
        }
    }
    if (samples > 0) {
        glGenRenderbuffers(1, &resolveRenderbuffer_);
        glBindRenderbuffer(GL_RENDERBUFFER, resolveRenderbuffer_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, static_cast<GLsizei>(pp.BackBufferWidth),
                              static_cast<GLsizei>(pp.BackBufferHeight));
        glGenFramebuffers(1, &resolveFbo_);
        gl_.BindDrawFramebuffer(resolveFbo_);
        glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolveRenderbuffer_);
    }
    renderTarget_ = backBuffer_.get();
    depthStencil_ = autoDepth_.get();
    if (FramebufferFor(renderTarget_, depthStencil_) == 0) {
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

    SetDefaultStates();
    dirty_ = kDirtyAll;
    ResetViewportToTarget();
    // A new device shows black, not whatever the driver left in fresh storage.
    Clear(0, nullptr, D3DCLEAR_TARGET | (depthStencil_ ? D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL : 0), 0, 1.0f, 0);
    if (ReportGlError("initialising the device")) {
        error = "GL reported an error while the device was initialised";
        return false;
    }
    return true;
}

void GlDevice::SetDefaultStates() {
    front::DefaultRenderStates(renderStates_, presentation_, caps_);
    for (DWORD s = 0; s < kMaxStages; ++s) front::DefaultStageStates(s, stageStates_[s]);
}

void GlDevice::Unsupported(const std::string& what) {
    ++stats_.unsupported;
    if (reported_.insert(what).second) std::fprintf(stderr, "d3d8 gl: not supported, ignored: %s\n", what.c_str());
}

D3D8GlStats GlDevice::Stats() const {
    D3D8GlStats s = stats_;
    s.glStateIssued = gl_.Counters().issued;
    s.glStateSkipped = gl_.Counters().skipped;
    s.programs = programs_ ? programs_->Size() : 0;
    s.programCompiles = programs_ ? programs_->Compiles() : 0;
    s.programCompileMs = programs_ ? programs_->CompileMilliseconds() : 0.0;
    return s;
}

HRESULT GlDevice::GetDirect3D(IDirect3D8** direct3d) {
    if (!direct3d) return D3DERR_INVALIDCALL;
    direct3d_->AddRef();
    *direct3d = direct3d_;
    return D3D_OK;
}

HRESULT GlDevice::GetDeviceCaps(D3DCAPS8* caps) {
    if (!caps) return D3DERR_INVALIDCALL;
    *caps = caps_;
    return D3D_OK;
}

HRESULT GlDevice::GetDisplayMode(D3DDISPLAYMODE* mode) {
    if (!mode) return D3DERR_INVALIDCALL;
    return direct3d_->GetAdapterDisplayMode(caps_.AdapterOrdinal, mode);
}

// ---------------------------------------------------------------------------------------------
// State

HRESULT GlDevice::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    if (!matrix || front::CheckTransformState(state) != D3D_OK) return D3DERR_INVALIDCALL;
    ++stats_.stateCalls;
    D3DMATRIX* slot = nullptr;
    unsigned dirty = kDirtyMatrices;
    if (state == D3DTS_VIEW) {
        slot = &view_;
        dirty |= kDirtyLights; // lights live in camera space
    } else if (state == D3DTS_PROJECTION) {
        slot = &projection_;
    } else if (state >= D3DTS_TEXTURE0 && state <= D3DTS_TEXTURE7) {
        slot = &textureMatrices_[state - D3DTS_TEXTURE0];
    } else if (state >= 256 && state < 512) {
        slot = &world_[state - 256];
        if (state != D3DTS_WORLD) {
            // Only world matrix 0 is used while vertex blending is off, which is all the
            // device draws; the others are kept for GetTransform.
            *slot = *matrix;
            return D3D_OK;
        }
    } else {
        return D3DERR_INVALIDCALL;
    }
    if (std::memcmp(slot, matrix, sizeof *matrix) == 0) {
        ++stats_.stateCallsUnchanged;
        return D3D_OK;
    }
    *slot = *matrix;
    dirty_ |= dirty;
    return D3D_OK;
}

HRESULT GlDevice::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) {
    if (!matrix || front::CheckTransformState(state) != D3D_OK) return D3DERR_INVALIDCALL;
    if (state == D3DTS_VIEW) *matrix = view_;
    else if (state == D3DTS_PROJECTION) *matrix = projection_;
    else if (state >= D3DTS_TEXTURE0 && state <= D3DTS_TEXTURE7) *matrix = textureMatrices_[state - D3DTS_TEXTURE0];
    else if (state >= 256 && state < 512) *matrix = world_[state - 256];
    else return D3DERR_INVALIDCALL;
    return D3D_OK;
}

HRESULT GlDevice::SetViewport(const D3DVIEWPORT8* viewport) {
    if (const HRESULT hr = front::CheckViewport(viewport, renderTarget_->Width(), renderTarget_->Height()); hr != D3D_OK)
        return hr;
    viewport_ = *viewport;
    dirty_ |= kDirtyViewport | kDirtyBlockMisc;
    return D3D_OK;
}

HRESULT GlDevice::GetViewport(D3DVIEWPORT8* viewport) {
    if (!viewport) return D3DERR_INVALIDCALL;
    *viewport = viewport_;
    return D3D_OK;
}

HRESULT GlDevice::SetMaterial(const D3DMATERIAL8* material) {
    if (!material) return D3DERR_INVALIDCALL;
    material_ = *material;
    dirty_ |= kDirtyMaterial;
    return D3D_OK;
}

HRESULT GlDevice::GetMaterial(D3DMATERIAL8* material) {
    if (!material) return D3DERR_INVALIDCALL;
    *material = material_;
    return D3D_OK;
}

HRESULT GlDevice::SetLight(DWORD index, const D3DLIGHT8* light) {
    if (const HRESULT hr = front::CheckLight(index, light); hr != D3D_OK) return hr;
    if (index >= lights_.size()) lights_.resize(index + 1);
    LightSlot& slot = lights_[index];
    // The kind of light is part of the program; its numbers are not.
    if (slot.enabled) dirty_ |= kDirtyLights | (slot.light.Type != light->Type ? kDirtyKey : 0u);
    slot.light = *light;
    return D3D_OK;
}

HRESULT GlDevice::GetLight(DWORD index, D3DLIGHT8* light) {
    // A slot neither set nor enabled has no light to report.
    if (!light || index >= lights_.size() || lights_[index].light.Type == 0) return D3DERR_INVALIDCALL;
    *light = lights_[index].light;
    return D3D_OK;
}

HRESULT GlDevice::LightEnable(DWORD index, BOOL enable) {
    if (const HRESULT hr = front::CheckLightIndex(index); hr != D3D_OK) return hr;
    if (index >= lights_.size()) lights_.resize(index + 1);
    LightSlot& slot = lights_[index];
    if (slot.light.Type == 0) slot.light = front::DefaultLight();
    const bool on = enable != FALSE;
    if (slot.enabled != on) {
        slot.enabled = on;
        dirty_ |= kDirtyLights | kDirtyKey;
    }
    return D3D_OK;
}

HRESULT GlDevice::GetLightEnable(DWORD index, BOOL* enable) {
    if (!enable || index >= lights_.size() || lights_[index].light.Type == 0) return D3DERR_INVALIDCALL;
    *enable = lights_[index].enabled ? TRUE : FALSE;
    return D3D_OK;
}

HRESULT GlDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    if (const HRESULT hr = front::CheckRenderState(state); hr != D3D_OK) return hr;
    ++stats_.stateCalls;
    if (renderStates_[state] == value) {
        ++stats_.stateCallsUnchanged;
        return D3D_OK;
    }
    renderStates_[state] = value;
    switch (state) {
    case D3DRS_AMBIENT: case D3DRS_TEXTUREFACTOR: case D3DRS_ALPHAREF: case D3DRS_POINTSIZE:
    case D3DRS_POINTSIZE_MIN: case D3DRS_POINTSIZE_MAX: case D3DRS_POINTSCALE_A: case D3DRS_POINTSCALE_B:
    case D3DRS_POINTSCALE_C:
        dirty_ |= kDirtyBlockMisc;
        break;
    case D3DRS_LIGHTING: case D3DRS_COLORVERTEX: case D3DRS_LOCALVIEWER: case D3DRS_NORMALIZENORMALS:
    case D3DRS_SPECULARENABLE: case D3DRS_SHADEMODE: case D3DRS_POINTSCALEENABLE: case D3DRS_POINTSPRITEENABLE:
    case D3DRS_ALPHATESTENABLE: case D3DRS_ALPHAFUNC: case D3DRS_DIFFUSEMATERIALSOURCE:
    case D3DRS_SPECULARMATERIALSOURCE: case D3DRS_AMBIENTMATERIALSOURCE: case D3DRS_EMISSIVEMATERIALSOURCE:
        dirty_ |= kDirtyKey;
        break;
    case D3DRS_FOGENABLE:
        if (value) Unsupported("fog");
        break;
    case D3DRS_VERTEXBLEND:
        if (value != D3DVBF_DISABLE) Unsupported("vertex blending");
        break;
    case D3DRS_FILLMODE:
        if (value != D3DFILL_SOLID) Unsupported("point and wireframe fill modes");
        break;
    default:
        dirty_ |= kDirtyRaster;
        break;
    }
    return D3D_OK;
}

HRESULT GlDevice::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
    if (!value || front::CheckRenderState(state) != D3D_OK) return D3DERR_INVALIDCALL;
    *value = renderStates_[state];
    return D3D_OK;
}

HRESULT GlDevice::SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) {
    GlTexture* t = texture ? dynamic_cast<GlTexture*>(texture) : nullptr;
    if (texture && !t) return D3DERR_INVALIDCALL;
    if (const HRESULT hr = front::CheckTextureBinding(stage, t != nullptr, t ? t->Pool() : D3DPOOL_DEFAULT); hr != D3D_OK)
        return hr;
    if (textures_[stage] == t) return D3D_OK;
    // Whether a stage is textured changes the cascade, so the key.
    Bind<GlTexture>(textures_[stage], t);
    dirty_ |= kDirtyKey;
    return D3D_OK;
}

HRESULT GlDevice::GetTexture(DWORD stage, IDirect3DBaseTexture8** texture) {
    if (texture) *texture = nullptr;
    if (!texture || front::CheckStage(stage) != D3D_OK) return D3DERR_INVALIDCALL;
    *texture = textures_[stage];
    if (*texture) (*texture)->AddRef();
    return D3D_OK;
}

HRESULT GlDevice::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    if (const HRESULT hr = front::CheckStageState(stage, type); hr != D3D_OK) return hr;
    ++stats_.stateCalls;
    if (stageStates_[stage][type] == value) {
        ++stats_.stateCallsUnchanged;
        return D3D_OK;
    }
    stageStates_[stage][type] = value;
    switch (type) {
    case D3DTSS_ADDRESSU: case D3DTSS_ADDRESSV: case D3DTSS_ADDRESSW: case D3DTSS_BORDERCOLOR:
    case D3DTSS_MAGFILTER: case D3DTSS_MINFILTER: case D3DTSS_MIPFILTER: case D3DTSS_MIPMAPLODBIAS:
    case D3DTSS_MAXMIPLEVEL: case D3DTSS_MAXANISOTROPY:
        dirty_ |= kDirtySamplers;
        break;
    case D3DTSS_BUMPENVMAT00: case D3DTSS_BUMPENVMAT01: case D3DTSS_BUMPENVMAT10: case D3DTSS_BUMPENVMAT11:
    case D3DTSS_BUMPENVLSCALE: case D3DTSS_BUMPENVLOFFSET:
        break;
    default:
        dirty_ |= kDirtyKey;
        break;
    }
    return D3D_OK;
}

HRESULT GlDevice::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) {
    if (!value || front::CheckStageState(stage, type) != D3D_OK) return D3DERR_INVALIDCALL;
    *value = stageStates_[stage][type];
    return D3D_OK;
}

HRESULT GlDevice::SetVertexShader(DWORD handle) {
    if (const HRESULT hr = front::CheckVertexShader(handle); hr != D3D_OK) {
        Unsupported("programmable vertex shaders");
        return hr;
    }
    if (fvf_ != handle) {
        fvf_ = handle;
        dirty_ |= kDirtyKey;
    }
    return D3D_OK;
}

HRESULT GlDevice::GetVertexShader(DWORD* handle) {
    if (!handle) return D3DERR_INVALIDCALL;
    *handle = fvf_;
    return D3D_OK;
}

HRESULT GlDevice::DeleteVertexShader(DWORD) { return D3DERR_INVALIDCALL; }

HRESULT GlDevice::SetPixelShader(DWORD handle) {
    if (const HRESULT hr = front::CheckPixelShader(handle); hr != D3D_OK) {
        Unsupported("pixel shaders");
        return hr;
    }
    pixelShader_ = handle;
    return D3D_OK;
}

HRESULT GlDevice::GetPixelShader(DWORD* handle) {
    if (!handle) return D3DERR_INVALIDCALL;
    *handle = pixelShader_;
    return D3D_OK;
}

HRESULT GlDevice::DeletePixelShader(DWORD) { return D3DERR_INVALIDCALL; }

HRESULT GlDevice::SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) {
    // The device offers one stream (its caps say so).
    if (const HRESULT hr = front::CheckStream(stream, caps_); hr != D3D_OK) return hr;
    GlVertexBuffer* b = buffer ? dynamic_cast<GlVertexBuffer*>(buffer) : nullptr;
    if (buffer && !b) return D3DERR_INVALIDCALL;
    Bind<GlVertexBuffer>(stream_, b);
    streamStride_ = b ? stride : 0;
    return D3D_OK;
}

HRESULT GlDevice::GetStreamSource(UINT stream, IDirect3DVertexBuffer8** buffer, UINT* stride) {
    if (buffer) *buffer = nullptr;
    if (!buffer || !stride || front::CheckStream(stream, caps_) != D3D_OK) return D3DERR_INVALIDCALL;
    *buffer = stream_;
    if (stream_) stream_->AddRef();
    *stride = streamStride_;
    return D3D_OK;
}

HRESULT GlDevice::SetIndices(IDirect3DIndexBuffer8* buffer, UINT baseVertexIndex) {
    GlIndexBuffer* b = buffer ? dynamic_cast<GlIndexBuffer*>(buffer) : nullptr;
    if (buffer && !b) return D3DERR_INVALIDCALL;
    Bind<GlIndexBuffer>(indices_, b);
    baseVertexIndex_ = baseVertexIndex;
    return D3D_OK;
}

HRESULT GlDevice::GetIndices(IDirect3DIndexBuffer8** buffer, UINT* baseVertexIndex) {
    if (!buffer || !baseVertexIndex) return D3DERR_INVALIDCALL;
    *buffer = indices_;
    if (indices_) indices_->AddRef();
    *baseVertexIndex = baseVertexIndex_;
    return D3D_OK;
}

// ---------------------------------------------------------------------------------------------
// Resources

HRESULT GlDevice::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                IDirect3DTexture8** texture) {
    if (!texture) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    if (const HRESULT hr = front::CheckCreateTexture(width, height, levels, usage, format, pool, caps_); hr != D3D_OK)
        return hr;
    // Formats GL cannot hold as a texture (depth, palettes, blocks) are this device's refusal.
    if (!IsColorTextureFormat(format)) return D3DERR_INVALIDCALL;
    if (levels == 0) levels = front::FullChainLevels(width, height);
    Activate();
    // Level memory is allocated up front: an impossible size is a refusal, not a crash.
    try {
        *texture = new GlTexture(this, width, height, levels, usage, format, pool);
    } catch (const std::bad_alloc&) {
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    return D3D_OK;
}

HRESULT GlDevice::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer8** buffer) {
    if (!buffer) return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    if (const HRESULT hr = front::CheckCreateVertexBuffer(length, usage, fvf, pool); hr != D3D_OK) return hr;
    if (length > kMaxBufferBytes) return D3DERR_OUTOFVIDEOMEMORY;
    Activate();
    try {
        *buffer = new GlVertexBuffer(this, length, usage, fvf, pool);
    } catch (const std::bad_alloc&) {
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    return D3D_OK;
}

HRESULT GlDevice::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                   IDirect3DIndexBuffer8** buffer) {
    if (!buffer) return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    if (const HRESULT hr = front::CheckCreateIndexBuffer(length, usage, format, pool); hr != D3D_OK) return hr;
    if (length > kMaxBufferBytes) return D3DERR_OUTOFVIDEOMEMORY;
    Activate();
    try {
        *buffer = new GlIndexBuffer(this, length, usage, format, pool);
    } catch (const std::bad_alloc&) {
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    return D3D_OK;
}

HRESULT GlDevice::CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                     BOOL lockable, IDirect3DSurface8** surface) {
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (const HRESULT hr =
            front::CheckCreateSurface(front::SurfaceKind::RenderTarget, width, height, format, multiSample, caps_);
        hr != D3D_OK)
        return hr;
    if (!IsColorTextureFormat(format)) return D3DERR_INVALIDCALL;
    if (multiSample >= 2 && static_cast<int>(multiSample) > limits_.maxSamples) return D3DERR_INVALIDCALL;
    Activate();
    auto* s = new GlSurface(this, GlSurface::Kind::Color, width, height, format, multiSample, lockable != FALSE, false);
    if (s->renderbuffer_ == 0) {
        s->Release();
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    *surface = s;
    return D3D_OK;
}

HRESULT GlDevice::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                            IDirect3DSurface8** surface) {
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (const HRESULT hr =
            front::CheckCreateSurface(front::SurfaceKind::DepthStencil, width, height, format, multiSample, caps_);
        hr != D3D_OK)
        return hr;
    if (!GlFormatOf(format).depth) return D3DERR_INVALIDCALL;
    if (multiSample >= 2 && static_cast<int>(multiSample) > limits_.maxSamples) return D3DERR_INVALIDCALL;
    Activate();
    auto* s = new GlSurface(this, GlSurface::Kind::DepthStencil, width, height, format, multiSample, false, false);
    if (s->renderbuffer_ == 0) {
        s->Release();
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    *surface = s;
    return D3D_OK;
}

HRESULT GlDevice::CreateImageSurface(UINT width, UINT height, D3DFORMAT format, IDirect3DSurface8** surface) {
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (const HRESULT hr =
            front::CheckCreateSurface(front::SurfaceKind::Image, width, height, format, D3DMULTISAMPLE_NONE, caps_);
        hr != D3D_OK)
        return hr;
    *surface = new GlSurface(this, GlSurface::Kind::Image, width, height, format, D3DMULTISAMPLE_NONE, true, false);
    return D3D_OK;
}

HRESULT GlDevice::CopyRects(IDirect3DSurface8* source, const RECT* sourceRects, UINT rectCount,
                            IDirect3DSurface8* destination, const POINT* destPoints) {
    auto* src = dynamic_cast<GlSurface*>(source);
    auto* dst = dynamic_cast<GlSurface*>(destination);
    if (!src || !dst || src == dst || src->locked_ || dst->locked_) return D3DERR_INVALIDCALL;
    D3DSURFACE_DESC srcDesc{}, dstDesc{};
    src->GetDesc(&srcDesc);
    dst->GetDesc(&dstDesc);
    if (const HRESULT hr = front::CheckCopyRects(srcDesc, dstDesc, sourceRects, rectCount, destPoints); hr != D3D_OK)
        return hr;
    const RECT whole{0, 0, static_cast<LONG>(src->Width()), static_cast<LONG>(src->Height())};
    if (!sourceRects) rectCount = 1;
    const UINT bpp = D3DFormatBitsPerPixel(src->Format()) / 8;
    D3DLOCKED_RECT from{}, to{};
    // Copies go through the surfaces' own locks, which read GL-held pixels back when needed.
    const bool srcLockable = src->lockable_;
    const bool dstLockable = dst->lockable_;
    src->lockable_ = dst->lockable_ = true;
    HRESULT hr = src->LockRect(&from, nullptr, D3DLOCK_READONLY);
    if (hr == D3D_OK) {
        hr = dst->LockRect(&to, nullptr, 0);
        if (hr == D3D_OK) {
            for (UINT i = 0; i < rectCount; ++i) {
                const RECT r = sourceRects ? sourceRects[i] : whole;
                const POINT p = destPoints ? destPoints[i] : POINT{r.left, r.top};
                const std::size_t rowBytes = static_cast<std::size_t>(r.right - r.left) * bpp;
                for (LONG y = 0; y < r.bottom - r.top; ++y) {
                    std::memcpy(static_cast<std::uint8_t*>(to.pBits) + (p.y + y) * to.Pitch + p.x * bpp,
                                static_cast<const std::uint8_t*>(from.pBits) + (r.top + y) * from.Pitch + r.left * bpp,
                                rowBytes);
                }
            }
            dst->UnlockRect();
        }
        src->UnlockRect();
    }
    src->lockable_ = srcLockable;
    dst->lockable_ = dstLockable;
    return hr;
}

HRESULT GlDevice::UpdateTexture(IDirect3DBaseTexture8* source, IDirect3DBaseTexture8* destination) {
    auto* src = dynamic_cast<GlTexture*>(source);
    auto* dst = dynamic_cast<GlTexture*>(destination);
    if (!src || !dst || src == dst) return D3DERR_INVALIDCALL;
    const UINT srcLevels = src->GetLevelCount(), dstLevels = dst->GetLevelCount();
    const front::TextureShape from{src->Pool(), src->Format(), src->LevelWidth(0), src->LevelHeight(0), srcLevels};
    const front::TextureShape to{dst->Pool(), dst->Format(), dst->LevelWidth(0), dst->LevelHeight(0), dstLevels};
    if (const HRESULT hr = front::CheckUpdateTexture(from, to); hr != D3D_OK) return hr;
    const UINT skip = srcLevels - dstLevels;
    Activate();
    for (UINT i = 0; i < dstLevels; ++i) {
        const std::size_t bytes = static_cast<std::size_t>(dst->LevelPitch(i)) * dst->LevelHeight(i);
        if (dst->IsRenderTarget()) {
            // GL holds a render target's pixels: write the level straight into GL.
            const GlFormat f = GlFormatOf(dst->Format());
            gl_.BindTextureForUpload(dst->Prepare());
            glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), 0, 0, static_cast<GLsizei>(dst->LevelWidth(i)),
                            static_cast<GLsizei>(dst->LevelHeight(i)), f.format, f.type, src->LevelMemory(i + skip));
        } else {
            std::memcpy(dst->LevelMemory(i), src->LevelMemory(i + skip), bytes);
            dst->MarkDirty(i);
        }
    }
    D3D8GL_CHECK("UpdateTexture");
    return D3D_OK;
}

// ---------------------------------------------------------------------------------------------
// Render targets

HRESULT GlDevice::GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface8** surface) {
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (const HRESULT hr = front::CheckGetBackBuffer(index, type, presentation_.BackBufferCount); hr != D3D_OK) return hr;
    // Every back buffer of the chain is the one framebuffer the device draws into.
    backBuffer_->AddRef();
    *surface = backBuffer_.get();
    return D3D_OK;
}

HRESULT GlDevice::SetRenderTarget(IDirect3DSurface8* renderTarget, IDirect3DSurface8* depthStencil) {
    auto* color = renderTarget ? dynamic_cast<GlSurface*>(renderTarget) : renderTarget_;
    auto* depth = depthStencil ? dynamic_cast<GlSurface*>(depthStencil) : nullptr;
    if (!color || !color->IsRenderable() || (depthStencil && !depth)) return D3DERR_INVALIDCALL;
    D3DSURFACE_DESC colorDesc{}, depthDesc{};
    color->GetDesc(&colorDesc);
    if (depth) depth->GetDesc(&depthDesc);
    if (const HRESULT hr = front::CheckRenderTarget(colorDesc, depth ? &depthDesc : nullptr); hr != D3D_OK) return hr;
    Activate();
    if (FramebufferFor(color, depth) == 0) return D3DERR_INVALIDCALL;
    // Surfaces the device owns are referenced through the device itself.
    auto hold = [this](GlSurface* s) { if (s && s != backBuffer_.get() && s != autoDepth_.get()) s->AddRef(); };
    auto drop = [this](GlSurface* s) { if (s && s != backBuffer_.get() && s != autoDepth_.get()) s->Release(); };
    hold(color);
    hold(depth);
    drop(renderTarget_);
    drop(depthStencil_);
    const bool depthChanged = (depthStencil_ == nullptr) != (depth == nullptr);
    renderTarget_ = color;
    depthStencil_ = depth;
    dirty_ |= kDirtyTarget | kDirtyRaster;
    if (depthChanged) dirty_ |= kDirtyRaster;
    ResetViewportToTarget();
    return D3D_OK;
}

HRESULT GlDevice::GetRenderTarget(IDirect3DSurface8** surface) {
    if (!surface) return D3DERR_INVALIDCALL;
    renderTarget_->AddRef();
    *surface = renderTarget_;
    return D3D_OK;
}

HRESULT GlDevice::GetDepthStencilSurface(IDirect3DSurface8** surface) {
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = depthStencil_;
    if (!depthStencil_) return D3DERR_NOTFOUND;
    depthStencil_->AddRef();
    return D3D_OK;
}

void GlDevice::ResetViewportToTarget() {
    viewport_ = D3DVIEWPORT8{0, 0, renderTarget_->Width(), renderTarget_->Height(), 0.0f, 1.0f};
    dirty_ |= kDirtyViewport | kDirtyBlockMisc;
}

GLuint GlDevice::FramebufferFor(GlSurface* color, GlSurface* depth) {
    const std::uint64_t c = color ? color->Serial() : 0, d = depth ? depth->Serial() : 0;
    for (const auto& f : framebuffers_) {
        if (f.color == c && f.depth == d) return f.fbo;
    }
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    gl_.BindDrawFramebuffer(fbo);
    auto attach = [](GLenum point, const GlAttachment& a) {
        if (a.renderbuffer) glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, point, GL_RENDERBUFFER, a.renderbuffer);
        else glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, point, GL_TEXTURE_2D, a.texture, a.level);
    };
    if (color) attach(GL_COLOR_ATTACHMENT0, color->Attachment());
    if (depth) {
        attach(GlFormatOf(depth->Format()).stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
               depth->Attachment());
    }
    const GLenum status = glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        std::fprintf(stderr, "d3d8 gl: framebuffer incomplete (0x%04X)\n", status);
        gl_.BindDrawFramebuffer(0);
        glDeleteFramebuffers(1, &fbo);
        gl_.ForgetFramebuffer(fbo);
        dirty_ |= kDirtyTarget;
        return 0;
    }
    framebuffers_.push_back({c, d, fbo});
    dirty_ |= kDirtyTarget;
    return fbo;
}

void GlDevice::BindTarget() {
    gl_.BindDrawFramebuffer(FramebufferFor(renderTarget_, depthStencil_));
}

bool GlDevice::BindForRead(GlSurface* surface) {
    if (!surface->IsRenderable() || surface->GetKind() == GlSurface::Kind::DepthStencil) return false;
    Activate();
    GLuint fbo = FramebufferFor(surface, nullptr);
    if (fbo == 0) return false;
    if (surface->Samples() >= 2) {
        // Multisampled pixels are read through a resolve into single-sample storage.
        if (!resolveFbo_ || surface->Width() != backBuffer_->Width() || surface->Height() != backBuffer_->Height()) {
            return false;
        }
        gl_.BindReadFramebuffer(fbo);
        gl_.BindDrawFramebuffer(resolveFbo_);
        gl_.Enable(GL_SCISSOR_TEST, false);
        const GLint w = static_cast<GLint>(surface->Width()), h = static_cast<GLint>(surface->Height());
        glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        dirty_ |= kDirtyTarget | kDirtyRaster;
        fbo = resolveFbo_;
    }
    gl_.BindReadFramebuffer(fbo);
    return true;
}

GLuint GlDevice::ColorFramebuffer(GlSurface* surface) {
    Activate();
    dirty_ |= kDirtyTarget | kDirtyRaster;
    return FramebufferFor(surface, nullptr);
}

void GlDevice::SurfaceDestroyed(GlSurface* surface) {
    const std::uint64_t serial = surface->Serial();
    Activate();
    for (std::size_t i = 0; i < framebuffers_.size();) {
        if (framebuffers_[i].color == serial || framebuffers_[i].depth == serial) {
            gl_.ForgetFramebuffer(framebuffers_[i].fbo);
            glDeleteFramebuffers(1, &framebuffers_[i].fbo);
            framebuffers_[i] = framebuffers_.back();
            framebuffers_.pop_back();
        } else {
            ++i;
        }
    }
    dirty_ |= kDirtyTarget;
}

void GlDevice::TextureDestroyed(GlTexture* texture) {
    Activate();
    gl_.ForgetTexture(texture->GlName());
}

HRESULT GlDevice::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) {
    if (const HRESULT hr = front::CheckClear(flags, depthStencil_ != nullptr); hr != D3D_OK) return hr;
    if (!front::ClearTouchesAnything(count, rects)) return D3D_OK;
    if (rects == nullptr) count = 0; // a whole clear, as the platform tolerates
    Activate();
    BindTarget();
    // Clears ignore the write masks.
    gl_.ColorMask(true, true, true, true);
    gl_.DepthMask(true);
    gl_.StencilMask(~0u);
    dirty_ |= kDirtyRaster;
    GLbitfield bits = 0;
    if (flags & D3DCLEAR_TARGET) {
        glClearColor(static_cast<float>((color >> 16) & 0xFF) / 255.0f, static_cast<float>((color >> 8) & 0xFF) / 255.0f,
                     static_cast<float>(color & 0xFF) / 255.0f, static_cast<float>(color >> 24) / 255.0f);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & D3DCLEAR_ZBUFFER) {
        glClearDepth(std::clamp(z, 0.0f, 1.0f));
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    if (flags & D3DCLEAR_STENCIL) {
        glClearStencil(static_cast<GLint>(stencil & 0xFF));
        bits |= GL_STENCIL_BUFFER_BIT;
    }
    if (bits == 0) return D3D_OK;
    gl_.Enable(GL_SCISSOR_TEST, true);
    const LONG vx0 = static_cast<LONG>(viewport_.X), vy0 = static_cast<LONG>(viewport_.Y);
    const LONG vx1 = vx0 + static_cast<LONG>(viewport_.Width), vy1 = vy0 + static_cast<LONG>(viewport_.Height);
    const UINT n = count == 0 ? 1 : count;
    for (UINT i = 0; i < n; ++i) {
        LONG x0 = vx0, y0 = vy0, x1 = vx1, y1 = vy1;
        if (count > 0) {
            x0 = std::max(x0, rects[i].x1), y0 = std::max(y0, rects[i].y1);
            x1 = std::min(x1, rects[i].x2), y1 = std::min(y1, rects[i].y2);
        }
        if (x1 <= x0 || y1 <= y0) continue;
        // Window rows count from row 0, which holds the top of the picture.
        gl_.Scissor(x0, y0, x1 - x0, y1 - y0);
        glClear(bits);
    }
    D3D8GL_CHECK("Clear");
    return D3D_OK;
}

HRESULT GlDevice::Present(const RECT* sourceRect, const RECT* destRect, HWND, const RGNDATA*) {
    Activate();
    if (!context_->HasWindow()) {
        if (window_ != nullptr) return PresentToSurface(sourceRect, destRect);
        glFlush();
        return D3D_OK;
    }
    int windowW = 0, windowH = 0;
    context_->DrawableSize(windowW, windowH);
    GlSurface* bb = backBuffer_.get();
    GLint sx0 = 0, sy0 = 0, sx1 = static_cast<GLint>(bb->Width()), sy1 = static_cast<GLint>(bb->Height());
    if (sourceRect) sx0 = sourceRect->left, sy0 = sourceRect->top, sx1 = sourceRect->right, sy1 = sourceRect->bottom;
    GLint dx0 = 0, dy0 = 0, dx1 = windowW, dy1 = windowH;
    if (destRect) dx0 = destRect->left, dy0 = destRect->top, dx1 = destRect->right, dy1 = destRect->bottom;
    if (!BindForRead(bb)) return D3DERR_INVALIDCALL;
    gl_.BindDrawFramebuffer(0);
    gl_.Enable(GL_SCISSOR_TEST, false);
    gl_.ColorMask(true, true, true, true);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // The window's row 0 is its bottom; ours is the top of the picture.
    const bool scaled = (sx1 - sx0) != (dx1 - dx0) || (sy1 - sy0) != (dy1 - dy0);
    glBlitFramebuffer(sx0, sy0, sx1, sy1, dx0, windowH - dy0, dx1, windowH - dy1, GL_COLOR_BUFFER_BIT,
                      scaled ? GL_LINEAR : GL_NEAREST);
    dirty_ |= kDirtyTarget | kDirtyRaster;
    D3D8GL_CHECK("Present");
    context_->Swap();
    return D3D_OK;
}

HRESULT GlDevice::PresentToSurface(const RECT* sourceRect, const RECT* destRect) {
    GlSurface* bb = backBuffer_.get();
    const int w = static_cast<int>(bb->Width()), h = static_cast<int>(bb->Height());
    if (!BindForRead(bb)) return D3DERR_INVALIDCALL;
    presentPixels_.resize(static_cast<std::size_t>(w) * h * 4);
    // Row 0 is the top of the picture, as in SDL surfaces; the bytes are B, G, R, A.
    glReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE, presentPixels_.data());
    dirty_ |= kDirtyTarget;
    D3D8GL_CHECK("reading a frame for the window");
    // The window's own pixel memory, not a GL-backed stand-in that would fight our context.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Surface* window = SDL_GetWindowSurface(window_);
    SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormatFrom(presentPixels_.data(), w, h, 32, w * 4,
                                                            SDL_PIXELFORMAT_ARGB8888);
    if (!window || !frame) {
        if (frame) SDL_FreeSurface(frame);
        Unsupported(std::string("showing frames in this window: ") + SDL_GetError());
        return D3D_OK;
    }
    SDL_SetSurfaceBlendMode(frame, SDL_BLENDMODE_NONE);
    SDL_Rect src{0, 0, w, h};
    if (sourceRect) src = {sourceRect->left, sourceRect->top, sourceRect->right - sourceRect->left,
                           sourceRect->bottom - sourceRect->top};
    SDL_Rect dst{0, 0, window->w, window->h};
    if (destRect) dst = {destRect->left, destRect->top, destRect->right - destRect->left, destRect->bottom - destRect->top};
    if (src.w == dst.w && src.h == dst.h) SDL_BlitSurface(frame, &src, window, &dst);
    else SDL_BlitScaled(frame, &src, window, &dst);
    SDL_FreeSurface(frame);
    SDL_UpdateWindowSurface(window_);
    return D3D_OK;
}

} // namespace d3d8gl

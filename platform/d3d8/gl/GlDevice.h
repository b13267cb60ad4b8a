#pragma once
// The OpenGL implementation of IDirect3DDevice8.
//
// The device state is the front's (d3d8device.h): its setters store and mark what changed;
// just before a draw the device turns the changed groups into GL state
// (through a shadow that drops redundant GL calls), a fixed-function program key and the
// uniform block. Conventions reproduced (see the generator for the shader side):
// - every framebuffer holds the picture with row 0 at the top, as the device's memory does;
//   clip-space z runs 0..w (glClipControl where present, rewritten in the shader otherwise);
// - pixel centres sit on integer coordinates: geometry moves half a pixel before rasterising;
// - clockwise triangles on screen are front faces; CULL_CCW (the default) culls the others.
#include "platform/d3d8/d3d8.h"
#include "platform/d3d8/d3d8device.h"
#include "platform/d3d8/d3d8front.h"
#include "platform/d3d8/gl/FixedFunctionBlock.h"
#include "platform/d3d8/gl/FixedFunctionKey.h"
#include "platform/d3d8/gl/GlContext.h"
#include "platform/d3d8/gl/GlDialect.h"
#include "platform/d3d8/d3d8extras.h"
#include "platform/d3d8/gl/GlResources.h"
#include "platform/d3d8/gl/GlStateCache.h"
#include "platform/d3d8/gl/ProgramCache.h"

#include <map>
#include <tuple>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace d3d8gl {

// Tells the devices that some other code changed the current GL context on this thread, so the
// next device call makes its own current again.
void ForgetCurrentContext();

inline constexpr int kMaxTextureSize = 4096;
// The device's own buffers for draws from memory (they are orphaned when full).
inline constexpr std::size_t kStreamVertexBytes = 8u << 20;
inline constexpr std::size_t kStreamIndexBytes = 2u << 20;

struct GlLimits {
    int maxSamples = 4;
    float maxPointSize = 64.0f;
    int maxTextureSize = 4096;
    float maxAnisotropy = 1.0f;
    bool clipControl = false;
    bool separateStages = false;  // vertex and fragment programs of their own, in pipelines
    bool anisotropic = false;
};

// The groups of derived state, one dirty bit each. The front's setters mark the groups a state
// feeds (the state tables); before a draw, each marked group is brought to GL by its one apply
// function (GlDraw.cpp), in this order.
enum GlDirty : unsigned {
    kDirtyKey = d3d8front::kChangedProgram,        // the fixed-function program
    kDirtyMatrices = d3d8front::kChangedMatrices,  // world, view, projection and texture matrices in the block
    kDirtyMaterial = d3d8front::kChangedMaterial,  // material colours in the block
    kDirtyBlockMisc = d3d8front::kChangedBlock,  // ambient, texture factor, alpha reference, point sizes, viewport size
    kDirtyLights = d3d8front::kChangedLights,    // the enabled lights in camera space
    kDirtyTarget = d3d8front::kChangedBackEnd,   // the framebuffer drawn into
    kDirtyViewport = d3d8front::kChangedViewport,  // GL viewport and depth range
    kDirtyRaster = d3d8front::kChangedRaster,      // depth, blending, culling, stencil, write masks
    kDirtySamplers = d3d8front::kChangedSamplers,  // filtering and addressing per stage
    kDirtyAll = 0xFFFFFFFFu,
};

class GlDevice final : public d3d8front::FrontDevice, public D3D8DeviceExtras {
public:
    // Creates the GL side; on failure `error` says why and the device must be released.
    GlDevice(IDirect3D8* direct3d, std::unique_ptr<GlContext> context, const D3DPRESENT_PARAMETERS& presentation,
             D3DDEVTYPE type, const D3DCAPS8& caps, SDL_Window* window);
    ~GlDevice() override;
    bool Initialise(std::string& error);

    // For resources and the extras.
    void Activate();
    GlStateCache& State() { return gl_; }
    // A vertex buffer's GL buffer is going: the vertex arrays laid out over it go with it.
    void ForgetVertexBuffer(GLuint buffer);
    const GlLimits& Limits() const { return limits_; }
    const GlDialect& Dialect() const { return dialect_; }
    // Binds a framebuffer with `surface` as its colour attachment for reading; returns false
    // for surfaces GL does not hold.
    bool BindForRead(GlSurface* surface);
    // The framebuffer drawing into `surface` alone (0 if GL cannot draw into it); the device
    // re-binds its own target before its next draw.
    GLuint ColorFramebuffer(GlSurface* surface);
    void SurfaceDestroyed(GlSurface* surface);
    void TextureDestroyed(GlTexture* texture);
    // Reports a request the device cannot honour, once per kind; counted in the stats.
    void Unsupported(const std::string& what) override;
    // The extras (d3d8extras.h).
    D3D8GlStats Stats() const override;
    std::vector<std::uint32_t> RecordedStates() const override;
    bool PrepareStates(const std::uint32_t* data, std::size_t count) override;
    void SetWarmUp(bool on) override { warmUp_ = on; }
    void Finish() override;

private:
    using LightSlot = d3d8front::LightSlot;
    const D3DCAPS8& Caps() const override { return caps_; }
    HRESULT DisplayMode(D3DDISPLAYMODE& mode) override;
    // The front's bindings as this device's objects (the front took only objects it made).
    GlTexture* TextureAt(int stage) const { return static_cast<GlTexture*>(textures_[stage]); }
    GlVertexBuffer* StreamBuffer() const { return static_cast<GlVertexBuffer*>(streams_[0].buffer); }
    GlIndexBuffer* IndexBuffer() const { return static_cast<GlIndexBuffer*>(indices_); }

    // Resources (GlTargets.cpp): what GL can hold, and copies through memory or GL.
    HRESULT Make(const d3d8front::ResourceRequest& request, IUnknown** object) override;
    bool Holds(const d3d8front::ResourceRequest& request) const;
    d3d8front::TextureFacts FactsOf(IDirect3DBaseTexture8* texture) const override;
    d3d8front::SurfaceFacts FactsOf(IDirect3DSurface8* surface) const override;
    HRESULT CopyTextureLevels(IDirect3DBaseTexture8* source, IDirect3DBaseTexture8* destination, UINT skip) override;
    HRESULT MapSurface(IDirect3DSurface8* surface, bool write, d3d8front::SurfaceMemory& memory) override;
    void UnmapSurface(IDirect3DSurface8* surface) override;

    // Targets: a framebuffer for each pair drawn into.
    IDirect3DSurface8* BackBufferSurface() const override { return backBuffer_.get(); }
    HRESULT BindTargets(IDirect3DSurface8* color, IDirect3DSurface8* depth) override;
    GLuint FramebufferFor(GlSurface* color, GlSurface* depth);
    void BindTarget();
    HRESULT PresentFrame(const RECT* sourceRect, const RECT* destRect) override;
    HRESULT PresentToSurface(const RECT* sourceRect, const RECT* destRect);

    // Clears and draws (GlDraw.cpp).
    bool PrepareDraw(D3DPRIMITIVETYPE type);
    void RecordState(D3DPRIMITIVETYPE type);
    HRESULT WarmDraw(D3DPRIMITIVETYPE type);
    void BuildKey(D3DPRIMITIVETYPE type, FixedFunctionKey& key);
    // The apply function of each state group (GlDirty), and the pass over the marked ones.
    void ApplyGroups();
    void ApplyMatrices();
    void ApplyMaterial();
    void ApplyBlockMisc();
    void ApplyLights();
    void ApplyKeyUniforms();
    void UploadBlock();
    void ApplyViewport();
    void ApplyRasterState();
    void ApplySamplers();
    // `perInstance`: every attribute advances once per instance (points drawn as instanced
    // squares where there are no geometry shaders).
    void SetupVertexInput(GLuint buffer, std::size_t base, UINT stride, bool perInstance = false);
    HRESULT DrawNow(const d3d8front::DrawCall& draw);
    HRESULT DrawPointsAsQuads(const d3d8front::DrawCall& draw);
    HRESULT DrawFlatRebuilt(const d3d8front::DrawCall& draw);
    d3d8front::StreamBinding StreamZero() const override;
    d3d8front::IndexBinding BoundIndexMemory() const override;
    HRESULT Draw(const d3d8front::DrawCall& draw) override;
    HRESULT ClearTargets(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                         DWORD stencil) override;
    std::size_t StreamUpload(GLuint buffer, std::size_t& head, std::size_t capacity, const void* data, std::size_t size,
                             GLenum target);
    std::unique_ptr<GlContext> context_;
    GlDialect dialect_;  // the context's, with the rows its extensions bring
    D3DDEVTYPE type_;
    D3DCAPS8 caps_;
    SDL_Window* window_;
    GlLimits limits_;
    GlStateCache gl_;
    std::unique_ptr<ProgramCache> programs_;
    bool warmUp_ = false;

    // The front's targets (it holds their references), as this device's surfaces.
    GlSurface* renderTarget_ = nullptr;
    GlSurface* depthStencil_ = nullptr;

    // Device-owned surfaces.
    std::unique_ptr<GlSurface> backBuffer_;
    std::unique_ptr<GlSurface> autoDepth_;
    GLuint resolveFbo_ = 0, resolveRenderbuffer_ = 0;
    std::vector<std::uint8_t> presentPixels_;

    // GL objects.
    GLuint vao_ = 0;
    GLuint uniformBuffer_ = 0;
    GLuint stageBuffer_ = 0;  // the stages' LOD biases, where the samplers have none
    GLuint samplers_[kMaxStages] = {};
    GLuint streamVertices_ = 0, streamIndices_ = 0;
    std::size_t streamVertexHead_ = 0, streamIndexHead_ = 0;
    struct FramebufferEntry {
        std::uint64_t color, depth;
        GLuint fbo;
    };
    std::vector<FramebufferEntry> framebuffers_;

    // Derived state.
    FixedFunctionBlock block_{};
    FixedFunctionKey key_{};
    D3DPRIMITIVETYPE keyPrimitive_ = D3DPT_TRIANGLELIST;
    ProgramHandle program_;
    struct InputState {
        GLuint buffer = 0;
        std::size_t base = ~std::size_t(0);
        UINT stride = 0;
        DWORD fvf = 0;
        bool perInstance = false;
        auto Tied() const { return std::tie(buffer, base, stride, fvf, perInstance); }
        bool operator==(const InputState& other) const { return Tied() == other.Tied(); }
        bool operator<(const InputState& other) const { return Tied() < other.Tied(); }
    };
    // Vertex buffers each keep a vertex array per layout, laid out once; streamed vertices use
    // vao_, laid out again whenever the layout changes (streamInput_ is what it holds).
    void LayOut(const InputState& input, bool divisorsSet);
    std::map<InputState, GLuint> bufferLayouts_;
    InputState streamInput_;
    std::vector<std::uint8_t> gathered_;  // vertices or indices rebuilt for a draw

    D3D8GlStats stats_{};
    std::set<std::string> reported_;
    std::vector<std::uint32_t> recorded_;
    std::set<std::uint64_t> recordedHashes_;
};

}  // namespace d3d8gl

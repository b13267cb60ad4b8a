// The night's full-screen layers at 800 x 600 on the software rasteriser, each drawn two ways in
// the same run: by the OpenGL device through the Direct3D 8 calls the engine makes for it (lit,
// three directional lights, the fading factor, the stated filter, blend and depth states), and
// by the floor: a minimal OpenGL 3.3 core program over EGL that draws one full-screen quad with
// the same texture, filter, blend and depth state and a shader that only samples and multiplies.
// The two run in turns (the floor on a thread of its own, with its own context), several rounds,
// each a batch of draws and a finish; the figures are the median per draw and the ratio.
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/glcorearb.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/BenchCommandLine.h"
#include "bench/support/ColdProcess.h"
#include "platform/d3d8/d3d8.h"
#include "platform/d3d8/d3d8devices.h"
#include "platform/d3d8/d3d8extras.h"
#include "tests/support/DevicePresentation.h"

namespace {

// Both sides render at exactly this size, and their centre-pixel checks read (kWidth / 2, kHeight
// / 2), which is (400, 300).
constexpr int kWidth = 800, kHeight = 600;

// One layer of the night, as both sides draw it.
struct Layer {
    const char* name;
    int size;         // texture side (mipmapped, RGBA8)
    bool second;      // a second texture multiplied in (the scroller's fall-off)
    bool additive;    // ONE / ONE, else SRCALPHA / INVSRCALPHA
    bool mipNearest;  // LINEAR_MIPMAP_NEAREST (the device's filter for these), else LINEAR_MIPMAP_LINEAR
};

const Layer kLayers[] = {
    {"starfield", 256, false, false, true},
    {"cloud plane", 128, false, false, true},
    {"scroller", 256, true, true, true},
};

// A soft round spot, different per level, as any picture of the show would be.
std::vector<std::uint32_t> Pixels(int size, int level) {
    // A level never gets smaller than one pixel, since a shift past the last level would otherwise
    // give 0.
    const int s = std::max(1, size >> level);
    std::vector<std::uint32_t> p(static_cast<std::size_t>(s) * s);
    for (int y = 0; y < s; ++y)
        for (int x = 0; x < s; ++x) {
            // Adding 0.5 samples at the pixel's centre, so dx and dy lie inside -0.5 to 0.5 and
            // the 1 x 1 level lands exactly on 0, 0.
            const float dx = (x + 0.5f) / s - 0.5f, dy = (y + 0.5f) / s - 0.5f;
            // Falls in a straight line from 255 at the centre to 0 at a distance of 0.5; the
            // corners, about 0.707 away, come out negative and are clamped. A 2 x 2 level has
            // distance 0.354 in all four pixels, so 255 * 0.293 gives 74.
            const int v = std::clamp(static_cast<int>(255.0f * (1.0f - 2.0f * std::sqrt(dx * dx + dy * dy))), 0, 255);
            // The spot is in alpha alone and the colour is white everywhere. The word is laid out
            // as ARGB, which on a little-endian machine is the byte order both GL_BGRA and
            // D3DFMT_A8R8G8B8 take.
            p[static_cast<std::size_t>(y) * s + x] = (std::uint32_t(v) << 24) | 0x00FFFFFFu;
        }
    return p;
}

// Counts the levels down to 1 x 1, both ends included: 256 gives 9, 128 gives 8 and 1 gives 1.
int Levels(int size) {
    int n = 1;
    while ((size >> (n - 1)) > 1) ++n;
    return n;
}

// A steady clock, so a change of the system time cannot bend a measurement. Only differences
// between two readings mean anything.
double NowMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// ---- the floor ----

class Floor {
public:
    // Must run on the thread that later calls Draw, because EGL makes a context current for the
    // calling thread only. On failure it returns false with the reason in error, and Draw must not
    // be called.
    bool Open(std::string& error) {
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        // The surfaceless platform needs no window system. The entry point may be missing or
        // refuse, in which case display_ stays EGL_NO_DISPLAY and the default display is tried
        // next.
        if (getPlatformDisplay)
            display_ = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display_ == EGL_NO_DISPLAY) display_ = eglGetDisplay(EGL_DEFAULT_DISPLAY);
        if (display_ == EGL_NO_DISPLAY || !eglInitialize(display_, nullptr, nullptr))
            return Fail(error, "no EGL display");
        // EGL starts each thread on OpenGL ES, so the desktop API has to be bound before the
        // context is created.
        eglBindAPI(EGL_OPENGL_API);
        const EGLint config[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
        EGLConfig chosen = nullptr;
        EGLint count = 0;
        eglChooseConfig(display_, config, &chosen, 1, &count);
        const EGLint attributes[] = {
            EGL_CONTEXT_MAJOR_VERSION,           3,       EGL_CONTEXT_MINOR_VERSION, 3, EGL_CONTEXT_OPENGL_PROFILE_MASK,
            EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
        // With no matching config a null one is passed, which works where the driver allows
        // contexts without a config. Nothing here needs an EGL surface, so the config's colour and
        // depth sizes play no part.
        context_ = eglCreateContext(display_, count > 0 ? chosen : nullptr, EGL_NO_CONTEXT, attributes);
        if (context_ == EGL_NO_CONTEXT || !eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_))
            return Fail(error, "no OpenGL 3.3 core context without a surface");

        // Without a surface there is no default framebuffer to draw on, so the target is a
        // framebuffer object with a colour texture and a depth-stencil renderbuffer. It stays
        // bound from here on for the clears, draws and reads in Draw.
        GLuint colour = 0, depth = 0;
        glGenTextures(1, &colour);
        glBindTexture(GL_TEXTURE_2D, colour);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glGenRenderbuffers(1, &depth);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, kWidth, kHeight);
        glGenFramebuffers(1, &fbo_);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            return Fail(error, "incomplete framebuffer");
        // No window surface has given the viewport a size, so it has to be set by hand.
        glViewport(0, 0, kWidth, kHeight);

        // The texture coordinates are derived from the corners: -1 becomes 0 and 1 becomes 1.
        // Depth 0.5 in clip space is 0.75 in the depth buffer, in front of the cleared 1.0, so the
        // quad passes the test.
        const char* vs =
            "#version 330 core\n"
            "layout(location = 0) in vec2 p;\n"
            "out vec2 uv;\n"
            "void main() { uv = p * 0.5 + 0.5; gl_Position = vec4(p, 0.5, 1.0); }\n";
        // The second texture is switched by a uniform, so one program serves both the one-texture
        // and the two-texture layers.
        const char* fs =
            "#version 330 core\n"
            "uniform sampler2D t0;\n"
            "uniform sampler2D t1;\n"
            "uniform int two;\n"
            "uniform vec4 colour;\n"
            "in vec2 uv;\n"
            "out vec4 o;\n"
            "void main() { vec4 c = texture(t0, uv) * colour; if (two != 0) c *= texture(t1, uv); o = c; }\n";
        program_ = glCreateProgram();
        // Compile results are not asked for one by one: a shader that failed to compile makes the
        // link fail, and the link status below catches it.
        for (auto [type, source] : {std::pair{GL_VERTEX_SHADER, vs}, std::pair{GL_FRAGMENT_SHADER, fs}}) {
            const GLuint shader = glCreateShader(type);
            glShaderSource(shader, 1, &source, nullptr);
            glCompileShader(shader);
            glAttachShader(program_, shader);
        }
        glLinkProgram(program_);
        GLint linked = 0;
        glGetProgramiv(program_, GL_LINK_STATUS, &linked);
        if (!linked) return Fail(error, "the floor's program did not link");
        glUseProgram(program_);
        // glUniform calls act on the program in use, so these must follow glUseProgram. The values
        // stay with the program and need no repeating per draw.
        glUniform1i(glGetUniformLocation(program_, "t0"), 0);
        glUniform1i(glGetUniformLocation(program_, "t1"), 1);
        // The alpha of 0.75 stands beside the device's texture factor, whose alpha 0xC0 is 192 /
        // 255, about 0.753.
        glUniform4f(glGetUniformLocation(program_, "colour"), 0.8f, 0.8f, 0.8f, 0.75f);
        two_ = glGetUniformLocation(program_, "two");

        // Strip order: lower left, lower right, upper left, upper right. The two triangles share a
        // diagonal and cover the whole viewport.
        const float quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
        GLuint vao = 0, vbo = 0;
        // A core profile draws nothing without a vertex array object. It stays bound, so Draw has
        // no vertex setup to do.
        glGenVertexArrays(1, &vao);
        glBindVertexArray(vao);
        glGenBuffers(1, &vbo);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);

        // Both lists keep one entry per layer in the order of kLayers, because Draw uses the
        // layer's index for them too. A layer without a second texture gets 0 to hold its place.
        for (const Layer& layer : kLayers) {
            textures_.push_back(Texture(layer.size));
            seconds_.push_back(layer.second ? Texture(layer.size) : 0);
        }
        // Draws test depth but do not write it, so the buffer keeps its cleared value and every
        // quad of a batch passes and is shaded in full.
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_FALSE);
        glEnable(GL_BLEND);
        return true;
    }

    // Sets up one layer, clears, and returns the mean milliseconds per draw of a batch. The caller
    // must pass an index within kLayers and at least one draw, since the time is divided by the
    // count.
    double Draw(std::size_t which, int draws) {
        const Layer& layer = kLayers[which];
        const GLenum minFilter = layer.mipNearest ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR;
        for (int unit = 0; unit < 2; ++unit) {
            glActiveTexture(GL_TEXTURE0 + unit);
            // For a layer without a second texture this binds 0 to unit 1, which takes the
            // previous layer's texture off it.
            glBindTexture(GL_TEXTURE_2D, unit == 0 ? textures_[which] : seconds_[which]);
            // The minifying filter belongs to the bound texture object, so it has to be set after
            // the bind.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
        }
        glUniform1i(two_, layer.second ? 1 : 0);
        if (layer.additive)
            glBlendFunc(GL_ONE, GL_ONE);
        else
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // In eight bits this colour is 26, 26, 51, the values the centre check below looks for and
        // the same as the device's 0x1A1A33. Change them together.
        glClearColor(0.1f, 0.1f, 0.2f, 1.0f);
        glDepthMask(GL_TRUE);  // clears obey the depth mask
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDepthMask(GL_FALSE);
        // Waits for the setup and the clear, so that their cost stays outside the timed part.
        glFinish();
        const double start = NowMs();
        for (int i = 0; i < draws; ++i) glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        // GL may return from a draw call long before the pixels are done; without this finish the
        // clock would mostly show the cost of queuing.
        glFinish();
        const double ms = (NowMs() - start) / draws;
        // A draw that left the clear colour drew nothing: the figure would mean nothing.
        std::uint8_t centre[4] = {};
        // Read after the time is taken, so the transfer is not counted. The spot's alpha is
        // highest around the centre, so a quad that was drawn changes this pixel.
        glReadPixels(kWidth / 2, kHeight / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, centre);
        drew_ = drew_ && !(centre[0] == 26 && centre[1] == 26 && centre[2] == 51);
        return ms;
    }

    bool Drew() const { return drew_; }

private:
    bool Fail(std::string& error, const char* what) {
        error = what;
        return false;
    }
    // Uploads the full chain. With a mipmapping filter a texture that lacks a level is incomplete
    // and would not give its own pixels. The texture is left bound, and Draw binds its own
    // afterwards.
    GLuint Texture(int size) {
        GLuint t = 0;
        glGenTextures(1, &t);
        glBindTexture(GL_TEXTURE_2D, t);
        for (int level = 0; level < Levels(size); ++level) {
            const int s = std::max(1, size >> level);
            glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, s, s, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                         Pixels(size, level).data());
        }
        // 256 texels stretched over 800 pixels is a magnification of about 3.1, so this filter
        // matters as much as the minifying one.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        return t;
    }

    EGLDisplay display_ = EGL_NO_DISPLAY;
    EGLContext context_ = EGL_NO_CONTEXT;
    GLuint fbo_ = 0, program_ = 0;
    // Until Open has looked it up this is -1, a location for which GL silently ignores glUniform
    // calls.
    GLint two_ = -1;
    // Starts true and can only turn false, so one blank batch in any round marks the whole run.
    bool drew_ = true;
    std::vector<GLuint> textures_, seconds_;
};

// ---- the device ----

struct Vertex {
    // The order of the fields is fixed by the vertex format D3DFVF_XYZ | D3DFVF_NORMAL |
    // D3DFVF_TEX2: position, normal, then two pairs of texture coordinates. Ten floats make a
    // stride of 40 bytes, passed as sizeof(Vertex).
    float x, y, z;
    float nx, ny, nz;
    float u0, v0, u1, v1;
};

// The Direct3D counterpart of Floor, with the same Open, Draw and Drew. Open leaves the lights,
// transforms, vertex format and stream set for good; Draw sets what differs between layers. The
// destructor gives back the references it holds.
class Device {
public:
    bool Open(std::string& error) {
        d3d_ = Direct3DCreate8ByName("gl", D3D_SDK_VERSION);
        if (!d3d_) {
            error = "no OpenGL device";
            return false;
        }
        D3DPRESENT_PARAMETERS pp = WindowedPresentation(kWidth, kHeight);
        if (d3d_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device_) !=
            D3D_OK) {
            error = "the OpenGL device cannot be created";
            return false;
        }
        for (const Layer& layer : kLayers) {
            textures_.push_back(Texture(layer.size));
            seconds_.push_back(layer.second ? Texture(layer.size) : nullptr);
        }
        // With three identity transforms the vertex positions are already clip coordinates, so the
        // corners at -1 and 1 fill the target as the floor's do.
        D3DMATRIX identity{};
        identity._11 = identity._22 = identity._33 = identity._44 = 1.0f;
        device_->SetTransform(D3DTS_WORLD, &identity);
        device_->SetTransform(D3DTS_VIEW, &identity);
        device_->SetTransform(D3DTS_PROJECTION, &identity);
        // The night's lighting: three directional lights on a white material.
        device_->SetRenderState(D3DRS_LIGHTING, TRUE);
        for (DWORD i = 0; i < 3; ++i) {
            D3DLIGHT8 light{};
            light.Type = D3DLIGHT_DIRECTIONAL;
            light.Diffuse = {0.5f, 0.5f, 0.5f, 1.0f};
            // The x part runs -0.3, 0, 0.3 over the three lights. All shine towards +z, against
            // the quad's normal of -z, so each one contributes to the lit colour.
            light.Direction = {0.3f * static_cast<float>(i) - 0.3f, -0.2f, 1.0f};
            device_->SetLight(i, &light);
            device_->LightEnable(i, TRUE);
        }
        D3DMATERIAL8 material{};
        material.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
        material.Ambient = {1.0f, 1.0f, 1.0f, 1.0f};
        device_->SetMaterial(&material);
        device_->SetRenderState(D3DRS_AMBIENT, 0xFF404040);
        // The same depth rules as the floor: test with less-or-equal, write nothing, so each quad
        // in a batch passes.
        device_->SetRenderState(D3DRS_ZENABLE, TRUE);
        device_->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
        device_->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
        // Without culling the winding of the strip does not matter.
        device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        // Only the alpha of this factor is used, by the alpha stage in Draw: 0xC0 is the fading
        // factor of about 0.75.
        device_->SetRenderState(D3DRS_TEXTUREFACTOR, 0xC0FFFFFF);
        device_->SetVertexShader(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX2);
        const float corners[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
        Vertex quad[4];
        for (int i = 0; i < 4; ++i) {
            // Direct3D puts v = 0 at the top, so y = 1 gives 0 and y = -1 gives 1. The floor
            // counts v the other way, but the spot is symmetric and the pictures agree.
            const float u = corners[i][0] * 0.5f + 0.5f, v = 0.5f - corners[i][1] * 0.5f;
            quad[i] = {corners[i][0], corners[i][1], 0.5f, 0.0f, 0.0f, -1.0f, u, v, u, v};
        }
        // A vertex buffer of its own, as the engine's meshes have: nothing is uploaded per draw.
        BYTE* memory = nullptr;
        // The lock is tried only when the buffer was created, so quad_ is valid there.
        if (device_->CreateVertexBuffer(sizeof quad, D3DUSAGE_WRITEONLY, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX2,
                                        D3DPOOL_MANAGED, &quad_) != D3D_OK ||
            quad_->Lock(0, sizeof quad, &memory, 0) != D3D_OK) {
            error = "no vertex buffer";
            return false;
        }
        std::memcpy(memory, quad, sizeof quad);
        quad_->Unlock();
        // Set once and kept: Draw never sets the stream or the vertex format again.
        device_->SetStreamSource(0, quad_, sizeof(Vertex));
        return true;
    }

    // Resources go first, then the device, then the Direct3D object. The null checks cover an Open
    // that stopped half way and layers without a second texture.
    ~Device() {
        for (IDirect3DTexture8* t : textures_) t->Release();
        for (IDirect3DTexture8* t : seconds_)
            if (t) t->Release();
        if (quad_) quad_->Release();
        if (device_) device_->Release();
        if (d3d_) d3d_->Release();
    }

    // Takes the same arguments as the floor's Draw and gives the same figure. Texture stage states
    // persist between calls, so each layer states its whole setup and does not rely on what the
    // previous one left.
    double Draw(std::size_t which, int draws) {
        const Layer& layer = kLayers[which];
        device_->SetTexture(0, textures_[which]);
        // In stage 0 the current colour is the lit vertex colour, so colour is light times
        // texture.
        device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_CURRENT);
        device_->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TEXTURE);
        // Alpha is the texture's alpha times the factor's: the centre's 255 would end as 192. The
        // vertex alpha takes no part.
        device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        device_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        device_->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_TFACTOR);
        device_->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
        for (DWORD stage = 0; stage < 2; ++stage) {
            device_->SetTextureStageState(stage, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
            device_->SetTextureStageState(stage, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
            // A point mip filter with a linear minifying filter is what GL calls
            // LINEAR_MIPMAP_NEAREST.
            device_->SetTextureStageState(stage, D3DTSS_MIPFILTER, layer.mipNearest ? D3DTEXF_POINT : D3DTEXF_LINEAR);
        }
        // Stage 1 multiplies the result of stage 0 by the second texture through the second
        // coordinate set, and disabling stage 2 ends the chain there.
        if (layer.second) {
            device_->SetTexture(1, seconds_[which]);
            device_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
            device_->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_CURRENT);
            device_->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_TEXTURE);
            device_->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
            device_->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
            device_->SetTextureStageState(1, D3DTSS_ALPHAARG2, D3DTA_TEXTURE);
            device_->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
            device_->SetTextureStageState(2, D3DTSS_COLOROP, D3DTOP_DISABLE);
        } else {
            // After the scroller the next round starts again at a one-texture layer. Without this,
            // stage 1 would still multiply the scroller's second texture in.
            device_->SetTexture(1, nullptr);
            device_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        }
        device_->SetRenderState(D3DRS_SRCBLEND, layer.additive ? D3DBLEND_ONE : D3DBLEND_SRCALPHA);
        device_->SetRenderState(D3DRS_DESTBLEND, layer.additive ? D3DBLEND_ONE : D3DBLEND_INVSRCALPHA);
        // Direct3D's Clear is not held back by ZWRITEENABLE, so the depth write state needs no
        // switching here as it does on the floor.
        device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF1A1A33, 1.0f, 0);
        device_->BeginScene();
        // One draw before the clock, so that work put off until the first draw with these states
        // stays out of the figure.
        device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
        device_->EndScene();
        D3D8GlFinish(device_);
        const double start = NowMs();
        device_->BeginScene();
        for (int i = 0; i < draws; ++i) device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
        device_->EndScene();
        // As on the floor, the time counts only when the queued draws are complete.
        D3D8GlFinish(device_);
        const double ms = (NowMs() - start) / draws;
        IDirect3DSurface8* back = nullptr;
        D3DLOCKED_RECT lr{};
        if (device_->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back) == D3D_OK &&
            back->LockRect(&lr, nullptr, D3DLOCK_READONLY) == D3D_OK) {
            // Pitch is in bytes and the pointer in 32-bit pixels, hence the division by 4. With a
            // pitch of 3200 the centre is element 300 * 800 + 400 = 240400.
            const DWORD centre = static_cast<const DWORD*>(lr.pBits)[(kHeight / 2) * (lr.Pitch / 4) + kWidth / 2];
            // The top byte is masked off, so the comparison is on colour alone.
            drew_ = drew_ && (centre & 0xFFFFFF) != 0x1A1A33;
            back->UnlockRect();
        } else {
            // A back buffer that cannot be read counts as not drawn, since nothing then vouches
            // for the time.
            drew_ = false;
        }
        // Outside the branches because the surface may have been handed over even when its lock
        // failed.
        if (back) back->Release();
        return ms;
    }

    bool Drew() const { return drew_; }

private:
    IDirect3DTexture8* Texture(int size) {
        IDirect3DTexture8* t = nullptr;
        // A level count of 0 asks for the full chain down to 1 x 1, and the loop below fills as
        // many levels as the texture reports.
        if (device_->CreateTexture(size, size, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t) != D3D_OK) return nullptr;
        for (UINT level = 0; level < t->GetLevelCount(); ++level) {
            D3DLOCKED_RECT lr{};
            t->LockRect(level, &lr, nullptr, 0);
            const int s = std::max(1, size >> level);
            const std::vector<std::uint32_t> p = Pixels(size, static_cast<int>(level));
            // Copied row by row, because the locked rows may be further apart than s * 4 bytes.
            for (int y = 0; y < s; ++y)
                std::memcpy(static_cast<BYTE*>(lr.pBits) + y * lr.Pitch, p.data() + static_cast<std::size_t>(y) * s,
                            static_cast<std::size_t>(s) * 4);
            t->UnlockRect(level);
        }
        return t;
    }

    IDirect3D8* d3d_ = nullptr;
    IDirect3DDevice8* device_ = nullptr;
    std::vector<IDirect3DTexture8*> textures_, seconds_;
    IDirect3DVertexBuffer8* quad_ = nullptr;
    bool drew_ = true;
};

// Runs jobs on a thread of its own, one at a time, while the caller waits: the floor's context
// stays current there and never meets the device's.
class FloorThread {
public:
    FloorThread() : thread_([this] { Loop(); }) {}
    // An empty job is the signal to stop. Run returns once the loop has taken it, and the join
    // then waits for the thread to end.
    ~FloorThread() {
        Run({});
        thread_.join();
    }
    // Returns only when the job has finished, so a job may capture the caller's locals by
    // reference, as main does. It is made for one caller at a time; a second would overwrite job_.
    void Run(std::function<void()> job) {
        std::unique_lock lock(mutex_);
        job_ = std::move(job);
        pending_ = true;
        wake_.notify_all();
        // Waiting releases the mutex, which is what lets the loop pick the job up. The same
        // condition variable serves both directions, told apart by the value of pending_.
        wake_.wait(lock, [&] { return !pending_; });
    }

private:
    void Loop() {
        for (;;) {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return pending_; });
            std::function<void()> job = std::move(job_);
            const bool stop = !job;
            // The job runs with the mutex held, so a job must not call Run on the same object: it
            // would wait for itself.
            if (job) job();
            // Cleared for the stop signal as well, before the return; otherwise the destructor
            // would wait in Run for ever.
            pending_ = false;
            wake_.notify_all();
            if (stop) return;
        }
    }
    std::mutex mutex_;
    std::condition_variable wake_;
    std::function<void()> job_;
    bool pending_ = false;
    // Declared last so that the mutex, the condition variable and pending_ exist before the new
    // thread starts to use them.
    std::thread thread_;
};

}  // namespace

int main(int argc, char** argv) {
    const bench::CommandLine line(
        {"bench_d3d8_layers",
         "  The night's full-screen layers at 800 x 600: the OpenGL device beside a minimal OpenGL 3.3\n"
         "  program drawing the same quads with the same texture, filter, blend and depth state.\n",
         "  --rounds N        rounds, each side in turn (default 7)\n"
         "  --draws N         draws per round and layer (default 100)\n",
         {{"--rounds", true}, {"--draws", true}},
         false},
        argc, argv);
    const lumare::cli::Arguments& args = line.Args();
    if (args.Exit()) return *args.Exit();
    const int rounds = bench::ParseCount(args.Value("--rounds").value_or("7"));
    const int draws = bench::ParseCount(args.Value("--draws").value_or("100"));
    // Zero is refused because no rounds would leave nothing to take a median of, and no draws
    // would divide by zero in Draw.
    if (rounds == 0 || draws == 0) return args.Refuse("--rounds and --draws take counts of 1 or more");

    std::string error;
    FloorThread floorThread;
    Floor floor;
    bool floorOpen = false;
    // Open and every Draw of the floor go through this thread, where its context is current. The
    // device is opened and drawn on the main thread.
    floorThread.Run([&] { floorOpen = floor.Open(error); });
    if (!floorOpen) {
        std::fprintf(stderr, "bench_d3d8_layers: the floor program: %s\n", error.c_str());
        return 1;
    }
    Device device;
    if (!device.Open(error)) {
        std::fprintf(stderr, "bench_d3d8_layers: %s\n", error.c_str());
        return 1;
    }
    std::printf("load average before: %s\n", cold::LoadAverage().c_str());
    const std::size_t layers = std::size(kLayers);
    std::vector<std::vector<double>> floorMs(layers), deviceMs(layers), ratios(layers);
    // One unmeasured round: the rasteriser compiles its code for each state on first use.
    for (std::size_t i = 0; i < layers; ++i) {
        floorThread.Run([&] { floor.Draw(i, 2); });
        device.Draw(i, 2);
    }
    // The sides alternate within each layer and round, so a change in the machine's load tends to
    // touch both figures of a pair.
    for (int round = 0; round < rounds; ++round)
        for (std::size_t i = 0; i < layers; ++i) {
            double f = 0;
            floorThread.Run([&] { f = floor.Draw(i, draws); });
            const double d = device.Draw(i, draws);
            floorMs[i].push_back(f);
            deviceMs[i].push_back(d);
            // The ratio is formed per round from two neighbouring batches, and its median is taken
            // later. It can therefore differ from the quotient of the two printed medians.
            ratios[i].push_back(d / f);
        }
    // Checked before any figure is printed, so a side that left the clear colour even once ends
    // the run with an error.
    if (!floor.Drew() || !device.Drew()) {
        std::fprintf(stderr, "bench_d3d8_layers: the %s drew nothing\n", floor.Drew() ? "device" : "floor program");
        return 1;
    }
    std::printf("%d rounds of %d full-screen draws per layer, ms per draw, median [min-max]\n", rounds, draws);
    std::printf("%-12s %-22s %-22s %s\n", "layer", "floor", "device", "device / floor");
    for (std::size_t i = 0; i < layers; ++i) {
        // Takes its own copy, because sorting puts the samples out of round order. The samples
        // 0.52, 0.50 and 0.61 become "0.520 [0.500-0.610]", 19 characters in a column of 22.
        auto spread = [](std::vector<double> v, const char* format) {
            std::sort(v.begin(), v.end());
            char a[32], b[32], c[32];
            std::snprintf(a, sizeof a, format, cold::Median(v));
            std::snprintf(b, sizeof b, format, v.front());
            std::snprintf(c, sizeof c, format, v.back());
            return std::string(a) + " [" + b + "-" + c + "]";
        };
        std::printf("%-12s %-22s %-22s %s\n", kLayers[i].name, spread(floorMs[i], "%.3f").c_str(),
                    spread(deviceMs[i], "%.3f").c_str(), spread(ratios[i], "%.2f").c_str());
    }
    std::printf("load average after: %s\n", cold::LoadAverage().c_str());
    return 0;
}

/*
 * Creates OpenGL or OpenGL ES contexts without a window, through EGL. CreateOffscreenContext opens
 * a display, binds the API, picks a config where one is needed, creates the context and a tiny
 * surface if the driver demands it, and makes the context current on the calling thread. Failures
 * return null with a reason in the error string. The resulting object owns its context and surface
 * but not the display, which the process shares.
 */
#include "platform/d3d8/gl/GlContext.h"
#include "platform/d3d8/gl/RasterThreads.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdlib>
#include <cstring>

namespace d3d8gl {
namespace {

class EglContext final : public GlContext {
public:
    EglContext(EGLDisplay display, EGLContext context, EGLSurface surface, bool es)
        : display_(display), context_(context), surface_(surface), es_(es) {}
    ~EglContext() override {
        // EGL puts off destroying a context that is still current, so it is released before the
        // two destroy calls.
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (surface_ != EGL_NO_SURFACE) eglDestroySurface(display_, surface_);
        eglDestroyContext(display_, context_);
        // The display stays initialised: EGL displays are per process and other devices
        // (tests create many) reuse it.
    }
    // The surface may be EGL_NO_SURFACE, which EGL accepts here on displays with the surfaceless
    // extension.
    bool MakeCurrent() override { return eglMakeCurrent(display_, surface_, surface_, context_) == EGL_TRUE; }
    void Swap() override {}
    bool SetSwapInterval(int) override { return false; }
    void DrawableSize(int& width, int& height) const override { width = height = 0; }
    bool HasWindow() const override { return false; }
    bool IsEs() const override { return es_; }
    void* ProcAddress(const char* name) const override { return reinterpret_cast<void*>(eglGetProcAddress(name)); }

private:
    EGLDisplay display_;
    EGLContext context_;
    EGLSurface surface_;
    bool es_;
};

// Matches whole names in a space-separated list, since strstr alone would accept a prefix. Looking
// for EGL_A in "EGL_AB EGL_A", the first hit is followed by B and skipped, and the second ends the
// string and counts. The name must not be empty, or the search would not advance.
bool HasExtension(const char* list, const char* name) {
    if (list == nullptr) return false;
    const std::size_t n = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += n) {
        if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
    }
    return false;
}

EGLDisplay OpenDisplay(std::string& error) {
    // May be null where EGL has no client extensions; HasExtension then answers false.
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    EGLDisplay display = EGL_NO_DISPLAY;
    // Surfaceless needs no X server or GPU node, so tests run anywhere Mesa is installed.
    if (getPlatformDisplay != nullptr && HasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
        display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    }
    // Reached both when the surfaceless platform is not offered and when opening it failed.
    if (display == EGL_NO_DISPLAY) display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (display == EGL_NO_DISPLAY) {
        error = "no EGL display";
        return EGL_NO_DISPLAY;
    }
    EGLint major = 0, minor = 0;
    // Initialising a display again is harmless, which matters because the destructor leaves it
    // initialised.
    if (eglInitialize(display, &major, &minor) != EGL_TRUE) {
        error = "eglInitialize failed";
        return EGL_NO_DISPLAY;
    }
    return display;
}

}  // namespace

std::unique_ptr<GlContext> CreateOffscreenContext(bool software, std::string& error, GlProfile profile) {
    // Has to come before the display is opened, as Mesa reads the variable while loading its
    // driver. It stays set for the process, so later contexts are affected too.
    if (software) setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    const bool es = profile == GlProfile::Es30;
    EGLDisplay display = OpenDisplay(error);
    if (display == EGL_NO_DISPLAY) return nullptr;
    // Selects the API for this thread, and eglCreateContext below makes a context of the bound
    // kind, so the order matters.
    if (eglBindAPI(es ? EGL_OPENGL_ES_API : EGL_OPENGL_API) != EGL_TRUE) {
        error = es ? "EGL offers no OpenGL ES" : "EGL offers no desktop OpenGL";
        return nullptr;
    }
    const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
    const bool surfaceless = HasExtension(extensions, "EGL_KHR_surfaceless_context");
    const bool configless = HasExtension(extensions, "EGL_KHR_no_config_context") ||
                            HasExtension(extensions, "EGL_MESA_configless_context");

    EGLConfig config = nullptr;
    // A config can be left out only if the driver needs it neither for a pbuffer nor for the
    // context; otherwise config stays null and is passed as "no config".
    if (!surfaceless || !configless) {
        const EGLint wanted[] = {EGL_SURFACE_TYPE,
                                 EGL_PBUFFER_BIT,
                                 EGL_RENDERABLE_TYPE,
                                 es ? EGL_OPENGL_ES3_BIT : EGL_OPENGL_BIT,
                                 EGL_RED_SIZE,
                                 8,
                                 EGL_GREEN_SIZE,
                                 8,
                                 EGL_BLUE_SIZE,
                                 8,
                                 EGL_NONE};
        EGLint count = 0;
        if (eglChooseConfig(display, wanted, &config, 1, &count) != EGL_TRUE || count == 0) {
            error = es ? "no EGL config for an OpenGL ES 3 pbuffer" : "no EGL config for an OpenGL pbuffer";
            return nullptr;
        }
    }
    // The profile mask applies to desktop OpenGL, so ES has a list of its own.
    const EGLint contextAttributes[] = {
        EGL_CONTEXT_MAJOR_VERSION,           3,       EGL_CONTEXT_MINOR_VERSION, 3, EGL_CONTEXT_OPENGL_PROFILE_MASK,
        EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    // ES 3.0 or any newer ES the driver returns: the device keeps to 3.0 (GlDialect.h).
    const EGLint esAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, es ? esAttributes : contextAttributes);
    if (context == EGL_NO_CONTEXT) {
        error = es ? "no OpenGL ES 3.0 context through EGL" : "no OpenGL 3.3 core context through EGL";
        return nullptr;
    }
    EGLSurface surface = EGL_NO_SURFACE;
    // Without the surfaceless extension a context cannot become current without a surface; one
    // pixel is enough for that.
    if (!surfaceless) {
        const EGLint size[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
        surface = eglCreatePbufferSurface(display, config, size);
        if (surface == EGL_NO_SURFACE) {
            // No EglContext owns the context yet, so it is destroyed by hand.
            eglDestroyContext(display, context);
            error = "no EGL pbuffer surface";
            return nullptr;
        }
    }
    // From here the destructor releases context and surface, so the failure path below needs no
    // cleanup.
    auto result = std::make_unique<EglContext>(display, context, surface, es);
    if (!result->MakeCurrent()) {
        error = "eglMakeCurrent failed";
        return nullptr;
    }
    if (SoftwareRenderer()) KeepRasterThreadsApart();
    return result;
}

}  // namespace d3d8gl

// The device's GL context in the browser: one WebGL2 context on the page's canvas, made the
// first time a context is asked for and kept for the page's life. The device draws into
// framebuffers of its own either way; a context given for a window shows them on the canvas,
// and the browser puts the canvas on the screen when the frame's turn of the loop returns, so
// there is nothing to swap and no interval to set (requestAnimationFrame paces the frames).
// The adapter's probe asks for a throwaway context: it gets the same one, which it must not end.
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <cstring>

#include "platform/d3d8/gl/GlContext.h"

namespace d3d8gl {
namespace {

constexpr const char* kCanvas = "#canvas";

// The WebGL extensions the device may use, turned on where the browser has them: WebGL only lets
// a page use an extension it has asked for, while the device learns of them from the GL list.
constexpr const char* kExtensions[] = {"EXT_clip_control", "EXT_depth_clamp", "EXT_texture_filter_anisotropic"};

// glClipControlEXT, which emscripten's GL bindings lack: the extension's own call.
EM_JS(void, ClipControlInPage, (unsigned origin, unsigned depth), {
    var extension = GLctx.getExtension("EXT_clip_control");
    if (extension) extension.clipControlEXT(origin, depth);
});

void ClipControl(unsigned origin, unsigned depth) { ClipControlInPage(origin, depth); }

EMSCRIPTEN_WEBGL_CONTEXT_HANDLE PageContext(std::string& error) {
    static EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = 0;
    if (context > 0) return context;
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 2;
    attributes.minorVersion = 0;
    // The canvas only receives finished frames: no depth, stencil or samples of its own, no
    // alpha to blend with the page.
    attributes.alpha = EM_FALSE;
    attributes.depth = EM_FALSE;
    attributes.stencil = EM_FALSE;
    attributes.antialias = EM_FALSE;
    attributes.premultipliedAlpha = EM_FALSE;
    // Not kept after the frame is shown: every frame is drawn whole anyway, and Chromium's copy
    // of a kept canvas leaves the read framebuffer unbound behind the device's back, so that the
    // next frame's present and read-back see the canvas instead of the device's back buffer.
    attributes.preserveDrawingBuffer = EM_FALSE;
    attributes.enableExtensionsByDefault = EM_TRUE;
    context = emscripten_webgl_create_context(kCanvas, &attributes);
    if (context <= 0) {
        error = "no WebGL2 context on the page's canvas (error " + std::to_string(static_cast<long>(context)) +
                "): the browser lacks WebGL2 or has it turned off";
        context = 0;
        return context;
    }
    for (const char* extension : kExtensions) emscripten_webgl_enable_extension(context, extension);
    return context;
}

class WebGlContext final : public GlContext {
public:
    WebGlContext(EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context, bool window) : context_(context), window_(window) {}
    bool MakeCurrent() override { return emscripten_webgl_make_context_current(context_) == EMSCRIPTEN_RESULT_SUCCESS; }
    void Swap() override {}
    bool SetSwapInterval(int) override { return false; }
    void DrawableSize(int& width, int& height) const override {
        width = height = 0;
        if (window_) emscripten_webgl_get_drawing_buffer_size(context_, &width, &height);
    }
    bool HasWindow() const override { return window_; }
    bool IsEs() const override { return true; }
    void* ProcAddress(const char* name) const override {
        if (std::strcmp(name, "glClipControlEXT") == 0 &&
            emscripten_webgl_enable_extension(context_, "EXT_clip_control"))
            return reinterpret_cast<void*>(&ClipControl);
        return nullptr;
    }

private:
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context_;
    bool window_;
};

std::unique_ptr<GlContext> Make(bool window, std::string& error) {
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = PageContext(error);
    if (context == 0) return nullptr;
    auto result = std::make_unique<WebGlContext>(context, window);
    if (!result->MakeCurrent()) {
        error = "the page's WebGL2 context could not be made current";
        return nullptr;
    }
    return result;
}

}  // namespace

// The page has no displays for the device to enumerate, so the device always asks for an
// "offscreen" context; on the page that is the canvas's, which shows what is presented.
std::unique_ptr<GlContext> CreateOffscreenContext(bool, std::string& error, GlProfile) { return Make(true, error); }

std::unique_ptr<GlContext> CreateWindowContext(SDL_Window*, bool, std::string& error) { return Make(true, error); }

}  // namespace d3d8gl

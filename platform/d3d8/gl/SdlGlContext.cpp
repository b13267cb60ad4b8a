#include "platform/d3d8/gl/GlContext.h"

#include <SDL.h>

#include <cstdlib>

namespace d3d8gl {
namespace {

class SdlGlContext final : public GlContext {
public:
    SdlGlContext(SDL_Window* window, SDL_GLContext context) : window_(window), context_(context) {}
    ~SdlGlContext() override { SDL_GL_DeleteContext(context_); }
    bool MakeCurrent() override { return SDL_GL_MakeCurrent(window_, context_) == 0; }
    void Swap() override { SDL_GL_SwapWindow(window_); }
    bool SetSwapInterval(int interval) override { return SDL_GL_SetSwapInterval(interval) == 0; }
    void DrawableSize(int& width, int& height) const override { SDL_GL_GetDrawableSize(window_, &width, &height); }
    bool HasWindow() const override { return true; }

private:
    SDL_Window* window_;
    SDL_GLContext context_;
};

}  // namespace

std::unique_ptr<GlContext> CreateWindowContext(SDL_Window* window, bool software, std::string& error) {
    if (window == nullptr) {
        error = "no SDL window";
        return nullptr;
    }
    if ((SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL) == 0) {
        error = "the window was not created for OpenGL (SDL_WINDOW_OPENGL)";
        return nullptr;
    }
    if (software) setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    // The device renders into its own framebuffers; the window's needs no depth or samples.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (context == nullptr) {
        error = std::string("no OpenGL 3.3 core context on the window: ") + SDL_GetError();
        return nullptr;
    }
    auto result = std::make_unique<SdlGlContext>(window, context);
    if (!result->MakeCurrent()) {
        error = std::string("SDL_GL_MakeCurrent failed: ") + SDL_GetError();
        return nullptr;
    }
    return result;
}

}  // namespace d3d8gl

#include "platform/d3d8/gl/GlApi.h"
#include "platform/d3d8/gl/GlContext.h"
#include "platform/d3d8/gl/RasterThreads.h"
#include "platform/d3d8/gl/X11ShmImage.h"

#include <SDL.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace d3d8gl {
namespace {

// Owns the context but not the window, so the window has to outlive this object.
class SdlGlContext final : public GlContext {
public:
    SdlGlContext(SDL_Window* window, SDL_GLContext context) : window_(window), context_(context) {}
    ~SdlGlContext() override { SDL_GL_DeleteContext(context_); }
    // SDL reports success as 0, which is turned into true here and in SetSwapInterval.
    bool MakeCurrent() override { return SDL_GL_MakeCurrent(window_, context_) == 0; }
    void Swap() override { SDL_GL_SwapWindow(window_); }
    bool SetSwapInterval(int interval) override { return SDL_GL_SetSwapInterval(interval) == 0; }
    // Size in pixels, which can be larger than the window's size on high-DPI displays.
    void DrawableSize(int& width, int& height) const override { SDL_GL_GetDrawableSize(window_, &width, &height); }
    bool HasWindow() const override { return true; }

private:
    SDL_Window* window_;
    SDL_GLContext context_;
};

// A software rasteriser finishes a frame only when asked to show it, and a read of the frame
// in the context that drew it (the copy into the window) waits there for all of its
// rasterisation; whatever the drawing thread does next (the show sleeps between frames) then
// adds onto it. Here the device draws in a context of its own on a hidden window and hands
// each finished frame over; a thread of ours waits for the frame, copies it into the window in
// a second context, which waits for nothing of the device's, and swaps, while the device goes
// on with the next frame. The device draws over its colour buffer again only once the copy is
// done, so a frame is shown at most one frame late and never torn. On X11, a frame shown at its
// own size is read into shared memory and put on the window instead: a copy into the window's
// framebuffer would be one more pass of the rasteriser over every pixel, on the cores the next
// frame is drawn on, and its swap a second copy.
class HandoverContext final : public GlContext {
public:
    HandoverContext(SDL_Window* window, SDL_GLContext presenter, SDL_Window* hidden, SDL_GLContext device,
                    std::unique_ptr<X11ShmImage> image)
        : window_(window), hidden_(hidden), presenter_(presenter), device_(device), image_(std::move(image)) {
        // The device draws and hands frames over from the thread that makes it, which wakes
        // between frames while the rasteriser's threads keep every core busy.
        ShortTimeSlices();
        thread_ = std::thread([this] { Run(); });
        SDL_AddEventWatch(OnWindowEvent, this);
        std::lock_guard lock(LiveMutex());
        Live().push_back(this);
    }

    ~HandoverContext() override {
        SDL_DelEventWatch(OnWindowEvent, this);
        {
            std::lock_guard lock(LiveMutex());
            Live().erase(std::find(Live().begin(), Live().end(), this));
        }
        StopPresenting();
        SDL_GL_MakeCurrent(hidden_, device_);
        for (Frame& frame : queue_) glDeleteSync(frame.fence);
        SDL_GL_DeleteContext(presenter_);
        SDL_GL_DeleteContext(device_);
        SDL_DestroyWindow(hidden_);
    }

    bool MakeCurrent() override { return SDL_GL_MakeCurrent(hidden_, device_) == 0; }

    bool TakesFrames() const override { return true; }

    void HandOver(const FrameCopy& copy) override {
        // Registered once the driver has drawn, and so set up its compiler: exit handlers run
        // newest first, so this one runs before any the compiler registered for its own state.
        static const bool stopsAtExit = std::atexit(StopAllPresenters) == 0;
        (void)stopsAtExit;
        // The previous frame is out of the colour buffer before this one's draws reach it.
        AwaitTaken();
        GLsync fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        glFlush();  // starts the rasteriser on the frame
        {
            std::lock_guard lock(mutex_);
            if (stop_) {
                glDeleteSync(fence);  // the program is ending: nothing shows frames any more
                return;
            }
            queue_.push_back({fence, copy});
        }
        wake_.notify_all();
    }

    void AwaitTaken() override {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [&] { return stop_ || queue_.empty(); });
    }

    // Frames are shown by the presenting thread only.
    void Swap() override {}

    bool SetSwapInterval(int interval) override {
        std::unique_lock lock(mutex_);
        interval_ = interval;
        intervalResult_.reset();
        wake_.notify_all();
        done_.wait(lock, [&] { return stop_ || intervalResult_.has_value(); });
        return intervalResult_.value_or(false);
    }

    void DrawableSize(int& width, int& height) const override { SDL_GL_GetDrawableSize(window_, &width, &height); }
    bool HasWindow() const override { return true; }

private:
    struct Frame {
        GLsync fence;  // the device's draws of the frame are done
        FrameCopy copy;
    };

    // The presenting thread ends before the program's exit handlers and static destructors run:
    // exit() (a fatal error at start-up) while it is in the driver, compiling its code, would
    // pull the driver's compiler away under it.
    void StopPresenting() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        done_.notify_all();
        if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
    }
    static std::mutex& LiveMutex() {
        static std::mutex* mutex = new std::mutex;  // never destroyed: used by the exit handler
        return *mutex;
    }
    static std::vector<HandoverContext*>& Live() {
        static auto* live = new std::vector<HandoverContext*>;
        return *live;
    }
    static void StopAllPresenters() {
        std::lock_guard lock(LiveMutex());
        for (HandoverContext* context : Live()) context->StopPresenting();
    }

    // Destroying a window hides it first, and SDL tells its watchers on the destroying thread
    // before the window is gone: the frames still on their way are shown then, and none after,
    // so no swap ever reaches a window that no longer exists (an X error that ends the program).
    static int OnWindowEvent(void* self, SDL_Event* event) {
        auto* context = static_cast<HandoverContext*>(self);
        if (event->type != SDL_WINDOWEVENT || event->window.windowID != SDL_GetWindowID(context->window_)) return 1;
        if (event->window.event == SDL_WINDOWEVENT_HIDDEN) {
            std::unique_lock lock(context->mutex_);
            context->done_.wait(lock,
                                [&] { return context->stop_ || (context->queue_.empty() && !context->swapping_); });
            context->shown_ = false;
        } else if (event->window.event == SDL_WINDOWEVENT_SHOWN) {
            std::lock_guard lock(context->mutex_);
            context->shown_ = true;
        }
        return 1;
    }

    static void AwaitFence(GLsync fence) {
        while (glClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, 1000000000) == GL_TIMEOUT_EXPIRED) {}
        glDeleteSync(fence);
    }

    // The presenting thread: its own context on the window, and a framebuffer of its own over
    // the device's colour buffer (objects are shared between the two contexts, framebuffers not).
    void Run() {
        SDL_GL_MakeCurrent(window_, presenter_);
        KeepRasterThreadsApart();
        ShortTimeSlices();  // it wakes for each frame the rasteriser finishes
        GLuint source = 0;
        glGenFramebuffers(1, &source);
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return stop_ || !queue_.empty() || (interval_ && !intervalResult_); });
            if (interval_ && !intervalResult_) {
                intervalResult_ = SDL_GL_SetSwapInterval(*interval_) == 0;
                done_.notify_all();
                continue;
            }
            if (stop_) break;
            const Frame frame = queue_.front();
            const bool shown = shown_;
            lock.unlock();
            AwaitFence(frame.fence);
            bool put = false;  // the frame is in the image, to be put on the window
            if (shown) {
                const FrameCopy& c = frame.copy;
                glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
                if (c.attachmentType == GL_TEXTURE)
                    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, c.attachment, 0);
                else
                    glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, c.attachment);
                int width = 0, height = 0;
                SDL_GL_GetDrawableSize(window_, &width, &height);
                put = ReadIntoImage(c, width, height);
                if (!put) CopyIntoWindow(c, width, height);
            }
            lock.lock();
            queue_.pop_front();
            swapping_ = shown;
            done_.notify_all();
            if (shown) {
                lock.unlock();
                if (!put) {
                    SDL_GL_SwapWindow(window_);
                } else if (!image_->Put(imageX_, imageY_, imageWindowW_, imageWindowH_)) {
                    image_.reset();  // the connection is gone: frames take the framebuffer's way
                }
                lock.lock();
                swapping_ = false;
                done_.notify_all();
            }
        }
        lock.unlock();
        glDeleteFramebuffers(1, &source);
        SDL_GL_MakeCurrent(window_, nullptr);
    }

    // A frame at its own size, wholly inside the window, read into the image (rows top first,
    // as the frame's are); false leaves it to the framebuffer's way.
    bool ReadIntoImage(const FrameCopy& c, int width, int height) {
        if (!image_ || c.filter != GL_NEAREST) return false;
        const int* s = c.source;
        const int* d = c.destination;  // rows as the window's: d[1] is the top edge
        const int w = s[2] - s[0], h = s[3] - s[1];
        const int x = d[0], y = height - d[1];
        if (w <= 0 || h <= 0 || d[2] - d[0] != w || d[1] - d[3] != h) return false;
        if (s[0] < 0 || s[1] < 0 || s[2] > c.sourceWidth || s[3] > c.sourceHeight) return false;
        if (x < 0 || y < 0 || x + w > width || y + h > height) return false;
        std::uint8_t* pixels = image_->Pixels(w, h);
        if (pixels == nullptr) {
            // The server would not share the memory (a remote display) or there was none to be
            // had: not tried again at every frame.
            image_.reset();
            return false;
        }
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        // Returns once the pixels are in memory: the device may draw over its buffer again.
        glReadPixels(s[0], s[1], w, h, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
        if (glGetError() != GL_NO_ERROR) return false;
        imageX_ = x;
        imageY_ = y;
        imageWindowW_ = width;
        imageWindowH_ = height;
        return true;
    }

    void CopyIntoWindow(const FrameCopy& c, int width, int height) {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        // A frame that covers the window leaves nothing to clear: the clear would be one more
        // pass over every pixel while the device waits for the copy.
        const int* d = c.destination;
        if (std::min(d[0], d[2]) > 0 || std::min(d[1], d[3]) > 0 || std::max(d[0], d[2]) < width ||
            std::max(d[1], d[3]) < height) {
            glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        glBlitFramebuffer(c.source[0], c.source[1], c.source[2], c.source[3], c.destination[0], c.destination[1],
                          c.destination[2], c.destination[3], GL_COLOR_BUFFER_BIT, c.filter);
        // The copy is done before the device may draw over its colour buffer again; the swap
        // (the picture's way to the display) need not hold it up.
        AwaitFence(glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0));
    }

    SDL_Window* window_;
    SDL_Window* hidden_;
    SDL_GLContext presenter_;
    SDL_GLContext device_;
    std::unique_ptr<X11ShmImage> image_;  // null: frames go through the window's framebuffer
    int imageX_ = 0, imageY_ = 0, imageWindowW_ = 0, imageWindowH_ = 0;  // where the image goes

    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::deque<Frame> queue_;  // frames handed over and not yet taken: at most one
    std::optional<int> interval_;
    std::optional<bool> intervalResult_;
    bool stop_ = false;
    bool shown_ = true;      // frames reach the window (not hidden, not being destroyed)
    bool swapping_ = false;  // a frame taken is on its way into the window
    std::thread thread_;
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
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (context == nullptr) {
        error = std::string("no OpenGL 3.3 core context on the window: ") + SDL_GetError();
        return nullptr;
    }
    if (SDL_GL_MakeCurrent(window, context) != 0) {
        error = std::string("SDL_GL_MakeCurrent failed: ") + SDL_GetError();
        SDL_GL_DeleteContext(context);
        return nullptr;
    }
    if (SoftwareRenderer()) {
        // The window's context becomes the presenter's; the device gets a second one that
        // shares its textures, on a hidden window it never shows.
        SDL_Window* hidden = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        SDL_GLContext device = nullptr;
        if (hidden != nullptr) {
            SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
            device = SDL_GL_CreateContext(hidden);
            SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
        }
        if (device != nullptr && SDL_GL_MakeCurrent(hidden, device) == 0) {
            const char* noShm = std::getenv("LUMARE_GL_NO_SHARED_MEMORY_PUT");
            std::unique_ptr<X11ShmImage> image;
            if (noShm == nullptr || *noShm == '\0' || *noShm == '0') image = X11ShmImage::Open(window);
            return std::make_unique<HandoverContext>(window, context, hidden, device, std::move(image));
        }
        // Without a second context the frames are shown from this thread, as on hardware.
        if (device != nullptr) SDL_GL_DeleteContext(device);
        if (hidden != nullptr) SDL_DestroyWindow(hidden);
        SDL_GL_MakeCurrent(window, context);
    }
    return std::make_unique<SdlGlContext>(window, context);
}

}  // namespace d3d8gl

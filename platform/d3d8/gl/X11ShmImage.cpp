#include "platform/d3d8/gl/X11ShmImage.h"

#include <SDL_syswm.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <vector>

namespace d3d8gl {

// XCB rather than Xlib: a failed request comes back to the caller instead of going to the
// process's one X error handler, whose default ends the program, and the connection is the
// presenting thread's alone.
struct X11ShmImage::Connection {
    xcb_connection_t* x = nullptr;
    xcb_window_t window = 0;
    xcb_gcontext_t gc = 0;
    std::uint8_t depth = 0;
    ~Connection() {
        if (x != nullptr) xcb_disconnect(x);
    }
};

namespace {

// The window's visual, when its pixels are 32 bits laid out B, G, R, X in memory: what a read
// of the frame as GL_BGRA gives. The visual GL picks may be a direct-colour one: its pixels then
// pass through the window's colour map, as those of a swap would.
bool PixelsAreBgrx(const xcb_setup_t* setup, xcb_visualid_t visual, std::uint8_t depth) {
    if (depth != 24 || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) return false;
    bool format = false;
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
        if (f.data->depth == depth) format = f.data->bits_per_pixel == 32 && f.data->scanline_pad == 32;
    if (!format) return false;
    for (auto s = xcb_setup_roots_iterator(setup); s.rem; xcb_screen_next(&s))
        for (auto d = xcb_screen_allowed_depths_iterator(s.data); d.rem; xcb_depth_next(&d)) {
            if (d.data->depth != depth) continue;
            for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
                if (v.data->visual_id == visual)
                    return (v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR ||
                            v.data->_class == XCB_VISUAL_CLASS_DIRECT_COLOR) &&
                           v.data->red_mask == 0xff0000 && v.data->green_mask == 0xff00 && v.data->blue_mask == 0xff;
        }
    return false;
}

// Waits until the server has handled every request sent so far.
bool RoundTrip(xcb_connection_t* x) {
    xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr);
    const bool answered = reply != nullptr;
    std::free(reply);
    // Errors of requests sent unchecked (the window went away) are read and dropped here.
    while (xcb_generic_event_t* event = xcb_poll_for_event(x)) std::free(event);
    return answered && xcb_connection_has_error(x) == 0;
}

}  // namespace

std::unique_ptr<X11ShmImage> X11ShmImage::Open(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
    auto c = std::make_unique<Connection>();
    c->x = xcb_connect(XDisplayString(info.info.x11.display), nullptr);
    if (xcb_connection_has_error(c->x) != 0) return nullptr;
    c->window = static_cast<xcb_window_t>(info.info.x11.window);

    xcb_shm_query_version_reply_t* shm = xcb_shm_query_version_reply(c->x, xcb_shm_query_version(c->x), nullptr);
    if (shm == nullptr) return nullptr;
    std::free(shm);
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(c->x, xcb_get_window_attributes(c->x, c->window), nullptr);
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c->x, xcb_get_geometry(c->x, c->window), nullptr);
    const bool suitable = attributes != nullptr && geometry != nullptr &&
                          PixelsAreBgrx(xcb_get_setup(c->x), attributes->visual, geometry->depth);
    if (geometry != nullptr) c->depth = geometry->depth;
    std::free(attributes);
    std::free(geometry);
    if (!suitable) return nullptr;

    c->gc = xcb_generate_id(c->x);
    const std::uint32_t black[] = {0};  // the black pixel of a true-colour visual
    if (xcb_generic_error_t* error =
            xcb_request_check(c->x, xcb_create_gc_checked(c->x, c->gc, c->window, XCB_GC_FOREGROUND, black))) {
        std::free(error);
        return nullptr;
    }
    return std::unique_ptr<X11ShmImage>(new X11ShmImage(std::move(c)));
}

X11ShmImage::X11ShmImage(std::unique_ptr<Connection> connection) : c_(std::move(connection)) {}

X11ShmImage::~X11ShmImage() {
    Release();
    if (c_->gc != 0) xcb_free_gc(c_->x, c_->gc);
}

void X11ShmImage::Release() {
    if (segment_ != 0) {
        xcb_shm_detach(c_->x, segment_);
        RoundTrip(c_->x);
        segment_ = 0;
    }
    if (pixels_ != nullptr) shmdt(pixels_);
    pixels_ = nullptr;
    width_ = height_ = 0;
}

std::uint8_t* X11ShmImage::Pixels(int width, int height) {
    if (width == width_ && height == height_ && pixels_ != nullptr) return pixels_;
    Release();
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return nullptr;
    const int id = shmget(IPC_PRIVATE, static_cast<std::size_t>(width) * height * 4, IPC_CREAT | 0600);
    if (id < 0) return nullptr;
    void* memory = shmat(id, nullptr, 0);
    if (memory == reinterpret_cast<void*>(-1)) {
        shmctl(id, IPC_RMID, nullptr);
        return nullptr;
    }
    const std::uint32_t segment = xcb_generate_id(c_->x);
    xcb_generic_error_t* error = xcb_request_check(c_->x, xcb_shm_attach_checked(c_->x, segment, id, 1));
    // Marked for removal at once: the memory goes when the server and we have both let go,
    // whatever ends the program.
    shmctl(id, IPC_RMID, nullptr);
    if (error != nullptr || xcb_connection_has_error(c_->x) != 0) {
        std::free(error);
        shmdt(memory);
        return nullptr;
    }
    pixels_ = static_cast<std::uint8_t*>(memory);
    segment_ = segment;
    width_ = width;
    height_ = height;
    return pixels_;
}

bool X11ShmImage::Put(int x, int y, int windowWidth, int windowHeight) {
    if (pixels_ == nullptr) return false;
    std::vector<xcb_rectangle_t> rest;
    auto add = [&](int rx, int ry, int rw, int rh) {
        if (rw > 0 && rh > 0)
            rest.push_back({static_cast<std::int16_t>(rx), static_cast<std::int16_t>(ry),
                            static_cast<std::uint16_t>(rw), static_cast<std::uint16_t>(rh)});
    };
    add(0, 0, windowWidth, y);                                       // above
    add(0, y + height_, windowWidth, windowHeight - (y + height_));  // below
    add(0, y, x, height_);                                           // left
    add(x + width_, y, windowWidth - (x + width_), height_);         // right
    if (!rest.empty())
        xcb_poly_fill_rectangle(c_->x, c_->window, c_->gc, static_cast<std::uint32_t>(rest.size()), rest.data());
    const auto w = static_cast<std::uint16_t>(width_);
    const auto h = static_cast<std::uint16_t>(height_);
    xcb_shm_put_image(c_->x, c_->window, c_->gc, w, h, 0, 0, w, h, static_cast<std::int16_t>(x),
                      static_cast<std::int16_t>(y), c_->depth, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, segment_, 0);
    return RoundTrip(c_->x);
}

}  // namespace d3d8gl

#pragma once

// Frames put on an X11 window from shared memory, through a display connection of their own.
// On a software rasteriser, copying a frame into the window's GL framebuffer and swapping is
// a drawn pass over every pixel and then a second copy into the server; here the frame is read
// once into memory the X server reads from.

#include <SDL.h>

#include <cstdint>
#include <memory>

namespace d3d8gl {

class X11ShmImage {
public:
    // Null where the window is not on X11, the server shares no memory with us (a remote
    // display) or the window's pixels are not 32-bit B, G, R, X.
    static std::unique_ptr<X11ShmImage> Open(SDL_Window* window);
    ~X11ShmImage();
    X11ShmImage(const X11ShmImage&) = delete;
    X11ShmImage& operator=(const X11ShmImage&) = delete;

    // Room for a width x height picture, rows top first, 4 bytes a pixel without padding;
    // null if there is no memory for it. Valid until the next call.
    std::uint8_t* Pixels(int width, int height);
    // Puts the picture at (x, y) of the window, the rest of a windowWidth x windowHeight
    // window made black first when the picture leaves some of it, and returns once the server
    // is done with the memory. False when the connection is gone.
    bool Put(int x, int y, int windowWidth, int windowHeight);

private:
    struct Connection;
    explicit X11ShmImage(std::unique_ptr<Connection> connection);
    void Release();

    std::unique_ptr<Connection> c_;
    int width_ = 0;
    int height_ = 0;
    std::uint8_t* pixels_ = nullptr;
    std::uint32_t segment_ = 0;  // the server's name for the attached memory, 0 for none
};

}  // namespace d3d8gl

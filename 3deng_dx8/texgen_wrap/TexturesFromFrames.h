#pragma once
// Device textures from frames computed on the processor: each frame becomes one texture whose
// colour is white and whose alpha is the frame's value, so a surface drawn with it shows the
// pattern as transparency.
#include <cstdint>
#include <memory>

#include "platform/d3d8/d3d8.h"

class GraphicsContext;

// What the conversion reads of a frame stack: the element of column x, row y of frame i is
// pixels[x + y * width + planeSize * i]; only its low byte (the blue channel) is used.
struct FrameStackView {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t planeSize = 0;
    std::uint16_t depth = 0;
    const std::uint32_t* pixels = nullptr;
};

// Makes one texture per frame, in frame order: the frame's size, A8R8G8B8, a full mip chain,
// the device's default pool, pixel (a << 24) | 0x00FFFFFF for frame value a, every level below
// level 0 box-filtered from it. Each frame goes through its own system-memory staging texture.
//
// Returns the frame count (depth) and stores a new array (new[]) of that many textures into
// `textures`; the array and the textures belong to the caller and are not cached. Depth 0
// gives an empty array and 0. When a staging or device texture cannot be made, the frames
// cannot be shown: everything made so far is released, `textures` is set to null and the result
// is 0, so the caller can stop with a message. A failed lock is a fatal error.
std::uint32_t TexturesFromFrames(const FrameStackView& frames, GraphicsContext* context, IDirect3DTexture8**& textures);

// Any frame stack with the fields width, height, planeSize, depth and pixels (a pointer or an
// owning array pointer).
template <typename Frames>
std::uint32_t TexturesFromFrames(const Frames& frames, GraphicsContext* context, IDirect3DTexture8**& textures) {
    FrameStackView view;
    view.width = frames.width;
    view.height = frames.height;
    view.planeSize = frames.planeSize;
    view.depth = frames.depth;
    if constexpr (requires { frames.pixels.get(); }) {
        view.pixels = frames.pixels.get();
    } else {
        view.pixels = frames.pixels;
    }
    return TexturesFromFrames(view, context, textures);
}

#pragma once
// The director's strip along the bottom of the frame: the effects' windows on the show's
// timeline as bars, the loop, the current time as a line, and the last frame's time as a bar
// against the 60 Hz budget. Drawn through the device as pre-transformed coloured quads, with
// the device's states put back afterwards so the show's next frame starts as it would have.
#include <cstdint>
#include <vector>

#include "platform/d3d8/d3d8.h"
#include "tools/director/Transport.h"

namespace director {

struct StripWindow {
    std::uint32_t startMs = 0;
    std::uint32_t endMs = 0;
    std::uint32_t color = 0;  // ARGB
};

struct StripView {
    int width = 0;  // the back buffer's
    int height = 0;
    std::vector<StripWindow> windows;
    const Transport* transport = nullptr;
    double frameMs = 0.0;
};

// Quads as triangles, six vertices each: x, y, z, rhw, colour.
struct StripVertex {
    float x, y, z, rhw;
    std::uint32_t color;
};
std::vector<StripVertex> StripQuads(const StripView& view);

// False when the device refused a state block or the draw.
bool DrawStrip(IDirect3DDevice8* device, const StripView& view);

}  // namespace director

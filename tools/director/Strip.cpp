/*
 * Turns the transport, the effects' windows and the last frame's time into coloured rectangles in
 * back-buffer pixels, then draws them over the target in one call. StripQuads works out the layout
 * without a device, and DrawStrip sends its result as it comes. With depth testing and blending
 * off, the order of the list decides what is seen: the background goes first and the current-time
 * line last.
 */
#include "tools/director/Strip.h"

#include <algorithm>

namespace director {
namespace {

constexpr float kShowMs = 112000.0f;

void Quad(std::vector<StripVertex>& out, float x0, float y0, float x1, float y1, std::uint32_t color) {
    const StripVertex a{x0, y0, 0.0f, 1.0f, color}, b{x1, y0, 0.0f, 1.0f, color};
    const StripVertex c{x1, y1, 0.0f, 1.0f, color}, d{x0, y1, 0.0f, 1.0f, color};
    // Two triangles sharing the edge from a to c; a triangle list repeats the corners they have in
    // common.
    out.insert(out.end(), {a, b, c, a, c, d});
}

}  // namespace

std::vector<StripVertex> StripQuads(const StripView& view) {
    std::vector<StripVertex> quads;
    const auto w = static_cast<float>(view.width);
    const auto h = static_cast<float>(view.height);
    const float rowHeight = std::max(4.0f, h / 60.0f);
    // One row per window and two more for the frame-time bar and the margins. At height 480 with
    // three windows a row is 8 pixels and the strip starts at 480 - 40 - 4 = 436.
    const float top = h - rowHeight * (static_cast<float>(view.windows.size()) + 2.0f) - 4.0f;
    // At width 640, 56000 ms lands on 320; times past the show's end are held at the right edge.
    auto x = [w](std::uint32_t ms) { return std::min(w, static_cast<float>(ms) / kShowMs * w); };

    Quad(quads, 0.0f, top, w, h, 0xFF202020);
    float y = top + 2.0f;
    if (view.transport != nullptr && view.transport->loop) {
        Quad(quads, x(FrameMs(view.transport->loop->from)), top, x(FrameMs(view.transport->loop->to)), h, 0xFF304830);
    }
    for (const StripWindow& window : view.windows) {
        Quad(quads, x(window.startMs), y, x(window.endMs), y + rowHeight - 1.0f, window.color);
        y += rowHeight;
    }
    // The frame's time: full width is four frames of the 60 Hz budget, with a tick at one.
    const float budget = w / 4.0f;
    // At width 640 a frame of 8.33 ms gives about 80 pixels, and from about 66.7 ms on the bar
    // stays full.
    const float frame = std::min(w, static_cast<float>(view.frameMs / (1000.0 / kFps)) * budget);
    Quad(quads, 0.0f, y + 1.0f, frame, y + rowHeight, view.frameMs > 1000.0 / kFps ? 0xFFE04040 : 0xFF40C040);
    Quad(quads, budget - 1.0f, y, budget + 1.0f, y + rowHeight + 1.0f, 0xFFFFFFFF);
    if (view.transport != nullptr) {
        const float now = x(FrameMs(view.transport->frame));
        Quad(quads, now - 1.0f, top, now + 1.0f, h, 0xFFFFFFFF);
    }
    return quads;
}

bool DrawStrip(IDirect3DDevice8* device, const StripView& view) {
    const std::vector<StripVertex> quads = StripQuads(view);
    DWORD saved = 0;
    // Taken before the first state change, so a refusal leaves the device as it was.
    if (device->CreateStateBlock(D3DSBT_ALL, &saved) != D3D_OK) return false;
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    device->SetRenderState(D3DRS_STENCILENABLE, FALSE);
    device->SetRenderState(D3DRS_FOGENABLE, FALSE);
    device->SetTexture(0, nullptr);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    device->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    const bool drawn = device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<UINT>(quads.size() / 3), quads.data(),
                                               sizeof(StripVertex)) == D3D_OK;
    // Runs after a refused draw too; the block is then deleted because each call creates a new
    // one.
    device->ApplyStateBlock(saved);
    device->DeleteStateBlock(saved);
    return drawn;
}

}  // namespace director

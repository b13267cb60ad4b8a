// What OpenGL ES draws another way draws the same pixels on "gles" as on "gl": flat shading is
// rebuilt (ES takes the last vertex's colours, the device the first) and points are instanced
// squares instead of a geometry shader's; every primitive kind, indexed and not.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/d3d8/d3d8.h"
#include "platform/d3d8/d3d8devices.h"
#include "tests/platform/d3d8/DeviceConformance.h"
#include "tests/support/DevicePresentation.h"

namespace {

using conformance::Vertex;

// One draw call's worth of input. The name only labels failure messages, and the count has to fit
// the six vertices that Vertices() supplies.
struct Primitive {
    const char* name;
    D3DPRIMITIVETYPE type;
    UINT count;  // primitives
};

// Six vertices of distinct colours around the target, in fan order (centre first).
std::vector<Vertex> Vertices() {
    const float at[6][2] = {{0.0f, 0.0f}, {-0.9f, 0.9f}, {0.9f, 0.8f}, {0.8f, -0.9f}, {-0.7f, -0.8f}, {-0.9f, 0.1f}};
    // No colour here is black once alpha is masked off, so a covered pixel counts as lit against
    // the black clear. Because all six differ, flat shading from the wrong vertex changes pixels.
    const D3DCOLOR colours[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF};
    std::vector<Vertex> v;
    for (int i = 0; i < 6; ++i) {
        Vertex x{at[i][0], at[i][1], 0.5f};
        x.diffuse = colours[i];
        v.push_back(x);
    }
    return v;
}

// The back buffer after each primitive kind, drawn from memory and through buffers with a base
// vertex, flat-shaded.
std::vector<std::vector<DWORD>> Draw(const char* name, const std::vector<Primitive>& primitives) {
    // Stays empty when the interface or the device can't be created, which the test takes as a
    // reason to skip. Otherwise it gains two frames per primitive: the draw from memory, then the
    // indexed one.
    std::vector<std::vector<DWORD>> frames;
    IDirect3D8* d3d = Direct3DCreate8ByName(name, D3D_SDK_VERSION);
    if (!d3d) return frames;
    D3DPRESENT_PARAMETERS pp = WindowedPresentation(conformance::kSize, conformance::kSize);
    IDirect3DDevice8* d = nullptr;
    if (d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &d) != D3D_OK) {
        d3d->Release();
        return frames;
    }
    // With three identity matrices the vertex positions are already clip-space coordinates, so
    // both devices get the same geometry with no projection in between.
    const D3DMATRIX identity = conformance::Identity();
    d->SetTransform(D3DTS_WORLD, &identity);
    d->SetTransform(D3DTS_VIEW, &identity);
    d->SetTransform(D3DTS_PROJECTION, &identity);
    d->SetRenderState(D3DRS_LIGHTING, FALSE);
    // Without this the winding of a triangle would decide whether it is drawn at all.
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
    // Render states are DWORDs, so the float size travels as its bit pattern.
    d->SetRenderState(D3DRS_POINTSIZE, conformance::Bits(9.0f));
    d->SetVertexShader(conformance::kVertexFormat);
    // Two stray vertices before the six, reached through the base vertex.
    std::vector<Vertex> stored(2, Vertex{0.0f, 0.0f, 0.5f});
    const std::vector<Vertex> six = Vertices();
    stored.insert(stored.end(), six.begin(), six.end());
    IDirect3DVertexBuffer8* vb = nullptr;
    IDirect3DIndexBuffer8* ib = nullptr;
    const WORD indices[6] = {0, 1, 2, 3, 4, 5};
    d->CreateVertexBuffer(static_cast<UINT>(stored.size() * sizeof(Vertex)), 0, conformance::kVertexFormat,
                          D3DPOOL_DEFAULT, &vb);
    d->CreateIndexBuffer(sizeof indices, 0, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &ib);
    BYTE* data = nullptr;
    vb->Lock(0, 0, &data, 0);
    std::memcpy(data, stored.data(), stored.size() * sizeof(Vertex));
    vb->Unlock();
    ib->Lock(0, 0, &data, 0);
    std::memcpy(data, indices, sizeof indices);
    ib->Unlock();
    IDirect3DSurface8* bb = nullptr;
    d->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &bb);
    // Copies the back buffer row by row, since its pitch may be larger than a row of pixels. If
    // the lock fails, an all-zero picture is still pushed, which keeps two frames per primitive
    // and makes the comparison fail instead of shifting it.
    auto frame = [&] {
        D3DLOCKED_RECT lr{};
        std::vector<DWORD> pixels(conformance::kSize * conformance::kSize);
        if (bb->LockRect(&lr, nullptr, D3DLOCK_READONLY) == D3D_OK) {
            for (UINT y = 0; y < conformance::kSize; ++y)
                std::memcpy(&pixels[y * conformance::kSize], static_cast<const BYTE*>(lr.pBits) + y * lr.Pitch,
                            conformance::kSize * 4);
            bb->UnlockRect();
        }
        frames.push_back(pixels);
    };
    for (const Primitive& p : primitives) {
        d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        EXPECT_EQ(d->DrawPrimitiveUP(p.type, p.count, six.data(), sizeof(Vertex)), D3D_OK) << p.name;
        frame();
        d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        // Bound again for each primitive, because a draw from user memory leaves stream 0 unbound.
        d->SetStreamSource(0, vb, sizeof(Vertex));
        // The base vertex of 2 is added to each index: index 0 reads stored[2], which is six[0]. A
        // device that ignores it would draw the two stray centre vertices and lose the last two
        // colours.
        d->SetIndices(ib, 2);
        EXPECT_EQ(d->DrawIndexedPrimitive(p.type, 0, 6, 0, p.count), D3D_OK) << p.name;
        d->SetStreamSource(0, nullptr, 0);
        d->SetIndices(nullptr, 0);
        frame();
    }
    // Children go before the device, so that the device's own Release can be expected to return
    // zero.
    bb->Release();
    vb->Release();
    ib->Release();
    EXPECT_EQ(d->Release(), 0u);
    d3d->Release();
    return frames;
}

TEST(GlesMatchesGl, FlatShadedPrimitivesOfEveryKindAndPoints) {
    const std::vector<Primitive> primitives = {
        {"TRIANGLELIST", D3DPT_TRIANGLELIST, 2}, {"TRIANGLESTRIP", D3DPT_TRIANGLESTRIP, 4},
        {"TRIANGLEFAN", D3DPT_TRIANGLEFAN, 4},   {"LINELIST", D3DPT_LINELIST, 3},
        {"LINESTRIP", D3DPT_LINESTRIP, 5},       {"POINTLIST", D3DPT_POINTLIST, 6}};
    // Both runs get the same list, so frame i of one belongs to frame i of the other.
    const std::vector<std::vector<DWORD>> gl = Draw("gl", primitives), gles = Draw("gles", primitives);
    if (gl.empty() || gles.empty()) GTEST_SKIP() << "no offscreen OpenGL or OpenGL ES device here";
    ASSERT_EQ(gl.size(), gles.size());
    for (std::size_t i = 0; i < gl.size(); ++i) {
        // Frames come in pairs: i = 3 is primitives[1], the strip, in its indexed form.
        SCOPED_TRACE(::testing::Message() << primitives[i / 2].name << (i % 2 ? ", indexed from buffers" : ""));
        std::size_t lit = 0, differing = 0;
        for (std::size_t p = 0; p < gl[i].size(); ++p) {
            // Alpha is masked out of both counts. The lit count guards against two blank pictures
            // passing as equal.
            lit += (gl[i][p] & 0xFFFFFF) != 0;
            differing += (gl[i][p] & 0xFFFFFF) != (gles[i][p] & 0xFFFFFF);
        }
        EXPECT_GT(lit, 0u);
        EXPECT_EQ(differing, 0u) << "of " << lit << " pixels drawn";
    }
}

}  // namespace

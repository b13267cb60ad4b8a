// Draw throughput of the OpenGL device at 800 x 600, offscreen: lit textured triangles from
// buffers (the engine's meshes), additive point sprites (the fireworks), and the engine's habit
// of sending every state before every draw.
#include "bench/support/BenchmarkMain.h"
#include "platform/d3d8/d3d8devices.h"
#include "platform/d3d8/d3d8.h"
#include "platform/d3d8/d3d8extras.h"
#include "tests/support/DevicePresentation.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Measures how fast the OpenGL device draws in three cases: large indexed meshes, blended point
// sprites, and many small draws with repeated state calls. Each benchmark opens its own device
// through Fixture, which also supplies the texture, the vertex format and the camera, and then
// adds its own geometry and states. All geometry uses this one vertex layout. Each timed frame
// clears, draws, presents and then waits for the device to finish, so the drawing itself is
// counted and not just the submission. A benchmark releases its buffers before Fixture's
// destructor lets the device go.
struct Vertex {
    float x, y, z;
    float weight;
    unsigned char indices[4];
    float nx, ny, nz;
    D3DCOLOR diffuse;
    float uv[4][2];
};
// The literal 68 recurs in the buffer sizes and strides below. A new or resized field stops the
// build here instead of shifting every vertex after the first.
static_assert(sizeof(Vertex) == 68);

D3DMATRIX Identity() {
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

// Render states take a DWORD, but the point states expect the bit pattern of a float: 1.0f must
// arrive as 0x3F800000, not as the integer 1. Copying the bytes avoids an aliasing violation.
DWORD Bits(float f) {
    DWORD d;
    std::memcpy(&d, &f, 4);
    return d;
}

// Open may stop halfway; the pointers start as null, so the destructor releases only what was
// created.
struct Fixture {
    IDirect3D8* d3d = nullptr;
    IDirect3DDevice8* device = nullptr;
    IDirect3DTexture8* texture = nullptr;

    bool Open() {
        d3d = Direct3DCreate8ByName("gl", D3D_SDK_VERSION);
        if (!d3d) return false;
        D3DPRESENT_PARAMETERS pp = WindowedPresentation(800, 600);
        if (d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device) != D3D_OK)
            return false;
        // Zero levels asks for the full mip chain, from 128 x 128 down to 1 x 1, eight levels in
        // all. The loop below fills each of them.
        device->CreateTexture(128, 128, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture);
        for (UINT level = 0; level < texture->GetLevelCount(); ++level) {
            D3DLOCKED_RECT lr{};
            texture->LockRect(level, &lr, nullptr, 0);
            const UINT size = 128u >> level;
            for (UINT y = 0; y < size; ++y) {
                for (UINT x = 0; x < size; ++x) {
                    // Distance from the centre of the level, so every level holds the same round
                    // spot. At 128 texels the brightness falls by 4 per texel: 127 at distance 32,
                    // and clamped to 0 from distance 64, the edge of the texture.
                    const int dx = int(x) - int(size / 2), dy = int(y) - int(size / 2);
                    const int v =
                        std::max(0, 255 - int(std::sqrt(float(dx * dx + dy * dy)) * 512 / std::max(1u, size)));
                    // Pitch is in bytes and may be larger than the row, hence the division by 4
                    // for DWORD steps. Colour and alpha share one value, so the spot fades out
                    // under additive as well as alpha blending.
                    static_cast<DWORD*>(lr.pBits)[y * lr.Pitch / 4 + x] = D3DCOLOR_ARGB(v, v, v, v);
                }
            }
            texture->UnlockRect(level);
        }
        // Set once for all benchmarks; none of them sets a vertex format again, so their vertices
        // must match it.
        device->SetVertexShader(0x1458);
        const D3DMATRIX id = Identity();
        device->SetTransform(D3DTS_WORLD, &id);
        device->SetTransform(D3DTS_VIEW, &id);
        D3DMATRIX projection{};
        // The scales 1.8 and 2.4 stand in the ratio 3:4, which offsets the 800 x 600 target so
        // that squares stay square. _34 copies z into w for the perspective divide, and with _43
        // the depth is 0 at z = 1 and about 0.8 at z = 5.
        projection._11 = 1.8f, projection._22 = 2.4f, projection._33 = 1.0001f, projection._34 = 1.0f;
        projection._43 = -1.0001f;
        device->SetTransform(D3DTS_PROJECTION, &projection);
        return true;
    }
    ~Fixture() {
        if (texture) texture->Release();
        if (device) {
            // The device may hold references to whatever is bound, so these are dropped before the
            // device itself is released. The interface that created it goes last.
            device->SetTexture(0, nullptr);
            device->SetStreamSource(0, nullptr, 0);
            device->SetIndices(nullptr, 0);
            device->Release();
        }
        if (d3d) d3d->Release();
    }
};

// A lit, textured grid of n x n quads at depth 5, about a third of the screen.
void BM_LitTexturedTriangles(benchmark::State& state) {
    Fixture f;
    if (!f.Open()) {
        state.SkipWithError("no offscreen OpenGL device");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    std::vector<Vertex> vertices;
    std::vector<WORD> indices;
    // One more vertex than quads in each direction: n = 8 gives 81 vertices and 128 triangles, n =
    // 64 gives 4225 and 8192.
    for (int y = 0; y <= n; ++y) {
        for (int x = 0; x <= n; ++x) {
            Vertex v{};
            v.x = -1.5f + 3.0f * float(x) / float(n), v.y = -1.0f + 2.0f * float(y) / float(n), v.z = 5.0f;
            v.nx = 0.2f, v.ny = 0.1f, v.nz = -1.0f;
            v.diffuse = 0xFFFFFFFF;
            // The texture repeats every 8 quads, so a finer grid shows more repeats and not a
            // stretched image.
            v.uv[0][0] = float(x) / 8.0f, v.uv[0][1] = float(y) / 8.0f;
            vertices.push_back(v);
        }
    }
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            // Corners of one quad: for n = 8 the first has a = 0, b = 1, c = 9, d = 10. Indices
            // are 16 bits wide, so n must not exceed 255, where the last vertex is number 65535.
            const WORD a = WORD(y * (n + 1) + x), b = WORD(a + 1), c = WORD(a + n + 1), d = WORD(c + 1);
            // Both triangles run clockwise on screen, since rows go upwards. Direct3D culls
            // counter-clockwise faces by default, so the opposite order would draw nothing.
            indices.insert(indices.end(), {c, d, b, c, b, a});
        }
    }
    IDirect3DVertexBuffer8* vb = nullptr;
    IDirect3DIndexBuffer8* ib = nullptr;
    f.device->CreateVertexBuffer(UINT(vertices.size() * 68), 0, 0x1458, D3DPOOL_DEFAULT, &vb);
    f.device->CreateIndexBuffer(UINT(indices.size() * 2), 0, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &ib);
    BYTE* p = nullptr;
    vb->Lock(0, 0, &p, 0);
    std::memcpy(p, vertices.data(), vertices.size() * 68);
    vb->Unlock();
    ib->Lock(0, 0, &p, 0);
    std::memcpy(p, indices.data(), indices.size() * 2);
    ib->Unlock();
    D3DLIGHT8 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1, 1, 1, 0};
    // Points away from the viewer, while the normals point towards the viewer, so the grid is lit.
    // Lighting itself is never switched on here, because it is on by default in Direct3D 8.
    light.Direction = {0, -0.5f, 1};
    f.device->SetLight(0, &light);
    f.device->LightEnable(0, TRUE);
    D3DMATERIAL8 material{{1, 1, 1, 1}, {1, 1, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0};
    f.device->SetMaterial(&material);
    f.device->SetTexture(0, f.texture);
    f.device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    f.device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    f.device->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_POINT);
    const UINT triangles = UINT(indices.size() / 3);
    // Ten draws share one clear and one present, which keeps that overhead small. They all lie at
    // the same depth and still pass, as the default depth test accepts equal values.
    const int draws = 10;
    for (auto _ : state) {
        f.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        f.device->SetStreamSource(0, vb, 68);
        f.device->SetIndices(ib, 0);
        for (int i = 0; i < draws; ++i) {
            f.device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, UINT(vertices.size()), 0, triangles);
        }
        f.device->Present(nullptr, nullptr, nullptr, nullptr);
        // Inside the timed loop on purpose: without the wait, frames could queue up and the time
        // would cover little more than handing over commands.
        D3D8GlFinish(f.device);
    }
    // For n = 64 an iteration counts 81,920 triangles, so a 10 ms frame would show as about 8.2
    // million per second.
    state.counters["triangles_per_s"] =
        benchmark::Counter(double(triangles) * draws, benchmark::Counter::kIsIterationInvariantRate);
    // Unbind first, so that the releases below are not held up by references the device keeps.
    f.device->SetStreamSource(0, nullptr, 0);
    f.device->SetIndices(nullptr, 0);
    vb->Release();
    ib->Release();
}
BENCHMARK(BM_LitTexturedTriangles)->Arg(8)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();

// Additive, distance-scaled sprites, as a firework system of the show draws them.
void BM_PointSprites(benchmark::State& state) {
    Fixture f;
    if (!f.Open()) {
        state.SkipWithError("no offscreen OpenGL device");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    std::vector<Vertex> points(n);
    for (int i = 0; i < n; ++i) {
        // Each point turns 0.618034 of a circle further, and the radius grows with the square root
        // of the index, which spreads the points evenly over a disc. The last of 10000 lies at
        // radius 5, the last of 1300 at about 1.8.
        const float a = float(i) * 0.618034f * 6.2831853f, r = 0.05f * std::sqrt(float(i));
        points[i] = Vertex{};
        points[i].x = r * std::cos(a), points[i].y = r * std::sin(a), points[i].z = 6.0f + 0.001f * float(i);
        points[i].diffuse = 0xFFFF9040;
    }
    IDirect3DVertexBuffer8* vb = nullptr;
    f.device->CreateVertexBuffer(UINT(n * 68), 0, 0x1458, D3DPOOL_DEFAULT, &vb);
    BYTE* p = nullptr;
    vb->Lock(0, 0, &p, 0);
    std::memcpy(p, points.data(), points.size() * 68);
    vb->Unlock();
    // Without lighting the vertex colour is used as it is, so these points need no normals.
    f.device->SetRenderState(D3DRS_LIGHTING, FALSE);
    // Sprites do not write depth, so they cannot hide one another, and each one is blended over
    // those behind and in front of it.
    f.device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    f.device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    // Source and target are simply added, so the result does not depend on drawing order, and
    // alpha plays no part in it.
    f.device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    f.device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    f.device->SetTexture(0, f.texture);
    f.device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_CURRENT);
    f.device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TEXTURE);
    f.device->SetRenderState(D3DRS_POINTSPRITEENABLE, TRUE);
    f.device->SetRenderState(D3DRS_POINTSCALEENABLE, TRUE);
    // With only the C factor set, the size on screen is viewport height x 0.3 / distance: the
    // first sprite, at distance 6, is 600 x 0.3 / 6 = 30 pixels wide.
    f.device->SetRenderState(D3DRS_POINTSIZE, Bits(0.3f));
    f.device->SetRenderState(D3DRS_POINTSCALE_A, Bits(0.0f));
    f.device->SetRenderState(D3DRS_POINTSCALE_B, Bits(0.0f));
    f.device->SetRenderState(D3DRS_POINTSCALE_C, Bits(1.0f));
    for (auto _ : state) {
        f.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        f.device->SetStreamSource(0, vb, 68);
        f.device->DrawPrimitive(D3DPT_POINTLIST, 0, UINT(n));
        f.device->Present(nullptr, nullptr, nullptr, nullptr);
        D3D8GlFinish(f.device);
    }
    state.counters["sprites_per_s"] = benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate);
    f.device->SetStreamSource(0, nullptr, 0);
    vb->Release();
}
BENCHMARK(BM_PointSprites)->Arg(1300)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Many small draws, each preceded by the full set of states the engine sends: the cost of the
// device's filtering, and how much of it was found redundant.
void BM_SmallDrawsWithRedundantStates(benchmark::State& state) {
    Fixture f;
    if (!f.Open()) {
        state.SkipWithError("no offscreen OpenGL device");
        return;
    }
    Vertex quad[6]{};
    // Two clockwise triangles written out as six vertices, because the draw below uses no index
    // buffer.
    const float xy[6][2] = {{-0.1f, 0.1f}, {0.1f, 0.1f}, {0.1f, -0.1f}, {-0.1f, 0.1f}, {0.1f, -0.1f}, {-0.1f, -0.1f}};
    for (int i = 0; i < 6; ++i)
        quad[i].x = xy[i][0], quad[i].y = xy[i][1], quad[i].z = 5.0f, quad[i].nz = -1.0f, quad[i].diffuse = 0xFFFFFFFF;
    D3DMATERIAL8 material{{1, 1, 1, 1}, {1, 1, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0};
    const D3DMATRIX id = Identity();
    const int draws = 200;
    D3D8GlStats before{};
    // Taken after the fixture has set up the device, so the differences at the end leave out its
    // state calls.
    D3D8GlGetStats(f.device, &before);
    for (auto _ : state) {
        f.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        // Each draw comes with 14 state calls, 2800 per frame. After the first draw, 12 of them
        // repeat the value already set; only alpha blending really changes, on before the draw and
        // off after it.
        for (int i = 0; i < draws; ++i) {
            f.device->SetTransform(D3DTS_WORLD, &id);
            f.device->SetMaterial(&material);
            f.device->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
            f.device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
            f.device->SetTexture(0, f.texture);
            f.device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
            f.device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_CURRENT);
            f.device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TEXTURE);
            f.device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
            f.device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
            f.device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
            f.device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
            f.device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
            // Vertices come straight from the array, two triangles per call, so the device has to
            // take in the data anew for every draw.
            f.device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad, 68);
            f.device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        }
        f.device->Present(nullptr, nullptr, nullptr, nullptr);
        D3D8GlFinish(f.device);
    }
    D3D8GlStats after{};
    D3D8GlGetStats(f.device, &after);
    state.counters["draws_per_s"] = benchmark::Counter(double(draws), benchmark::Counter::kIsIterationInvariantRate);
    // Share of the device's state calls that changed nothing, counted over the loop alone.
    state.counters["device_calls_dropped_pct"] = 100.0 *
                                                 double(after.stateCallsUnchanged - before.stateCallsUnchanged) /
                                                 double(after.stateCalls - before.stateCalls);
    // Uses the totals rather than the difference, so programs built before the loop count too. The
    // test avoids dividing by zero when none was built.
    state.counters["ms_per_program_build"] =
        after.programCompiles ? after.programCompileMs / double(after.programCompiles) : 0.0;
    // Skipped calls out of skipped plus issued: 900 skipped and 100 issued would give 90.
    state.counters["gl_calls_skipped_pct"] =
        100.0 * double(after.glStateSkipped - before.glStateSkipped) /
        double((after.glStateSkipped - before.glStateSkipped) + (after.glStateIssued - before.glStateIssued));
}
BENCHMARK(BM_SmallDrawsWithRedundantStates)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

LUMARE_BENCHMARK_MAIN("bench_d3d8_gl", "  Draw throughput of the OpenGL device at 800 x 600, offscreen.\n")

// The recording device as the null device of benchmarks: what a typical engine call costs with
// the log on and off.
#include <benchmark/benchmark.h>

#include "bench/support/BenchmarkMain.h"
#include "platform/d3d8/d3d8devices.h"
#include "platform/d3d8/record/RecordDirect3D.h"

namespace {

// Owns one recording device with its buffers for the length of a benchmark. The configuration and
// the call log are shared by the whole program, so both are put back at the end and the next
// benchmark starts fresh.
struct Device {
    IDirect3D8* d3d = nullptr;
    IDirect3DDevice8* device = nullptr;
    IDirect3DVertexBuffer8* vertices = nullptr;
    IDirect3DIndexBuffer8* indices = nullptr;

    explicit Device(bool logging) {
        // Reset first, then logging is set, and both before the device exists, so that it is
        // created under the wanted setting.
        ResetRecordConfig();
        RecordConfig().logging = logging;
        d3d = Direct3DCreate8ByName("record", D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS pp{};
        pp.BackBufferWidth = 800;
        pp.BackBufferHeight = 600;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.Windowed = TRUE;
        pp.EnableAutoDepthStencil = TRUE;
        pp.AutoDepthStencilFormat = D3DFMT_D24S8;
        d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device);
        // Room for 1000 vertices of 68 bytes, the stride DrawObject passes to SetStreamSource.
        device->CreateVertexBuffer(1000 * 68, 0, 0x1458, D3DPOOL_DEFAULT, &vertices);
        // 1000 triangles of three 16-bit indices are 6 bytes each, 6000 in all.
        device->CreateIndexBuffer(1000 * 6, 0, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &indices);
    }
    ~Device() {
        indices->Release();
        vertices->Release();
        device->Release();
        d3d->Release();
        // Comes after the releases, so anything they record is cleared too.
        RecordCalls().Clear();
        ResetRecordConfig();
    }
};

// One object's worth of engine calls: states, a stage, a transform and an indexed draw of 1000
// triangles from zeroed buffers (index 0 only, so the index check runs over every index).
void DrawObject(IDirect3DDevice8* device, IDirect3DVertexBuffer8* vertices, IDirect3DIndexBuffer8* indices) {
    static const D3DMATRIX world = {};
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
    device->SetTransform(D3DTS_WORLD, &world);
    device->SetStreamSource(0, vertices, 68);
    device->SetIndices(indices, 0);
    device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 1000, 0, 1000);
    // Unbinds both buffers, so each object starts from the same state and none stays bound when
    // the buffers are released.
    device->SetIndices(nullptr, 0);
    device->SetStreamSource(0, nullptr, 0);
}

void BM_DrawObject(benchmark::State& state) {
    // The argument selects the mode: 0 runs without the log, 1 with it.
    Device d(state.range(0) != 0);
    for (auto _ : state) {
        DrawObject(d.device, d.vertices, d.indices);
        // With logging on, the log grows with each iteration. It is emptied past 100000 calls to
        // bound the memory, with the clock stopped so that clearing is not measured.
        if (RecordCalls().Size() > 100000) {
            state.PauseTiming();
            RecordCalls().Clear();
            state.ResumeTiming();
        }
    }
    state.SetLabel(state.range(0) ? "logging" : "no log");
}
BENCHMARK(BM_DrawObject)->Arg(0)->Arg(1);

void BM_SetRenderState(benchmark::State& state) {
    Device d(state.range(0) != 0);
    DWORD value = 0;
    for (auto _ : state) {
        // A new value each time, so no call repeats the state already set. Unsigned wrap-around
        // does no harm.
        d.device->SetRenderState(D3DRS_TEXTUREFACTOR, ++value);
        if (RecordCalls().Size() > 100000) {
            state.PauseTiming();
            RecordCalls().Clear();
            state.ResumeTiming();
        }
    }
    state.SetLabel(state.range(0) ? "logging" : "no log");
}
BENCHMARK(BM_SetRenderState)->Arg(0)->Arg(1);

}  // namespace

LUMARE_BENCHMARK_MAIN("bench_d3d8_record",
                      "  What a typical engine call costs on the recording device, with the log on and off.\n")

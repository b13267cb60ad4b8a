#pragma once
// The process-wide set-up of the recording device: the adapters Direct3DCreate8 reports, the
// failures to inject, and whether calls are logged. Every recording object reads it at the time
// of each call, so a test sets it up first (ResetRecordConfig() in its fixture, then changes)
// and may change it later (for example a fault for the next CreateTexture).
#include <functional>
#include <string>
#include <vector>

#include "platform/d3d8/d3d8.h"
#include "platform/d3d8/record/RecordLog.h"

struct RecordAdapter {
    // Driver, Description, ids; the identifier's WHQLLevel is reported only without
    // D3DENUM_NO_WHQL_LEVEL.
    D3DADAPTER_IDENTIFIER8 identifier{};
    // Full-screen modes, in enumeration order.
    std::vector<D3DDISPLAYMODE> modes;
    // The desktop's mode (GetAdapterDisplayMode).
    D3DDISPLAYMODE desktop{};
    // Caps of the hardware device; GetDeviceCaps for the reference device reports them too,
    // with DeviceType REF.
    D3DCAPS8 caps{};
    // Formats CheckDeviceFormat accepts with D3DUSAGE_DEPTHSTENCIL.
    std::vector<D3DFORMAT> depthFormats;
    // Sample counts (2..16) CheckDeviceMultiSampleType accepts, for any format, windowed or not;
    // NONE is always accepted.
    std::vector<UINT> sampleCounts;
    // Largest back-buffer count CreateDevice takes; above it, CreateDevice lowers the count in the
    // caller's record to this and fails with D3DERR_INVALIDCALL.
    UINT maxBackBufferCount = D3DPRESENT_BACK_BUFFERS_MAX;

    // Optional replacements of the built-in answers (see RecordDirect3D.cpp for those):
    std::function<HRESULT(D3DDEVTYPE, D3DFORMAT display, D3DFORMAT backBuffer, BOOL windowed)> checkDeviceType;
    std::function<HRESULT(D3DDEVTYPE, D3DFORMAT adapterFormat, DWORD usage, D3DRESOURCETYPE, D3DFORMAT)>
        checkDeviceFormat;
};

// Makes the next calls with this op fail: after `skip` calls that run normally, `count` calls
// return `result` without any effect (and without touching out-parameters beyond nulling
// them). Applies to every method that returns an HRESULT, on any recording object.
struct RecordFault {
    RecordOp op = RecordOp::None;
    UINT skip = 0;
    UINT count = 1;
    HRESULT result = D3DERR_INVALIDCALL;
};

// A window a test names, with its client area: a windowed back buffer of no size takes it. The
// recording device measures no other windows.
struct RecordWindow {
    HWND window = nullptr;
    UINT width = 0, height = 0;
};

struct RecordAdapterConfig {
    std::vector<RecordAdapter> adapters;
    std::vector<RecordWindow> windows;
    std::vector<RecordFault> faults;
    // Direct3DCreate8 returns null (no Direct3D 8.1 runtime).
    bool createFails = false;
    // Off: nothing is appended to RecordCalls() (benchmarks use the device as a null device).
    bool logging = true;
    // Extra bytes at the end of every surface row, so code that assumes pitch == width * bytes
    // per pixel shows its fault.
    UINT pitchPadding = 0;
    // Largest resource (buffer or surface level) the device agrees to make; larger requests fail
    // with D3DERR_OUTOFVIDEOMEMORY instead of allocating without bound.
    UINT maxResourceBytes = 256u << 20;
};

// A typical hardware adapter: "Record Adapter"; modes 640x480, 800x600, 1024x768 in R5G6B5 and
// X8R8G8B8 at 60 and 85 Hz (in that order); desktop 1024x768 X8R8G8B8 60 Hz; hardware
// transform and lighting, 4 simultaneous textures, 8 blend stages, 8 lights, point size 64,
// textures up to 4096; depth formats D16, D15S1, D24X8, D24S8; 2 and 4 samples.
RecordAdapter DefaultRecordAdapter();
D3DCAPS8 DefaultRecordCaps();

// The set-up in force; ResetRecordConfig gives one default adapter, no faults, logging on.
RecordAdapterConfig& RecordConfig();
void ResetRecordConfig();

// Recording objects now alive, by kind. A leak check expects them back at what they were before
// the test. Texture level surfaces belong to their texture and are not counted apart; the
// device's back buffer and automatic depth-stencil surface are.
struct RecordLiveCounts {
    long direct3d = 0;
    long devices = 0;
    long textures = 0;
    long surfaces = 0;
    long vertexBuffers = 0;
    long indexBuffers = 0;

    long Total() const { return direct3d + devices + textures + surfaces + vertexBuffers + indexBuffers; }
    friend bool operator==(const RecordLiveCounts&, const RecordLiveCounts&) = default;
};
RecordLiveCounts& RecordLive();
std::string Describe(const RecordLiveCounts& counts);

// Consumes one call of `op` against the configured faults; true (with the fault's result) when
// this call is to fail.
bool RecordFaultHit(RecordOp op, HRESULT& result);

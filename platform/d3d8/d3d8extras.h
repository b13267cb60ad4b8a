#pragma once
// What some devices offer beyond the device API (today the OpenGL device): statistics, a
// warm-up mode that builds draw programs without drawing, and the offscreen adapter for tools
// that draw without showing. A device without them answers the query with null, and each
// function below answers false (or an empty list) for it. Not part of the original API.
#include "platform/d3d8/d3d8.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct D3D8GlStats {
    std::uint64_t draws = 0;                // draw calls that reached GL
    std::uint64_t stateCalls = 0;           // SetRenderState / SetTextureStageState / SetTransform calls
    std::uint64_t stateCallsUnchanged = 0;  // of those, ones that changed nothing and were dropped
    std::uint64_t glStateIssued = 0;        // GL state calls made
    std::uint64_t glStateSkipped = 0;       // GL state calls found redundant and not made
    std::uint64_t programs = 0;             // fixed-function programs in the cache
    std::uint64_t programCompiles = 0;      // programs built so far
    std::uint64_t vertexStages = 0;         // vertex stages compiled for them (shared where the GL can)
    double programCompileMs = 0.0;          // time spent building them
    std::uint64_t unsupported = 0;          // requests the device could not honour (each reported once)
};

class D3D8DeviceExtras {
public:
    virtual D3D8GlStats Stats() const = 0;
    // While warm-up is on, draw calls set up everything a draw needs (and build its program)
    // but rasterise nothing. Running a scene's frames once this way at load time means no frame
    // of the show stalls on a program build later.
    virtual void SetWarmUp(bool on) = 0;
    // Every distinct draw state the device has drawn with, as plain numbers: a list that another
    // run (of the same program version) can hand to PrepareStates at load time.
    virtual std::vector<std::uint32_t> RecordedStates() const = 0;
    // Builds the programs, and the driver's code, for recorded draw states without drawing and
    // without changing the device's state. False for a list this device cannot read.
    virtual bool PrepareStates(const std::uint32_t* data, std::size_t count) = 0;
    // Waits until every command given so far has finished (benchmarks time real work with it).
    virtual void Finish() = 0;

protected:
    ~D3D8DeviceExtras() = default;
};

// The device's extras, or null for a device without them (or a null device).
D3D8DeviceExtras* D3D8QueryExtras(IDirect3DDevice8* device);

// The extras through the query, for call sites that pass them around as plain functions.
bool D3D8GlGetStats(IDirect3DDevice8* device, D3D8GlStats* stats);
bool D3D8GlSetWarmUp(IDirect3DDevice8* device, bool on);
std::vector<std::uint32_t> D3D8GlRecordedStates(IDirect3DDevice8* device);
bool D3D8GlPrepareStates(IDirect3DDevice8* device, const std::uint32_t* data, std::size_t count);
bool D3D8GlFinish(IDirect3DDevice8* device);

// For tools that draw the show without showing it (the capture tool), called before the device
// API is opened: every IDirect3D8 created afterwards by a back end that takes it offers one
// offscreen adapter only, whatever displays are open, with `width` x `height` among its modes
// besides the common ones (so a windowed device of any size can be asked for). Its devices draw
// offscreen and Present shows nothing. 0 x 0 goes back to the usual adapters.
void D3D8GlUseOffscreenAdapter(unsigned width, unsigned height);

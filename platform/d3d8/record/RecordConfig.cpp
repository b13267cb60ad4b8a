/*
 * Holds the process-wide state behind the recording device: the configuration, the live-object
 * counts and the fault check. RecordConfig builds its default on first use and returns one shared
 * object, which ResetRecordConfig overwrites in place. RecordFaultHit uses up the faults in that
 * object, so a fault's numbers change as calls are made.
 */
#include "platform/d3d8/record/RecordConfig.h"

#include "platform/d3d8/d3d8front.h"

#include <cstring>

D3DCAPS8 DefaultRecordCaps() {
    // Members not set below stay zero, so the capabilities they describe read as absent.
    D3DCAPS8 caps{};
    caps.DeviceType = D3DDEVTYPE_HAL;
    caps.AdapterOrdinal = 0;
    caps.PresentationIntervals = D3DPRESENT_INTERVAL_ONE | D3DPRESENT_INTERVAL_IMMEDIATE;
    caps.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    caps.PrimitiveMiscCaps = d3d8front::kPrimitiveMiscCaps;
    caps.TextureOpCaps = d3d8front::kTextureOpCaps;
    caps.MaxTextureWidth = 4096;
    caps.MaxTextureHeight = 4096;
    caps.MaxTextureRepeat = 8192;
    caps.MaxTextureAspectRatio = 4096;
    caps.MaxAnisotropy = 16;
    caps.MaxVertexW = 1e10f;
    caps.MaxTextureBlendStages = 8;
    caps.MaxSimultaneousTextures = 4;
    caps.MaxActiveLights = 8;
    caps.MaxUserClipPlanes = 6;
    caps.MaxVertexBlendMatrices = 4;
    caps.MaxVertexBlendMatrixIndex = 255;
    caps.MaxPointSize = 64.0f;
    caps.MaxPrimitiveCount = 0xFFFFF;
    caps.MaxVertexIndex = 0xFFFFFF;
    caps.MaxStreams = 16;
    caps.MaxStreamStride = 255;
    return caps;
}

RecordAdapter DefaultRecordAdapter() {
    RecordAdapter adapter;
    std::strcpy(adapter.identifier.Driver, "record.dll");
    std::strcpy(adapter.identifier.Description, "Record Adapter");
    adapter.identifier.DriverVersion.QuadPart = 0x0006000E000A0001LL;
    adapter.identifier.VendorId = 0x1234;
    adapter.identifier.DeviceId = 0x5678;
    adapter.identifier.SubSysId = 0x9ABC;
    adapter.identifier.Revision = 1;
    adapter.identifier.DeviceIdentifier = GUID{0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}};
    adapter.identifier.WHQLLevel = 1;
    const UINT sizes[][2] = {{640, 480}, {800, 600}, {1024, 768}};
    // Refresh varies fastest, then format, then size, which gives 12 modes; the first four are
    // 640x480. Code that picks a mode by index depends on this order.
    for (const auto& size : sizes) {
        for (D3DFORMAT format : {D3DFMT_R5G6B5, D3DFMT_X8R8G8B8}) {
            for (UINT refresh : {60u, 85u}) {
                adapter.modes.push_back(D3DDISPLAYMODE{size[0], size[1], refresh, format});
            }
        }
    }
    adapter.desktop = D3DDISPLAYMODE{1024, 768, 60, D3DFMT_X8R8G8B8};
    adapter.caps = DefaultRecordCaps();
    adapter.depthFormats = {D3DFMT_D16, D3DFMT_D15S1, D3DFMT_D24X8, D3DFMT_D24S8};
    adapter.sampleCounts = {2, 4};
    return adapter;
}

RecordAdapterConfig& RecordConfig() {
    static RecordAdapterConfig config = [] {
        RecordAdapterConfig initial;
        initial.adapters.push_back(DefaultRecordAdapter());
        return initial;
    }();
    return config;
}

void ResetRecordConfig() {
    RecordAdapterConfig fresh;
    fresh.adapters.push_back(DefaultRecordAdapter());
    // The object itself stays, so references from RecordConfig remain good, but those into its
    // adapter or fault lists do not survive.
    RecordConfig() = std::move(fresh);
}

// ResetRecordConfig leaves these counts alone; compare them with an earlier reading.
RecordLiveCounts& RecordLive() {
    static RecordLiveCounts counts;
    return counts;
}

std::string Describe(const RecordLiveCounts& c) {
    return "direct3d " + std::to_string(c.direct3d) + ", devices " + std::to_string(c.devices) + ", textures " +
           std::to_string(c.textures) + ", surfaces " + std::to_string(c.surfaces) + ", vertex buffers " +
           std::to_string(c.vertexBuffers) + ", index buffers " + std::to_string(c.indexBuffers);
}

bool RecordFaultHit(RecordOp op, HRESULT& result) {
    // The first unspent entry for the op decides the call, and later entries wait until it is used
    // up. With skip 1 and count 2, call 1 runs and calls 2 and 3 fail. `result` is written only on
    // a hit.
    for (RecordFault& fault : RecordConfig().faults) {
        if (fault.op != op || fault.count == 0) {
            continue;
        }
        if (fault.skip > 0) {
            --fault.skip;
            return false;
        }
        --fault.count;
        result = fault.result;
        return true;
    }
    return false;
}

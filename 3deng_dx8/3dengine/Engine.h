#pragma once
// The engine's entry object: opens the device API, records every adapter's full-screen modes
// and capabilities, and creates graphics contexts from configuration settings.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "3deng_dx8/3dengine/EngineException.h"
#include "3deng_dx8/3dengine/EngineSettings.h"
#include "3deng_dx8/3dengine/ModeList.h"
#include "platform/d3d8/d3d8.h"

class GraphicsContext;

struct AdapterInfo {
    // Identification: recorded, never consulted.
    std::string driver;
    std::string description;
    std::int64_t driverVersion = 0;
    std::uint32_t vendorId = 0;
    std::uint32_t deviceId = 0;
    std::uint32_t subSysId = 0;
    std::uint32_t revision = 0;
    GUID deviceIdentifier{};

    std::uint32_t modeCount = 0;
    std::vector<DisplayModeInfo> modes;  // full-screen modes the hardware device accepts, in enumeration order
    D3DCAPS8 caps{};                     // of the hardware device, whatever device type the settings ask for
};

class Engine {
public:
    // Raises EngineInitException "DirectX 8.1 is required to run this program" when the
    // device API cannot be opened.
    Engine();
    // Releases the device API. The contexts are not owned and stay alive.
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // See the free ReadConfiguration; uses none of the engine's state.
    static EngineSettings ReadConfiguration(const std::string& fileName) { return ::ReadConfiguration(fileName); }

    // Checks the settings against the adapter (vertex processing, display mode, depth buffer,
    // multisampling, in that order), creates the device and returns a new context that the
    // caller owns. May change settings.tnl and settings.zbufferdepth. Raises
    // EngineInitException for the failures that carry a reason; returns null, without
    // raising, for a missing adapter, missing hardware vertex processing and an unavailable
    // depth buffer that may not be relaxed; LastFailureReason() then says which.
    GraphicsContext* CreateContext(HWND window, std::uint32_t adapter, EngineSettings& settings);

    // Why the last CreateContext returned null; empty after one that did not.
    const std::string& LastFailureReason() const { return lastFailureReason; }

    // A new list of the adapter's modes, or null for an adapter out of range.
    std::unique_ptr<ModeList> GetModeList(std::uint32_t adapter) const;

    std::uint32_t AdapterCount() const { return adapterCount; }
    const AdapterInfo& Adapter(std::uint32_t index) const { return adapters[index]; }
    // Every context created, in creation order.
    const std::vector<GraphicsContext*>& Contexts() const { return contexts; }

private:
    GraphicsContext* Fail(std::string reason);

    IDirect3D8* direct3d = nullptr;
    std::uint32_t adapterCount = 0;
    std::vector<AdapterInfo> adapters;
    std::vector<GraphicsContext*> contexts;
    std::string lastFailureReason;
};

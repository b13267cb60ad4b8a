/*
 * Keeps the table of Direct3D 8 devices and creates the one selected by name. Direct3DCreate8
 * takes the name set by D3D8UseDevice, else the environment variable, else the first table entry,
 * and hands it to Direct3DCreate8ByName. The selection is shared by the process and unlocked, and
 * it affects later creations, not existing devices. The remaining functions reach optional
 * abilities through the extras interface and report when a device lacks it.
 */
#include "platform/d3d8/d3d8devices.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/d3d8/d3d8extras.h"
#include "platform/d3d8/d3d8backends.h"

namespace {

// Order matters: the first entry is the default. A null last field means that the device has no
// offscreen adapter to configure.
constexpr D3D8Backend kBackends[] = {
    {"gl", "the OpenGL device (a window, or offscreen through EGL)",
     kD3D8Draws | kD3D8OffscreenAdapter | kD3D8DeviceExtras, d3d8gl::CreateDirect3D, d3d8gl::UseOffscreenAdapter},
    {"gles", "the OpenGL device on an offscreen OpenGL ES 3.0 context (what WebGL2 offers)",
     kD3D8Draws | kD3D8OffscreenAdapter | kD3D8DeviceExtras, d3d8gl::CreateDirect3DEs, d3d8gl::UseOffscreenAdapter},
    {"record", "the recording device (memory only: logs every call, draws nothing)", kD3D8RecordsCalls,
     d3d8record::CreateDirect3D, nullptr},
};

constexpr const char* kEnvironmentSetting = "LUMARE_D3D8_DEVICE";

std::string chosen;  // D3D8UseDevice's name; empty: the environment's

std::string KnownNames() {
    std::string names;
    for (const D3D8Backend& b : kBackends) {
        if (!names.empty()) names += ", ";
        names += b.name;
    }
    return names;
}

}  // namespace

std::span<const D3D8Backend> D3D8Backends() { return kBackends; }

const D3D8Backend* D3D8FindBackend(std::string_view name) {
    for (const D3D8Backend& b : kBackends) {
        if (name == b.name) return &b;
    }
    return nullptr;
}

IDirect3D8* Direct3DCreate8ByName(std::string_view name, UINT sdkVersion) {
    const D3D8Backend* backend = D3D8FindBackend(name);
    if (!backend) {
        // The precision limits the print to the view's length, since a string_view need not end in
        // a zero.
        std::fprintf(stderr, "d3d8: no device is called \"%.*s\" (the devices: %s)\n", static_cast<int>(name.size()),
                     name.data(), KnownNames().c_str());
        return nullptr;
    }
    return backend->create(sdkVersion);
}

bool D3D8UseDevice(std::string_view name) {
    // An empty name drops an earlier choice; an unknown one leaves it in place.
    if (!name.empty() && !D3D8FindBackend(name)) return false;
    chosen = name;
    return true;
}

std::string_view D3D8DeviceInUse() {
    // The view points into the stored string or the environment, so it must not be kept across a
    // later D3D8UseDevice call.
    if (!chosen.empty()) return chosen;
    const char* setting = std::getenv(kEnvironmentSetting);
    // A variable that is set but empty counts as unset.
    if (setting && *setting) return setting;
    return kBackends[0].name;
}

IDirect3D8* Direct3DCreate8(UINT sdkVersion) {
    const std::string_view name = D3D8DeviceInUse();
    // D3D8UseDevice has already refused unknown names, so a failure here comes from the
    // environment, and the message names the variable.
    if (!D3D8FindBackend(name)) {
        std::fprintf(stderr, "d3d8: %s=%.*s names no device (the devices: %s)\n", kEnvironmentSetting,
                     static_cast<int>(name.size()), name.data(), KnownNames().c_str());
        return nullptr;
    }
    return Direct3DCreate8ByName(name, sdkVersion);
}

// ---------------------------------------------------------------------------------------------
// Extras

D3D8DeviceExtras* D3D8QueryExtras(IDirect3DDevice8* device) { return dynamic_cast<D3D8DeviceExtras*>(device); }

bool D3D8GlGetStats(IDirect3DDevice8* device, D3D8GlStats* stats) {
    D3D8DeviceExtras* extras = D3D8QueryExtras(device);
    // Also covers a null device, as dynamic_cast of a null pointer yields null.
    if (!extras || !stats) return false;
    *stats = extras->Stats();
    return true;
}

bool D3D8GlSetWarmUp(IDirect3DDevice8* device, bool on) {
    D3D8DeviceExtras* extras = D3D8QueryExtras(device);
    if (!extras) return false;
    extras->SetWarmUp(on);
    return true;
}

std::vector<std::uint32_t> D3D8GlRecordedStates(IDirect3DDevice8* device) {
    D3D8DeviceExtras* extras = D3D8QueryExtras(device);
    return extras ? extras->RecordedStates() : std::vector<std::uint32_t>();
}

bool D3D8GlPrepareStates(IDirect3DDevice8* device, const std::uint32_t* data, std::size_t count) {
    D3D8DeviceExtras* extras = D3D8QueryExtras(device);
    return extras && extras->PrepareStates(data, count);
}

bool D3D8GlFinish(IDirect3DDevice8* device) {
    D3D8DeviceExtras* extras = D3D8QueryExtras(device);
    if (!extras) return false;
    extras->Finish();
    return true;
}

void D3D8GlUseOffscreenAdapter(unsigned width, unsigned height) {
    for (const D3D8Backend& b : kBackends) {
        // The gl and gles entries share one function, so it runs twice with the same size.
        if (b.useOffscreenAdapter) b.useOffscreenAdapter(width, height);
    }
}

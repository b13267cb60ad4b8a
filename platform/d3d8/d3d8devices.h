#pragma once
// The devices a program can draw through, by name. Every program links all of them; which one
// Direct3DCreate8 makes is chosen at run time, never by what is linked:
// - the name a program gives D3D8UseDevice (the show and the drawing tools name "gl");
// - otherwise the environment's LUMARE_D3D8_DEVICE (the test command names "record");
// - otherwise "gl".
// Not part of the original API.
#include "platform/d3d8/d3d8.h"

#include <span>
#include <string_view>

// What a back end offers beyond the device API.
enum D3D8BackendSupport : unsigned {
    kD3D8Draws = 1u << 0,             // rasterises: targets and the back buffer hold drawn pixels
    kD3D8RecordsCalls = 1u << 1,      // keeps a log of every call (RecordLog.h)
    kD3D8OffscreenAdapter = 1u << 2,  // takes D3D8UseOffscreenAdapter
    kD3D8DeviceExtras = 1u << 3,      // its devices answer D3D8QueryExtras (d3d8extras.h)
};

struct D3D8Backend {
    const char* name;
    const char* description;
    unsigned supports;  // D3D8BackendSupport bits
    // Direct3DCreate8 of this back end: null for another SDK version or no device available.
    IDirect3D8* (*create)(UINT sdkVersion);
    // Null unless kD3D8OffscreenAdapter.
    void (*useOffscreenAdapter)(unsigned width, unsigned height);
};

// Every back end, the default first.
std::span<const D3D8Backend> D3D8Backends();
// Null for a name no back end has.
const D3D8Backend* D3D8FindBackend(std::string_view name);

// The back end named, or null (with a line on standard error naming the known ones) for an
// unknown name.
IDirect3D8* Direct3DCreate8ByName(std::string_view name, UINT sdkVersion);

// This process's choice for Direct3DCreate8, above the environment's. False (and nothing
// changed) for an unknown name; an empty name goes back to the environment's choice.
bool D3D8UseDevice(std::string_view name);
// The name Direct3DCreate8 goes by now (which may name no back end when the environment's
// setting is wrong; Direct3DCreate8 then says so and returns null).
std::string_view D3D8DeviceInUse();

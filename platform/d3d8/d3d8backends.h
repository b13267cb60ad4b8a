#pragma once
// The entry points each back end gives the device table (devices/D3D8Devices.cpp), and nothing
// else: the back ends' own headers stay inside their folders. It sits beside the front, below
// the back ends and the table, but the front does not expose it: only the back ends and the
// table see it.
#include "platform/d3d8/d3d8.h"

namespace d3d8gl {
IDirect3D8* CreateDirect3D(UINT sdkVersion);
// The same device on an offscreen OpenGL ES 3.0 context, keeping to what WebGL2 offers.
IDirect3D8* CreateDirect3DEs(UINT sdkVersion);
void UseOffscreenAdapter(unsigned width, unsigned height);
}  // namespace d3d8gl

namespace d3d8record {
IDirect3D8* CreateDirect3D(UINT sdkVersion);
}  // namespace d3d8record

#pragma once
// Settings and conversions the engine tests share.
#include <cstdint>
#include <cstring>

#include "3deng_dx8/3dengine/EngineSettings.h"
#include "3deng_dx8/math/Matrix.h"
#include "platform/d3d8/d3d8.h"

// Settings the default recording adapter accepts: 800x600x32 full screen, double-buffered.
inline EngineSettings GoodSettings() {
    EngineSettings s;
    s.width = 800;
    s.height = 600;
    s.bpp = 32;
    s.refresh = 60;
    s.zbufferdepth = 24;
    s.device = 1;
    s.tnl = true;
    s.fullscreen = true;
    s.flipchain = 1;
    return s;
}

inline D3DMATRIX ToD3D(const Matrix4x4& m) {
    D3DMATRIX out;
    std::memcpy(&out, m.Data(), sizeof out);
    return out;
}

// The recording device never looks behind a window handle.
inline HWND TestWindow() { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x1234)); }

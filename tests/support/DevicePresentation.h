#pragma once
// The presentation most device tests open with, on either device.
#include "platform/d3d8/d3d8.h"

// A 32-bit windowed back buffer with a 24-bit depth and 8-bit stencil buffer.
inline D3DPRESENT_PARAMETERS WindowedPresentation(UINT width, UINT height) {
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = width;
    pp.BackBufferHeight = height;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.Windowed = TRUE;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    return pp;
}

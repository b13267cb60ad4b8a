#pragma once
// The back buffer's pixels for the tools that save, compare or show frames.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3d8/d3d8.h"

// The device's 32-bit back buffer as it lies in memory: B, G, R and X (or A) bytes a pixel,
// rows from the top without padding; `width` and `height` say its size. False with the reason
// in `error` where the device gives no back buffer, a buffer of another format, or none it can
// read.
bool D3D8ReadBackBuffer(IDirect3DDevice8* device, std::vector<std::uint8_t>& out, int& width, int& height,
                        std::string& error);

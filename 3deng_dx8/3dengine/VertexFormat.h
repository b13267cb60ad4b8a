#pragma once
// The engine's one vertex format, for everything that sends vertices to the device: position
// with two blend values (the last as four bytes), normal, diffuse and four (u, v) sets, always
// from stream 0. The record that fills it is 3dgeom's Vertex.
#include <cstdint>

#include "platform/d3d8/d3d8format.h"

// Also the default vertex shader handle of an object.
constexpr std::uint32_t MeshVertexFormat = 0x1458;
constexpr UINT MeshVertexStride = D3DFvfStride(MeshVertexFormat);

#pragma once
// An offscreen OpenGL device for pixel tests, and the small helpers they share: the engine's
// 68-byte vertex, reading back pixels and saving what was drawn as a PNG in the build folder.
#include "platform/d3d8/d3d8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace gltest {

inline constexpr DWORD kVertexFormat = 0x1458;

struct Vertex {
    float x, y, z;
    float weight = 0.0f;
    std::uint8_t indices[4] = {0, 0, 0, 0};
    float nx = 0.0f, ny = 0.0f, nz = -1.0f;
    D3DCOLOR diffuse = 0xFFFFFFFF;
    float uv[4][2] = {};
};
static_assert(sizeof(Vertex) == 68);

struct Rgba {
    int r, g, b, a;
};

D3DMATRIX Identity();
D3DMATRIX Perspective(float fovY, float aspect, float zn, float zf);
DWORD FloatBits(float f);

// Two triangles covering x0..x1, y0..y1 (clip-space units with identity matrices) at depth z,
// clockwise on screen, uv from (0,0) at the top left to (1,1) at the bottom right, both sets.
std::vector<Vertex> Quad(float x0, float y0, float x1, float y1, float z, D3DCOLOR diffuse = 0xFFFFFFFF);

// The device the pixel tests run on: "gl", or what LUMARE_GL_TEST_DEVICE names (their own ctest
// entries): "gles", or "gles-core" for OpenGL ES without the extensions the device uses where
// present (LUMARE_GL_ES_CORE).
std::string TestDeviceName();

class GlDeviceTest : public ::testing::Test {
protected:
    static constexpr UINT kSize = 128;

    void SetUp() override;
    void TearDown() override;

    // Identity transforms, lighting off: positions are clip coordinates.
    void UseClipSpace();
    Rgba Pixel(int x, int y);
    void Save(const std::string& name);
    void Draw(const std::vector<Vertex>& vertices);
    IDirect3DTexture8* MakeTexture(UINT w, UINT h, const std::vector<D3DCOLOR>& texels, UINT levels = 1);

    IDirect3D8* d3d_ = nullptr;
    IDirect3DDevice8* device_ = nullptr;
};

// Writes 0x00RRGGBB pixels, rows top first, as build/renders/d3d8_gl/<name>.png.
void SavePng(const std::vector<DWORD>& pixels, UINT width, UINT height, const std::string& name);

// Compares a pixel with an expected colour given as 0..1 floats; each channel within `tolerance`
// (in 0..255 steps).
::testing::AssertionResult Near(const Rgba& got, float r, float g, float b, int tolerance = 2);

}  // namespace gltest

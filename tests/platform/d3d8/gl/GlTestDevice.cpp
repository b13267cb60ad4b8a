/*
 * Runs pixel tests on a real Direct3D 8 device backed by OpenGL and reads the results back on the
 * CPU. SetUp creates the object and device that the other fixture methods share through d3d_ and
 * device_, and TearDown releases them in reverse order while checking for leaked references. In
 * between, a test draws with Draw, reads single pixels with Pixel and compares them through Near,
 * or writes the picture out with Save. The matrix, quad and texture helpers supply inputs simple
 * enough to work out the expected pixels by hand.
 */
#include "GlTestDevice.h"
#include "platform/d3d8/d3d8devices.h"

#include "tests/support/DevicePresentation.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace gltest {

D3DMATRIX Identity() {
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

// Left-handed projection for row vectors: _34 copies view-space z into w, and depth runs from 0 at
// zn to 1 at zf. With zn = 0.1 and zf = 100, z = 0.1 gives 0.1001 - 0.1001 = 0. zn and zf must
// differ.
D3DMATRIX Perspective(float fovY, float aspect, float zn, float zf) {
    const float ys = 1.0f / std::tan(fovY * 0.5f);
    D3DMATRIX m{};
    m._11 = ys / aspect;
    m._22 = ys;
    m._33 = zf / (zf - zn);
    m._34 = 1.0f;
    m._43 = -zn * zf / (zf - zn);
    return m;
}

// Float-valued render states travel as DWORDs holding the float's bit pattern, so a numeric cast
// would be wrong: 1.0f must arrive as 0x3F800000, not 1.
DWORD FloatBits(float f) {
    DWORD d;
    std::memcpy(&d, &f, sizeof d);
    return d;
}

std::vector<Vertex> Quad(float x0, float y0, float x1, float y1, float z, D3DCOLOR diffuse) {
    auto v = [&](float x, float y, float u, float t) {
        Vertex r{x, y, z};
        r.diffuse = diffuse;
        // All four uv sets get the same corner coordinates, so a stage may read whichever set it
        // likes.
        for (auto& set : r.uv) set[0] = u, set[1] = t;
        return r;
    };
    // y grows upwards in clip space; the top of the picture is y1.
    const Vertex tl = v(x0, y1, 0, 0), tr = v(x1, y1, 1, 0), br = v(x1, y0, 1, 1), bl = v(x0, y0, 0, 1);
    return {tl, tr, br, tl, br, bl};
}

// An unset or empty variable means "gl". For "gles-core" this also changes the process
// environment, so it has to run before the device is created; SetUp ensures that by calling it as
// an argument of the create call.
std::string TestDeviceName() {
    const char* setting = std::getenv("LUMARE_GL_TEST_DEVICE");
    const std::string name = setting && *setting ? setting : "gl";
    if (name != "gles-core") return name;
    setenv("LUMARE_GL_ES_CORE", "1", 1);
    return "gles";
}

void GlDeviceTest::SetUp() {
    d3d_ = Direct3DCreate8ByName(TestDeviceName(), D3D_SDK_VERSION);
    if (!d3d_) {
        // GTEST_SKIP returns from this function only. A derived SetUp carries on afterwards and
        // must test device_ itself, and TearDown still runs, hence its null checks.
        GTEST_SKIP() << "no Direct3D 8 object";
    }
    D3DPRESENT_PARAMETERS pp = WindowedPresentation(kSize, kSize);
    const HRESULT hr =
        d3d_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device_);
    if (hr != D3D_OK) {
        GTEST_SKIP() << "no offscreen OpenGL device (EGL unavailable on this machine)";
    }
    device_->SetVertexShader(kVertexFormat);
}

void GlDeviceTest::TearDown() {
    if (device_) {
        // Bindings are cleared before the final Release so that the count checked below reflects
        // objects the test forgot, not ones still bound.
        for (DWORD s = 0; s < 8; ++s) device_->SetTexture(s, nullptr);
        device_->SetStreamSource(0, nullptr, 0);
        device_->SetIndices(nullptr, 0);
        EXPECT_EQ(device_->Release(), 0u) << "the test left device objects alive";
    }
    if (d3d_) {
        EXPECT_EQ(d3d_->Release(), 0u);
    }
}

// With identity matrices w stays 1, so x and y from -1 to 1 span the 128-pixel target. Lighting
// off lets the vertex diffuse colour through, and no culling makes winding irrelevant.
void GlDeviceTest::UseClipSpace() {
    const D3DMATRIX id = Identity();
    device_->SetTransform(D3DTS_WORLD, &id);
    device_->SetTransform(D3DTS_VIEW, &id);
    device_->SetTransform(D3DTS_PROJECTION, &id);
    device_->SetRenderState(D3DRS_LIGHTING, FALSE);
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
}

// Locks the back buffer for one pixel and gives its reference back each time. x and y must lie
// within 0..kSize-1; nothing checks them.
Rgba GlDeviceTest::Pixel(int x, int y) {
    IDirect3DSurface8* bb = nullptr;
    EXPECT_EQ(device_->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &bb), D3D_OK);
    D3DLOCKED_RECT lr{};
    EXPECT_EQ(bb->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    DWORD c = 0;
    // Rows are Pitch bytes apart, which may exceed width x 4. The DWORD is ARGB from the high byte
    // down: 0xFF8040C0 reads as r 128, g 64, b 192, a 255.
    std::memcpy(&c, static_cast<std::uint8_t*>(lr.pBits) + y * lr.Pitch + x * 4, 4);
    bb->UnlockRect();
    bb->Release();
    return {int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF), int(c >> 24)};
}

void GlDeviceTest::Save(const std::string& name) {
    IDirect3DSurface8* bb = nullptr;
    device_->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &bb);
    D3DLOCKED_RECT lr{};
    bb->LockRect(&lr, nullptr, D3DLOCK_READONLY);
    // Repacked without row padding, because SavePng expects exactly width x height consecutive
    // pixels.
    std::vector<DWORD> pixels(kSize * kSize);
    for (UINT y = 0; y < kSize; ++y) {
        for (UINT x = 0; x < kSize; ++x)
            pixels[y * kSize + x] = static_cast<const DWORD*>(lr.pBits)[y * lr.Pitch / 4 + x];
    }
    bb->UnlockRect();
    bb->Release();
    SavePng(pixels, kSize, kSize, name);
}

void SavePng(const std::vector<DWORD>& pixels, UINT width, UINT height, const std::string& name) {
    std::vector<std::uint8_t> rgb(std::size_t(width) * height * 3);
    for (std::size_t i = 0; i < std::size_t(width) * height; ++i) {
        rgb[i * 3] = std::uint8_t(pixels[i] >> 16), rgb[i * 3 + 1] = std::uint8_t(pixels[i] >> 8);
        rgb[i * 3 + 2] = std::uint8_t(pixels[i]);
    }
    const std::filesystem::path dir = std::filesystem::path(LUMARE_BUILD_DIR) / "renders" / "d3d8_gl";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / (name + ".png")).string();
    FILE* f = std::fopen(path.c_str(), "wb");
    // A file that can't be opened is ignored, so a missing picture doesn't fail the test.
    if (!f) return;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here with a nonzero value; control then skips the
    // writing and still reaches the cleanup below.
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, f);
        png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (UINT y = 0; y < height; ++y) png_write_row(png, &rgb[std::size_t(y) * width * 3]);
        png_write_end(png, nullptr);
    }
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

void GlDeviceTest::Draw(const std::vector<Vertex>& vertices) {
    // ASSERT_EQ leaves only this helper, so the calling test continues after a failed draw.
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<UINT>(vertices.size() / 3), vertices.data(),
                                       sizeof(Vertex)),
              D3D_OK);
}

// texels holds w x h colours, top row first. The caller owns the returned reference and must
// release it before TearDown checks the device's count.
IDirect3DTexture8* GlDeviceTest::MakeTexture(UINT w, UINT h, const std::vector<D3DCOLOR>& texels, UINT levels) {
    IDirect3DTexture8* t = nullptr;
    EXPECT_EQ(device_->CreateTexture(w, h, levels, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
    for (UINT level = 0; level < t->GetLevelCount(); ++level) {
        D3DLOCKED_RECT lr{};
        EXPECT_EQ(t->LockRect(level, &lr, nullptr, 0), D3D_OK);
        // Sizes halve per level but stop at 1: a 4x1 texture has a 2x1 level 1.
        const UINT lw = std::max(1u, w >> level), lh = std::max(1u, h >> level);
        for (UINT y = 0; y < lh; ++y) {
            for (UINT x = 0; x < lw; ++x) {
                // Lower levels repeat the top level's first texels: tests that use mips set their own.
                const D3DCOLOR c = texels[(y % h) * w + (x % w)];
                std::memcpy(static_cast<std::uint8_t*>(lr.pBits) + y * lr.Pitch + x * 4, &c, 4);
            }
        }
        t->UnlockRect(level);
    }
    return t;
}

::testing::AssertionResult Near(const Rgba& got, float r, float g, float b, int tolerance) {
    // Expected values are clamped before scaling, so sums above 1 compare as 255; 0.5 rounds to
    // 128. Alpha is not compared.
    const int er = int(std::lround(std::clamp(r, 0.0f, 1.0f) * 255.0f));
    const int eg = int(std::lround(std::clamp(g, 0.0f, 1.0f) * 255.0f));
    const int eb = int(std::lround(std::clamp(b, 0.0f, 1.0f) * 255.0f));
    if (std::abs(got.r - er) <= tolerance && std::abs(got.g - eg) <= tolerance && std::abs(got.b - eb) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << got.r << ", " << got.g << ", " << got.b << "), expected (" << er
                                         << ", " << eg << ", " << eb << ") within " << tolerance;
}

}  // namespace gltest

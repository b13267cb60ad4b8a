// A small lit, textured scene (a cube over a plane), drawn offscreen and in a real window, which
// must agree. The pictures are saved beside the other renders.
#include "GlTestDevice.h"

#include "platform/d3d8/d3d8devices.h"
#include "platform/d3d8/gl/X11ShmImage.h"
#include "platform/win32/SdlWindow.h"
#include "platform/win32/WinUser.h"
#include "tests/support/DevicePresentation.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace gltest {
namespace {

// Both halves use this size, so pixel i of one picture is pixel i of the other: 256 x 192 = 49152
// pixels.
constexpr UINT kWidth = 256, kHeight = 192;

struct V3 {
    float x, y, z;
};
V3 Sub(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// The vector must not be zero: a zero length would divide by zero and spread NaN into every matrix
// element built from it.
V3 Unit(V3 a) {
    const float l = std::sqrt(Dot(a, a));
    return {a.x / l, a.y / l, a.z / l};
}

// Builds a left-handed view matrix for row vectors: z runs from the eye to the target, x and y
// complete the frame, and the axes fill the columns, so that a point times the matrix gives its
// distance along each axis. The last row moves the eye to the origin. up must not be parallel to
// the line of sight, or Cross(up, z) is zero and Unit fails. y needs no Unit, since z and x are
// already perpendicular unit vectors.
D3DMATRIX LookAt(V3 eye, V3 at, V3 up) {
    const V3 z = Unit(Sub(at, eye)), x = Unit(Cross(up, z)), y = Cross(z, x);
    D3DMATRIX m = Identity();
    m._11 = x.x, m._12 = y.x, m._13 = z.x;
    m._21 = x.y, m._22 = y.y, m._23 = z.y;
    m._31 = x.z, m._32 = y.z, m._33 = z.z;
    m._41 = -Dot(x, eye), m._42 = -Dot(y, eye), m._43 = -Dot(z, eye);
    return m;
}

// A square face of side 2s centred on centre, facing along n, as two front-facing triangles.
void Face(std::vector<Vertex>& out, V3 centre, V3 n, V3 u, float s) {
    const V3 v = Cross(n, u);
    auto corner = [&](float a, float b, float tu, float tv) {
        Vertex r{centre.x + s * (a * u.x + b * v.x), centre.y + s * (a * u.y + b * v.y),
                 centre.z + s * (a * u.z + b * v.z)};
        r.nx = n.x, r.ny = n.y, r.nz = n.z;
        for (auto& set : r.uv) set[0] = tu, set[1] = tv;
        return r;
    };
    Vertex q[4] = {corner(-1, 1, 0, 0), corner(1, 1, s, 0), corner(1, -1, s, s), corner(-1, -1, 0, s)};
    Vertex tri[6] = {q[0], q[1], q[2], q[0], q[2], q[3]};
    // Front faces are clockwise on screen: their edge cross product points out of the face.
    const V3 e = Cross(Sub({q[1].x, q[1].y, q[1].z}, {q[0].x, q[0].y, q[0].z}),
                       Sub({q[2].x, q[2].y, q[2].z}, {q[0].x, q[0].y, q[0].z}));
    if (Dot(e, n) < 0) std::swap(tri[1], tri[2]), std::swap(tri[4], tri[5]);
    out.insert(out.end(), tri, tri + 6);
}

// Draws the scene on a device whose back buffer is kWidth x kHeight.
void RenderScene(IDirect3DDevice8* device, IDirect3DTexture8* checker, IDirect3DTexture8* grid) {
    device->SetVertexShader(kVertexFormat);
    const D3DMATRIX projection = Perspective(0.7853982f, float(kWidth) / float(kHeight), 1.0f, 100.0f);
    const D3DMATRIX view = LookAt({3.0f, 2.5f, -5.0f}, {0, -0.3f, 0}, {0, 1, 0});
    device->SetTransform(D3DTS_PROJECTION, &projection);
    device->SetTransform(D3DTS_VIEW, &view);
    device->SetRenderState(D3DRS_COLORVERTEX, FALSE);
    device->SetRenderState(D3DRS_AMBIENT, 0xFF404040);
    D3DLIGHT8 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1.0f, 0.95f, 0.8f, 0};
    light.Direction = {-0.5f, -1.0f, 0.7f};
    device->SetLight(0, &light);
    device->LightEnable(0, TRUE);
    D3DMATERIAL8 material{{1, 1, 1, 1}, {0.6f, 0.6f, 0.7f, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0};
    device->SetMaterial(&material);
    for (DWORD s = 0; s < 1; ++s) {
        device->SetTextureStageState(s, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
        device->SetTextureStageState(s, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
        device->SetTextureStageState(s, D3DTSS_MIPFILTER, D3DTEXF_POINT);
    }
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF96B1FF, 1.0f, 0);

    std::vector<Vertex> plane;
    Face(plane, {0, -1, 0}, {0, 1, 0}, {1, 0, 0}, 6.0f);
    D3DMATRIX world = Identity();
    device->SetTransform(D3DTS_WORLD, &world);
    device->SetTexture(0, grid);
    device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, plane.data(), sizeof(Vertex));

    std::vector<Vertex> cube;
    const V3 axes[6][2] = {{{1, 0, 0}, {0, 0, 1}},  {{-1, 0, 0}, {0, 0, -1}}, {{0, 1, 0}, {1, 0, 0}},
                           {{0, -1, 0}, {1, 0, 0}}, {{0, 0, 1}, {-1, 0, 0}},  {{0, 0, -1}, {1, 0, 0}}};
    for (const auto& a : axes) Face(cube, a[0], a[0], a[1], 1.0f);
    // Indexed, from buffers: the engine's own way of drawing meshes.
    IDirect3DVertexBuffer8* vb = nullptr;
    IDirect3DIndexBuffer8* ib = nullptr;
    device->CreateVertexBuffer(UINT(cube.size() * sizeof(Vertex)), 0, kVertexFormat, D3DPOOL_DEFAULT, &vb);
    device->CreateIndexBuffer(UINT(cube.size() * 2), 0, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &ib);
    BYTE* p = nullptr;
    vb->Lock(0, 0, &p, 0);
    std::memcpy(p, cube.data(), cube.size() * sizeof(Vertex));
    vb->Unlock();
    ib->Lock(0, 0, &p, 0);
    for (std::size_t i = 0; i < cube.size(); ++i) reinterpret_cast<WORD*>(p)[i] = WORD(i);
    ib->Unlock();
    const float a = 0.6f;
    world._11 = std::cos(a), world._13 = -std::sin(a), world._31 = std::sin(a), world._33 = std::cos(a);
    world._42 = 0.05f;
    device->SetTransform(D3DTS_WORLD, &world);
    device->SetTexture(0, checker);
    device->SetStreamSource(0, vb, sizeof(Vertex));
    device->SetIndices(ib, 0);
    device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, UINT(cube.size()), 0, UINT(cube.size() / 3));
    device->SetStreamSource(0, nullptr, 0);
    device->SetIndices(nullptr, 0);
    device->SetTexture(0, nullptr);
    vb->Release();
    ib->Release();
}

// Makes a 16 x 16 texture that the caller must release: either squares of four texels or a dark
// line along the top and left edges, which turns into a grid when the texture repeats.
IDirect3DTexture8* Pattern(IDirect3DDevice8* device, bool checker) {
    IDirect3DTexture8* t = nullptr;
    device->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t);
    D3DLOCKED_RECT lr{};
    t->LockRect(0, &lr, nullptr, 0);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            // Adding the square's column and row gives its parity: texel (5, 2) is in square (1,
            // 0), sum 1, so it takes the light colour.
            const bool on = checker ? ((x / 4 + y / 4) % 2 == 0) : (x == 0 || y == 0);
            // Pitch is in bytes and may exceed the row's own length, so the row offset is y *
            // Pitch / 4 DWORDs and not y * 16.
            static_cast<DWORD*>(lr.pBits)[y * lr.Pitch / 4 + x] =
                checker ? (on ? 0xFFE04020 : 0xFFF0E0C0) : (on ? 0xFF202020 : 0xFF70A070);
        }
    }
    t->UnlockRect(0);
    return t;
}

D3DPRESENT_PARAMETERS Presentation(HWND window) {
    D3DPRESENT_PARAMETERS pp = WindowedPresentation(kWidth, kHeight);
    pp.hDeviceWindow = window;
    return pp;
}

// The picture as 0x00RRGGBB rows, top first.
std::vector<DWORD> Capture(IDirect3DDevice8* device) {
    // Must run before Present: with the discard swap effect the back buffer's contents are
    // undefined afterwards.
    std::vector<DWORD> out(kWidth * kHeight);
    IDirect3DSurface8* bb = nullptr;
    device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &bb);
    D3DLOCKED_RECT lr{};
    bb->LockRect(&lr, nullptr, D3DLOCK_READONLY);
    for (UINT y = 0; y < kHeight; ++y) {
        for (UINT x = 0; x < kWidth; ++x) {
            // The format's top byte has no meaning, so it is masked off; otherwise it could upset
            // the comparison with the plain sky colour.
            out[y * kWidth + x] = static_cast<const DWORD*>(lr.pBits)[y * lr.Pitch / 4 + x] & 0xFFFFFF;
        }
    }
    bb->UnlockRect();
    bb->Release();
    return out;
}

void SavePicture(const std::vector<DWORD>& pixels, const std::string& name) { SavePng(pixels, kWidth, kHeight, name); }

// Returns the largest gap of the three colour channels, not their sum: 0x102030 against 0x112F30
// gives gaps 1, 15 and 0, so 15. The top byte is ignored.
int Difference(DWORD a, DWORD b) {
    int worst = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        worst = std::max(worst, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    }
    return worst;
}

LRESULT Procedure(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProc(w, m, wp, lp); }

// A borderless window at the top left, its client area the tests' frame size, of a class of its
// own (registered on first use).
HWND FrameWindow(const char* className, const char* title) {
    WNDCLASSEX wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = Procedure;
    wc.hInstance = GetModuleHandle(nullptr);
    wc.lpszClassName = className;
    RegisterClassEx(&wc);
    return CreateWindowEx(0, className, title, WS_POPUP | WS_VISIBLE, 0, 0, int(kWidth), int(kHeight), nullptr, nullptr,
                          wc.hInstance, nullptr);
}

// The tests that read their window back from the X server run again in a process of their own
// on a server of their own (xvfb-run picks a free display): on the display the whole suite
// shares, another test's window may cover theirs, and the covered part reads as that window.
// True in the process that is to read the window; in the one that started it, the child's end
// is the test's result.
bool OnDisplayOfItsOwn() {
    if (std::getenv("LUMARE_OWN_DISPLAY") != nullptr || access("/usr/bin/xvfb-run", X_OK) != 0) return true;
    char self[4096] = {};
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return true;
    const auto* test = testing::UnitTest::GetInstance()->current_test_info();
    const std::string command = std::string("LUMARE_OWN_DISPLAY=1 xvfb-run -a -s '-screen 0 1280x1024x24' '") + self +
                                "' --gtest_filter='" + test->test_suite_name() + "." + test->name() + "'";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command << " ended with status " << status;
    return false;
}

// The X11 side of a test's window; false where the display is another kind.
bool X11Window(HWND window, SDL_SysWMinfo& info) {
    auto* sdl = static_cast<SDL_Window*>(GetSdlWindow(window));
    SDL_VERSION(&info.version);
    return sdl != nullptr && SDL_GetWindowWMInfo(sdl, &info) && info.subsystem == SDL_SYSWM_X11;
}

// What the window shows, read from the X server (whichever way the device presents), as
// 0xRRGGBB, until arrived holds of it or two seconds pass: a frame reaches the window some time
// after Present, as behind any device that shows frames from a thread or a queue of its own.
// Empty if the server gives no picture.
std::vector<DWORD> ReadWindowUntil(const SDL_SysWMinfo& info,
                                   const std::function<bool(const std::vector<DWORD>&)>& arrived) {
    std::vector<DWORD> shown(kWidth * kHeight);
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        XSync(info.info.x11.display, False);
        XImage* image =
            XGetImage(info.info.x11.display, info.info.x11.window, 0, 0, kWidth, kHeight, AllPlanes, ZPixmap);
        if (image == nullptr) return {};
        for (UINT y = 0; y < kHeight; ++y) {
            for (UINT x = 0; x < kWidth; ++x) {
                const unsigned long v = XGetPixel(image, int(x), int(y));
                auto channel = [&](unsigned long mask) {
                    int shift = 0;
                    while (mask && !(mask & 1)) mask >>= 1, ++shift;
                    return DWORD(((v >> shift) & mask) * 255 / (mask ? mask : 1));
                };
                shown[y * kWidth + x] =
                    (channel(image->red_mask) << 16) | (channel(image->green_mask) << 8) | channel(image->blue_mask);
            }
        }
        XDestroyImage(image);
        if (arrived(shown)) break;
    }
    return shown;
}

TEST(GlScene, WindowAndOffscreenAgree) {
    if (!OnDisplayOfItsOwn()) return;
    // Offscreen first: Direct3DCreate8 offers the EGL adapter while no display is open.
    std::vector<DWORD> offscreen;
    {
        IDirect3D8* d3d = Direct3DCreate8ByName("gl", D3D_SDK_VERSION);
        ASSERT_NE(d3d, nullptr);
        D3DPRESENT_PARAMETERS pp = Presentation(nullptr);
        IDirect3DDevice8* device = nullptr;
        if (d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device) !=
            D3D_OK) {
            d3d->Release();
            GTEST_SKIP() << "no offscreen OpenGL device";
        }
        IDirect3DTexture8* checker = Pattern(device, true);
        IDirect3DTexture8* grid = Pattern(device, false);
        RenderScene(device, checker, grid);
        offscreen = Capture(device);
        SavePicture(offscreen, "scene_offscreen");
        checker->Release();
        grid->Release();
        EXPECT_EQ(device->Release(), 0u);
        d3d->Release();
    }
    // The cube's lit faces and the plane differ from the sky: a picture was drawn.
    EXPECT_NE(offscreen[kWidth * (kHeight / 2) + kWidth / 2], 0x96B1FFu);

    std::string reason;
    if (!StartVideo(reason)) GTEST_SKIP() << "no display for the window half: " << reason;
    HWND window = FrameWindow("GlSceneTest", "scene");
    ASSERT_NE(window, nullptr);
    IDirect3D8* d3d = Direct3DCreate8ByName("gl", D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    D3DPRESENT_PARAMETERS pp = Presentation(window);
    IDirect3DDevice8* device = nullptr;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device), D3D_OK);
    IDirect3DTexture8* checker = Pattern(device, true);
    IDirect3DTexture8* grid = Pattern(device, false);
    RenderScene(device, checker, grid);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);

    SDL_SysWMinfo info;
    if (!X11Window(window, info)) GTEST_SKIP() << "the window half needs an X11 display";
    int differing = 0;
    const std::vector<DWORD> shown = ReadWindowUntil(info, [&](const std::vector<DWORD>& pixels) {
        differing = 0;
        for (std::size_t i = 0; i < pixels.size(); ++i) differing += Difference(pixels[i], offscreen[i]) > 2 ? 1 : 0;
        return differing <= int(pixels.size() / 1000);
    });
    ASSERT_FALSE(shown.empty());
    SavePicture(shown, "scene_window");
    EXPECT_LE(differing, int(shown.size() / 1000)) << "pixels that differ by more than 2 steps";

    checker->Release();
    grid->Release();
    EXPECT_EQ(device->Release(), 0u);

    // A windowed back buffer of no size is the window's client area (the device suite holds the
    // other rules of a record that leaves things out).
    pp.BackBufferWidth = pp.BackBufferHeight = 0;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device), D3D_OK);
    IDirect3DSurface8* back = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(back->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Width, kWidth);
    EXPECT_EQ(desc.Height, kHeight);
    back->Release();
    EXPECT_EQ(device->Release(), 0u);
    d3d->Release();
    DestroyWindow(window);
}

// Frames may still be on their way to the window when the program destroys it (the show ends
// by closing its window while the device lives on): none may reach it afterwards, which X
// answers with an error that ends the program.
TEST(GlScene, AWindowDestroyedRightAfterPresentGetsNoLateFrame) {
    std::string reason;
    if (!StartVideo(reason)) GTEST_SKIP() << "no display: " << reason;
    for (int attempt = 0; attempt < 5; ++attempt) {
        HWND window = FrameWindow("GlSceneLateFrame", "late frame");
        ASSERT_NE(window, nullptr);
        IDirect3D8* d3d = Direct3DCreate8ByName("gl", D3D_SDK_VERSION);
        ASSERT_NE(d3d, nullptr);
        D3DPRESENT_PARAMETERS pp = Presentation(window);
        IDirect3DDevice8* device = nullptr;
        ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device),
                  D3D_OK);
        IDirect3DTexture8* checker = Pattern(device, true);
        IDirect3DTexture8* grid = Pattern(device, false);
        for (int frame = 0; frame < 3; ++frame) {
            RenderScene(device, checker, grid);
            ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        }
        SDL_SysWMinfo info;
        const bool x11 = X11Window(window, info);
        DestroyWindow(window);
        // Long enough for a frame in flight to reach the server, and for its answer to come back.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (x11) XSync(info.info.x11.display, False);
        checker->Release();
        grid->Release();
        EXPECT_EQ(device->Release(), 0u);
        d3d->Release();
    }
}

// A frame presented into part of the window leaves the rest of it black, not the frame before,
// whether it is scaled on its way (a copy through the window's framebuffer) or shown at its own
// size (put from shared memory on X11), and lands where the rectangle says, right side up.
TEST(GlScene, WhatAFrameLeavesOfTheWindowIsBlack) {
    if (!OnDisplayOfItsOwn()) return;
    std::string reason;
    if (!StartVideo(reason)) GTEST_SKIP() << "no display: " << reason;
    HWND window = FrameWindow("GlScenePart", "part");
    ASSERT_NE(window, nullptr);
    SDL_SysWMinfo info;
    if (!X11Window(window, info)) {
        DestroyWindow(window);
        GTEST_SKIP() << "needs an X11 display";
    }
    // Frames at their own size do take the shared-memory way where the server is local and
    // offers it (the rows pass either way: the other way is the fallback).
    const char* name = DisplayString(info.info.x11.display);
    if (XShmQueryExtension(info.info.x11.display) && name != nullptr && name[0] == ':') {
        EXPECT_NE(d3d8gl::X11ShmImage::Open(static_cast<SDL_Window*>(GetSdlWindow(window))), nullptr);
    }
    IDirect3D8* d3d = Direct3DCreate8ByName("gl", D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    D3DPRESENT_PARAMETERS pp = Presentation(window);
    IDirect3DDevice8* device = nullptr;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device), D3D_OK);

    const LONG w = LONG(kWidth), h = LONG(kHeight);
    const RECT left{0, 0, w / 2, h}, right{w / 2, 0, w, h}, top{0, 0, w, h / 2}, bottom{0, h / 2, w, h};
    struct Case {
        const char* name;
        const RECT* source;
        const RECT* destination;
        POINT outside;  // a pixel of the window the frame leaves
    };
    const Case cases[] = {
        {"scaled into the left half", nullptr, &left, {3 * w / 4, h / 2}},
        {"at its size, at the left", &left, &left, {3 * w / 4, h / 2}},
        {"at its size, moved right", &left, &right, {w / 4, h / 2}},
        {"at its size, moved down", &top, &bottom, {w / 2, h / 4}},
    };
    auto at = [](const std::vector<DWORD>& pixels, POINT p) { return pixels[std::size_t(p.y) * kWidth + p.x]; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A white frame over the whole window first, and the upper half red, so that a frame
        // put upside down shows white where red belongs.
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0), D3D_OK);
        ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        ASSERT_FALSE(
            ReadWindowUntil(info, [&](const std::vector<DWORD>& p) { return at(p, c.outside) == 0xFFFFFFu; }).empty());
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0), D3D_OK);
        const D3DRECT upper{0, 0, w, h / 2};
        ASSERT_EQ(device->Clear(1, &upper, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0), D3D_OK);
        ASSERT_EQ(device->Present(c.source, c.destination, nullptr, nullptr), D3D_OK);
        const std::vector<DWORD> shown =
            ReadWindowUntil(info, [&](const std::vector<DWORD>& p) { return at(p, c.outside) != 0xFFFFFFu; });
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(at(shown, c.outside), 0x000000u);
        // Where the frame lands: red above its middle row, blue below, for every case.
        const RECT& d = c.destination ? *c.destination : RECT{0, 0, w, h};
        const RECT& s = c.source ? *c.source : RECT{0, 0, w, h};
        const bool sourceSpansBoth = s.bottom > h / 2;
        const POINT upperPoint{(d.left + d.right) / 2, d.top + (d.bottom - d.top) / 4};
        const POINT lowerPoint{(d.left + d.right) / 2, d.bottom - (d.bottom - d.top) / 4};
        EXPECT_EQ(at(shown, upperPoint), 0xFF0000u);
        EXPECT_EQ(at(shown, lowerPoint), sourceSpansBoth ? 0x0000FFu : 0xFF0000u);
    }
    EXPECT_EQ(device->Release(), 0u);
    d3d->Release();
    DestroyWindow(window);
}

}  // namespace
}  // namespace gltest

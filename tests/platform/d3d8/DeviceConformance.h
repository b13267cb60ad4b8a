/*
 * Checks a Direct3D 8 device through its public interface, comparing result codes, states read
 * back, reference counts and pixels with fixed expectations. The fixture makes the adapter object
 * by name and then a small windowed device, new for each test, so a test may leave states changed
 * but has to release what it made: the teardown expects the last release of the device to reach 0.
 * Tests fill buffers with the fixture's helpers, draw the quad built in the conformance namespace
 * and read pixels through one locking function. Per-device expectations come from the type
 * parameter's constants or from the caps read at set-up.
 */
#pragma once
// One suite for every device: what the engine relies on of the device API, run against the
// OpenGL device and the recording device alike, so a test that passes on the device the unit
// tests use also holds on the device the show draws with. Each device's test program
// instantiates it with a description of its device:
//
//   struct SomeDevice {
//       static constexpr const char* kName;             // its name in the device table
//       static constexpr bool kDrawsPixels;             // draws reach the pixels of a target
//       static constexpr bool kBackBufferAlwaysLocks;    // the back buffer locks without the flag
//       static void Start();                             // before the device is made
//       static void Finish();                            // after everything is released
//       static HWND Window(UINT width, UINT height);     // one with that client area, or null
//   };
//   INSTANTIATE_TYPED_TEST_SUITE_P(Some, DeviceConformance, SomeDevice);
//
// Where the devices legitimately differ, it is one of those constants; everything else must
// agree. The differences, in one place:
// - Only the OpenGL device rasterises: after a draw, only it has the drawn pixels. Both keep
//   the colour Clear writes into a 32-bit target, so clearing and reading back holds on both.
// - The OpenGL device lets its back buffer be read back without
//   D3DPRESENTFLAG_LOCKABLE_BACKBUFFER, for the tools that save frames (capture, view3ds).
// - Only the recording device has windows the suite can make (its configuration names them);
//   the OpenGL device's window is the window tests' (GlSceneTest.cpp).
// - What a device can hold and draw is its own (the caps: stream count, texture size, address
//   modes, two of which OpenGL ES lacks; GL holds no depth or block-compressed textures): the
//   suite reads the caps rather than assuming them, and names what it skipped for them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/d3d8/d3d8.h"
#include "platform/d3d8/d3d8devices.h"
#include "tests/support/DevicePresentation.h"

namespace conformance {

// This code, kStride and the struct Vertex describe one layout and have to change together. The
// static_assert below compares just the size, so a reordered member would still compile.
inline constexpr DWORD kVertexFormat = 0x1458;  // the engine's one vertex format
inline constexpr UINT kStride = 68;
// Width and height of the fixture's back buffer, so its last column and row are 63. The value also
// serves as the valid size that the refusal tests step past, as in a viewport 65 wide.
inline constexpr UINT kSize = 64;

inline D3DMATRIX Identity() {
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

// Render states are DWORDs, and the ones that mean a float carry its bit pattern, not its rounded
// value: 1.0f travels as 0x3F800000. memcpy copies the bits without breaking the aliasing rules.
inline DWORD Bits(float f) {
    DWORD d;
    std::memcpy(&d, &f, sizeof d);
    return d;
}

// The position has to stay first and without defaults, since the quad builder initialises a vertex
// as {x, y, z} and leaves the rest to the defaults: no blending weight, a normal towards the
// viewer, opaque white and texture coordinates of 0.
struct Vertex {
    float x, y, z;
    float weight = 0.0f;
    std::uint8_t indices[4] = {};
    float nx = 0.0f, ny = 0.0f, nz = -1.0f;
    D3DCOLOR diffuse = 0xFFFFFFFF;
    float uv[4][2] = {};
};
// 12 bytes of position, 4 of weight, 4 of indices, 12 of normal, 4 of colour and 32 for four
// coordinate pairs make 68. Padding or a new member would shift what the device reads from each
// vertex.
static_assert(sizeof(Vertex) == kStride);

// Two clockwise triangles covering the whole target with identity transforms.
inline std::vector<Vertex> FullScreenQuad(D3DCOLOR colour) {
    // A depth of 0.5 lies in the middle of the 0 to 1 clip range, so with identity transforms the
    // near and far planes cut nothing away.
    auto v = [&](float x, float y) {
        Vertex r{x, y, 0.5f};
        r.diffuse = colour;
        return r;
    };
    // Both triangles share the diagonal from the top left to the bottom right corner. Being
    // clockwise, they also survive the default cull mode, D3DCULL_CCW, though the drawing tests
    // turn culling off anyway.
    return {v(-1, 1), v(1, 1), v(1, -1), v(-1, 1), v(1, -1), v(-1, -1)};
}

}  // namespace conformance

// The base class depends on the type parameter, so the tests have to reach these members through
// this->; a bare device_ would not be looked up in it.
template <class Device>
class DeviceConformance : public ::testing::Test {
protected:
    // A failed assertion or a skip in here keeps the test body from running, but TearDown still
    // runs. That is why TearDown checks both pointers, and why a body may use device_ without a
    // check.
    void SetUp() override {
        Device::Start();
        d3d_ = Direct3DCreate8ByName(Device::kName, D3D_SDK_VERSION);
        ASSERT_NE(d3d_, nullptr);
        // DefaultsAfterCreation depends on these parameters asking for an automatic D24S8 depth
        // buffer: it expects depth testing to be on and that format on the depth surface.
        D3DPRESENT_PARAMETERS pp = WindowedPresentation(conformance::kSize, conformance::kSize);
        if (d3d_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device_) !=
            D3D_OK) {
            // A machine that cannot make the device leaves the test skipped rather than failed.
            GTEST_SKIP() << "no device on this machine";
        }
        // These are the made device's own caps. CapsNameWhatTheDeviceDoes compares them with what
        // the adapter reports.
        ASSERT_EQ(device_->GetDeviceCaps(&caps_), D3D_OK);
    }

    void TearDown() override {
        // Null when set-up stopped early, or when a test has given the device up itself, as
        // ResourcesHoldTheirDevice does. The device goes before the object that made it, so that
        // the 0 expected of d3d_ also shows that the device let go of it.
        if (device_) {
            EXPECT_EQ(device_->Release(), 0u) << "the test left device objects alive";
        }
        if (d3d_) {
            EXPECT_EQ(d3d_->Release(), 0u);
        }
        Device::Finish();
    }

    // Returns a default-pool buffer holding a copy of the vertices, with one reference that the
    // caller has to release, or null when creation fails. The check is an EXPECT because
    // googletest's fatal assertions return without a value and cannot be used in a function that
    // returns one.
    IDirect3DVertexBuffer8* MakeVertices(const std::vector<conformance::Vertex>& vertices) {
        IDirect3DVertexBuffer8* vb = nullptr;
        const UINT bytes = static_cast<UINT>(vertices.size() * sizeof(conformance::Vertex));
        EXPECT_EQ(device_->CreateVertexBuffer(bytes, 0, conformance::kVertexFormat, D3DPOOL_DEFAULT, &vb), D3D_OK);
        BYTE* data = nullptr;
        // An offset and a size of 0 lock the whole buffer. When the lock fails the buffer is
        // returned unfilled.
        if (vb && vb->Lock(0, 0, &data, 0) == D3D_OK) {
            std::memcpy(data, vertices.data(), bytes);
            vb->Unlock();
        }
        return vb;
    }

    // The counterpart of MakeVertices for 16-bit indices, with the same ownership and the same
    // null on failure. Three indices make a buffer of 6 bytes.
    IDirect3DIndexBuffer8* MakeIndices(const std::vector<WORD>& indices) {
        IDirect3DIndexBuffer8* ib = nullptr;
        const UINT bytes = static_cast<UINT>(indices.size() * sizeof(WORD));
        EXPECT_EQ(device_->CreateIndexBuffer(bytes, 0, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &ib), D3D_OK);
        BYTE* data = nullptr;
        if (ib && ib->Lock(0, 0, &data, 0) == D3D_OK) {
            std::memcpy(data, indices.data(), bytes);
            ib->Unlock();
        }
        return ib;
    }

    // The 32-bit pixel at (x, y) of a lockable surface, or 0xDEADBEEF when it cannot be read.
    static DWORD PixelOf(IDirect3DSurface8* surface, UINT x, UINT y) {
        D3DLOCKED_RECT locked{};
        // Reports failure by value because the function is static and used inside comparisons: no
        // test here expects 0xDEADBEEF, so a surface that will not lock fails the caller's check.
        // The surface must not be locked already, since rectangle locks do not nest.
        if (surface->LockRect(&locked, nullptr, D3DLOCK_READONLY) != D3D_OK) return 0xDEADBEEFu;
        DWORD pixel;
        // Rows are found through the pitch, which may be larger than the width in bytes. With a
        // pitch of 128, pixel (31, 15) lies at 15 * 128 + 31 * 4 = 2044. The 4 fixes the format to
        // 32 bits a pixel, and (x, y) is not checked against the surface's size.
        std::memcpy(&pixel, static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
        surface->UnlockRect();
        return pixel;
    }

    // The fixture owns one reference to each of these two. Tests borrow them and release no more
    // references than they took.
    IDirect3D8* d3d_ = nullptr;
    IDirect3DDevice8* device_ = nullptr;
    // Stays zeroed until the device exists.
    D3DCAPS8 caps_{};
};

TYPED_TEST_SUITE_P(DeviceConformance);

// Reads everything before any setter has run, so the values are those that creation itself left.
// The getters that hand out objects add references, which the end of the test gives back.
TYPED_TEST_P(DeviceConformance, DefaultsAfterCreation) {
    IDirect3DDevice8* d = this->device_;
    using conformance::Bits;
    struct Row {
        const char* name;
        D3DRENDERSTATETYPE state;
        DWORD expected;
    };
    // Two rows depend on more than the API's defaults: ZENABLE is TRUE because the device was made
    // with an automatic depth buffer, and POINTSIZE_MAX follows the caps. Float states are
    // compared as bit patterns.
    const Row rows[] = {
        {"ZENABLE with an automatic depth buffer", D3DRS_ZENABLE, D3DZB_TRUE},
        {"FILLMODE", D3DRS_FILLMODE, D3DFILL_SOLID},
        {"SHADEMODE", D3DRS_SHADEMODE, D3DSHADE_GOURAUD},
        {"ZWRITEENABLE", D3DRS_ZWRITEENABLE, TRUE},
        {"SRCBLEND", D3DRS_SRCBLEND, D3DBLEND_ONE},
        {"DESTBLEND", D3DRS_DESTBLEND, D3DBLEND_ZERO},
        {"CULLMODE", D3DRS_CULLMODE, D3DCULL_CCW},
        {"ZFUNC", D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
        {"ALPHAFUNC", D3DRS_ALPHAFUNC, D3DCMP_ALWAYS},
        {"ALPHABLENDENABLE", D3DRS_ALPHABLENDENABLE, FALSE},
        {"STENCILFUNC", D3DRS_STENCILFUNC, D3DCMP_ALWAYS},
        {"STENCILMASK", D3DRS_STENCILMASK, 0xFFFFFFFFu},
        {"STENCILWRITEMASK", D3DRS_STENCILWRITEMASK, 0xFFFFFFFFu},
        {"TEXTUREFACTOR", D3DRS_TEXTUREFACTOR, 0xFFFFFFFFu},
        {"LIGHTING", D3DRS_LIGHTING, TRUE},
        {"AMBIENT", D3DRS_AMBIENT, 0},
        {"COLORVERTEX", D3DRS_COLORVERTEX, TRUE},
        {"LOCALVIEWER", D3DRS_LOCALVIEWER, TRUE},
        {"DIFFUSEMATERIALSOURCE", D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1},
        {"FOGTABLEMODE", D3DRS_FOGTABLEMODE, D3DFOG_NONE},
        {"FOGVERTEXMODE", D3DRS_FOGVERTEXMODE, D3DFOG_NONE},
        {"POINTSIZE", D3DRS_POINTSIZE, Bits(1.0f)},
        {"POINTSIZE_MIN", D3DRS_POINTSIZE_MIN, Bits(0.0f)},
        {"POINTSIZE_MAX is the device's own", D3DRS_POINTSIZE_MAX, Bits(this->caps_.MaxPointSize)},
        {"POINTSCALE_A", D3DRS_POINTSCALE_A, Bits(1.0f)},
        {"POINTSCALE_B", D3DRS_POINTSCALE_B, Bits(0.0f)},
        {"PATCHSEGMENTS", D3DRS_PATCHSEGMENTS, Bits(1.0f)},
        {"MULTISAMPLEANTIALIAS", D3DRS_MULTISAMPLEANTIALIAS, TRUE},
        {"COLORWRITEENABLE", D3DRS_COLORWRITEENABLE, 0xF},
        {"BLENDOP", D3DRS_BLENDOP, D3DBLENDOP_ADD},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // No row expects this value, so a getter that returns D3D_OK without writing its result is
        // caught. It is set again for each row, so no row can pass on the value of the one before.
        DWORD value = 0xDEADBEEFu;
        ASSERT_EQ(d->GetRenderState(r.state, &value), D3D_OK);
        EXPECT_EQ(value, r.expected);
    }

    struct StageRow {
        const char* name;
        DWORD stage;
        D3DTEXTURESTAGESTATETYPE type;
        DWORD expected;
    };
    // The rows sample different stages because the defaults depend on the stage: stage 0 modulates
    // while the later ones are off, and each stage takes the coordinate set of its own number, so
    // stage 5 expects 5.
    const StageRow stages[] = {
        {"stage 0 modulates", 0, D3DTSS_COLOROP, D3DTOP_MODULATE},
        {"stage 0 alpha is the texture's", 0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1},
        {"stage 1 is off", 1, D3DTSS_COLOROP, D3DTOP_DISABLE},
        {"stage 7 alpha is off", 7, D3DTSS_ALPHAOP, D3DTOP_DISABLE},
        {"colour argument 1", 3, D3DTSS_COLORARG1, D3DTA_TEXTURE},
        {"colour argument 2", 3, D3DTSS_COLORARG2, D3DTA_CURRENT},
        {"result argument", 2, D3DTSS_RESULTARG, D3DTA_CURRENT},
        {"coordinate set is the stage's", 5, D3DTSS_TEXCOORDINDEX, 5},
        {"address mode", 0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP},
        {"magnification", 0, D3DTSS_MAGFILTER, D3DTEXF_POINT},
        {"mip filter", 0, D3DTSS_MIPFILTER, D3DTEXF_NONE},
        {"anisotropy", 6, D3DTSS_MAXANISOTROPY, 1},
        {"no texture transform", 0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE},
    };
    for (const StageRow& r : stages) {
        SCOPED_TRACE(r.name);
        DWORD value = 0xDEADBEEFu;
        ASSERT_EQ(d->GetTextureStageState(r.stage, r.type, &value), D3D_OK);
        EXPECT_EQ(value, r.expected);
    }

    const D3DMATRIX identity = conformance::Identity();
    // The ends of each range of slots: view and projection, the first and last texture matrix, and
    // the first and last of the 256 world matrices, slots 256 and 511. Slot 512 is the one that
    // the validation test expects to be refused.
    for (const DWORD state : {DWORD(D3DTS_VIEW), DWORD(D3DTS_PROJECTION), DWORD(D3DTS_TEXTURE0), DWORD(D3DTS_TEXTURE7),
                              DWORD(D3DTS_WORLD), DWORD(D3DTS_WORLD) + 255}) {
        SCOPED_TRACE(state);
        // Zeroed for each slot, so the comparison with the identity holds only if the getter wrote
        // the matrix.
        D3DMATRIX m{};
        ASSERT_EQ(d->GetTransform(static_cast<D3DTRANSFORMSTATETYPE>(state), &m), D3D_OK);
        // Compares bits rather than values, so a negative zero in a default matrix would count as
        // a difference.
        EXPECT_EQ(std::memcmp(&m, &identity, sizeof m), 0);
    }

    D3DVIEWPORT8 viewport{};
    ASSERT_EQ(d->GetViewport(&viewport), D3D_OK);
    // Nothing has set a viewport yet, so this is the one that creation derived from the back
    // buffer's size.
    EXPECT_EQ(viewport.Width, conformance::kSize);
    EXPECT_EQ(viewport.Height, conformance::kSize);
    EXPECT_EQ(viewport.MinZ, 0.0f);
    EXPECT_EQ(viewport.MaxZ, 1.0f);

    D3DLIGHT8 light{};
    BOOL enabled = TRUE;
    // A light slot does not exist until it is set or enabled, so both getters refuse.
    // FixedFunctionStateRoundTrips shows the other side, where enabling an unset slot creates it.
    EXPECT_EQ(d->GetLight(0, &light), D3DERR_INVALIDCALL) << "no light was ever set";
    EXPECT_EQ(d->GetLightEnable(0, &enabled), D3DERR_INVALIDCALL);

    // A pointer that is not null and is never followed: the getter has to overwrite it with null
    // when the stage is empty, so that callers can test the result.
    IDirect3DBaseTexture8* texture = reinterpret_cast<IDirect3DBaseTexture8*>(1);
    ASSERT_EQ(d->GetTexture(0, &texture), D3D_OK);
    EXPECT_EQ(texture, nullptr);
    IDirect3DVertexBuffer8* stream = nullptr;
    UINT stride = 99;
    ASSERT_EQ(d->GetStreamSource(0, &stream, &stride), D3D_OK);
    EXPECT_EQ(stream, nullptr);

    IDirect3DSurface8* backBuffer = nullptr;
    IDirect3DSurface8* target = nullptr;
    IDirect3DSurface8* depth = nullptr;
    ASSERT_EQ(d->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
    ASSERT_EQ(d->GetRenderTarget(&target), D3D_OK);
    ASSERT_EQ(d->GetDepthStencilSurface(&depth), D3D_OK);
    // The two getters have to hand out the same object, not two wrappers around one buffer,
    // because callers compare surfaces by address.
    EXPECT_EQ(target, backBuffer) << "a new device draws into its back buffer";
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(depth->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Format, D3DFMT_D24S8);
    EXPECT_EQ(desc.Width, conformance::kSize);
    // Each of the three getters added a reference. One left over would show up in the teardown's
    // count.
    depth->Release();
    target->Release();
    backBuffer->Release();
}

// Every check the engine's calls pass through, and the code each mistake gets.
TYPED_TEST_P(DeviceConformance, ValidationAndResultCodes) {
    // Makes one valid object of each kind first, then runs a table of calls that bring in an
    // invalid argument or a missing binding, then draws with valid bindings. The objects stay
    // alive until the end because the lambdas in the tables refer to them.
    IDirect3DDevice8* d = this->device_;
    std::vector<IUnknown*> made;
    // Accepts null because MakeVertices and MakeIndices return null on failure, and the release
    // loop at the end calls through every entry. The list takes over the caller's reference, so an
    // object in it must not be released anywhere else.
    auto keep = [&](auto* object) {
        if (object) made.push_back(object);
    };

    // The first two differ only in their pool, so the update and binding rows that use them turn
    // on the pool. A level count of 0 asks for the whole chain.
    IDirect3DTexture8* systemCopy = nullptr;
    IDirect3DTexture8* sampled = nullptr;
    IDirect3DTexture8* target = nullptr;
    ASSERT_EQ(d->CreateTexture(16, 16, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &systemCopy), D3D_OK);
    ASSERT_EQ(d->CreateTexture(16, 16, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &sampled), D3D_OK);
    // At 32 by 32 this is larger than the 16 by 16 depth surface below, the pair that the row on a
    // too small depth surface needs.
    ASSERT_EQ(d->CreateTexture(32, 32, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target), D3D_OK);
    keep(systemCopy);
    keep(sampled);
    keep(target);
    IDirect3DSurface8* targetLevel = nullptr;
    ASSERT_EQ(target->GetSurfaceLevel(0, &targetLevel), D3D_OK);
    keep(targetLevel);
    IDirect3DSurface8* smallDepth = nullptr;
    ASSERT_EQ(d->CreateDepthStencilSurface(16, 16, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, &smallDepth), D3D_OK);
    keep(smallDepth);
    IDirect3DSurface8* imageA = nullptr;
    IDirect3DSurface8* imageB = nullptr;
    // Same size but different formats, so a copy of the whole surface from one to the other has
    // the format as its obstacle.
    ASSERT_EQ(d->CreateImageSurface(8, 8, D3DFMT_A8R8G8B8, &imageA), D3D_OK);
    ASSERT_EQ(d->CreateImageSurface(8, 8, D3DFMT_R5G6B5, &imageB), D3D_OK);
    keep(imageA);
    keep(imageB);
    IDirect3DVertexBuffer8* vb = this->MakeVertices(conformance::FullScreenQuad(0xFFFFFFFF));
    keep(vb);
    IDirect3DIndexBuffer8* ib = this->MakeIndices({0, 1, 2, 0, 2, 9});  // 9 lies outside six vertices
    keep(ib);

    // Zeroed, so its type is 0, which names no kind of light. The spot light next to it has a
    // valid type, which leaves the slot number as the mistake in its row.
    D3DLIGHT8 badLight{};
    D3DLIGHT8 spot{};
    spot.Type = D3DLIGHT_SPOT;
    const D3DMATRIX identity = conformance::Identity();
    // One column too wide for the 64 by 64 target. The two after it have no width, and a near
    // depth of 0.5 above a far depth of 0.25.
    D3DVIEWPORT8 outside{0, 0, conformance::kSize + 1, conformance::kSize, 0.0f, 1.0f};
    D3DVIEWPORT8 empty{0, 0, 0, 10, 0.0f, 1.0f};
    D3DVIEWPORT8 depthRange{0, 0, 10, 10, 0.5f, 0.25f};
    const RECT beyond{4, 4, 12, 12};
    const std::vector<conformance::Vertex> quad = conformance::FullScreenQuad(0xFFFFFFFF);
    // Index 7 lies outside the six vertices of the quad, numbered 0 to 5.
    const WORD wild[3] = {0, 1, 7};
    // Shared by all creation rows and null from the start, so the checks after the loop show that
    // no refused call stored an object.
    IDirect3DTexture8* outTexture = nullptr;
    IDirect3DVertexBuffer8* outVb = nullptr;
    IDirect3DIndexBuffer8* outIb = nullptr;
    IDirect3DSurface8* outSurface = nullptr;

    struct Case {
        const char* name;
        // Stored as a callable so that each call is made inside the loop, under its own trace. The
        // lambdas capture by reference, which holds as long as they run within this test.
        std::function<HRESULT()> call;
        HRESULT expected;
    };
    // The order matters: the rows that draw with nothing bound need every earlier row to have been
    // refused, since a binding that succeeded would change what they test. The last row is the one
    // that succeeds. In the row on levels, a 16 by 16 texture has five of them (16, 8, 4, 2, 1),
    // so six is one too many.
    const Case cases[] = {
        // Creation
        {"texture of width 0",
         [&] { return d->CreateTexture(0, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &outTexture); },
         D3DERR_INVALIDCALL},
        {"texture wider than the caps",
         [&] {
             // Derived from the caps, so the limit tested is the device's own.
             return d->CreateTexture(this->caps_.MaxTextureWidth + 1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                     &outTexture);
         },
         D3DERR_INVALIDCALL},
        {"more levels than the chain",
         [&] { return d->CreateTexture(16, 16, 6, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &outTexture); },
         D3DERR_INVALIDCALL},
        {"render target outside the default pool",
         [&] {
             // Render targets belong to the default pool; the managed pool is the mistake here.
             return d->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &outTexture);
         },
         D3DERR_INVALIDCALL},
        {"texture of no format",
         [&] { return d->CreateTexture(16, 16, 1, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, &outTexture); },
         D3DERR_INVALIDCALL},
        {"texture with no out pointer",
         [&] { return d->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, nullptr); }, D3DERR_INVALIDCALL},
        {"vertex buffer of length 0",
         [&] { return d->CreateVertexBuffer(0, 0, conformance::kVertexFormat, D3DPOOL_DEFAULT, &outVb); },
         D3DERR_INVALIDCALL},
        {"vertex buffer shorter than a vertex",
         [&] {
             // 67 bytes, one short of a single vertex of the format given.
             return d->CreateVertexBuffer(conformance::kStride - 1, 0, conformance::kVertexFormat, D3DPOOL_DEFAULT,
                                          &outVb);
         },
         D3DERR_INVALIDCALL},
        {"vertex buffer in scratch memory",
         [&] {
             return d->CreateVertexBuffer(conformance::kStride, 0, conformance::kVertexFormat, D3DPOOL_SCRATCH, &outVb);
         },
         D3DERR_INVALIDCALL},
        {"index buffer of a vertex format",
         [&] { return d->CreateIndexBuffer(12, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &outIb); }, D3DERR_INVALIDCALL},
        {"index buffer in scratch memory",
         [&] { return d->CreateIndexBuffer(12, 0, D3DFMT_INDEX16, D3DPOOL_SCRATCH, &outIb); }, D3DERR_INVALIDCALL},
        {"render target of a depth format",
         [&] { return d->CreateRenderTarget(16, 16, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, TRUE, &outSurface); },
         D3DERR_INVALIDCALL},
        {"one sample is no sample count",
         [&] {
             // The enumeration goes from none, which is 0, straight to two samples, so a value of
             // 1 has no meaning of its own.
             return d->CreateRenderTarget(16, 16, D3DFMT_A8R8G8B8, static_cast<D3DMULTISAMPLE_TYPE>(1), FALSE,
                                          &outSurface);
         },
         D3DERR_INVALIDCALL},
        {"depth surface of a colour format",
         [&] { return d->CreateDepthStencilSurface(16, 16, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, &outSurface); },
         D3DERR_INVALIDCALL},
        {"image surface of a depth format", [&] { return d->CreateImageSurface(16, 16, D3DFMT_D16, &outSurface); },
         D3DERR_INVALIDCALL},
        // Copies
        {"update from a default-pool texture", [&] { return d->UpdateTexture(sampled, sampled); }, D3DERR_INVALIDCALL},
        {"update into a system-memory texture", [&] { return d->UpdateTexture(systemCopy, systemCopy); },
         D3DERR_INVALIDCALL},
        {"copy between formats", [&] { return d->CopyRects(imageA, nullptr, 0, imageB, nullptr); }, D3DERR_INVALIDCALL},
        {"copy of a rectangle past the source", [&] { return d->CopyRects(imageA, &beyond, 1, imageB, nullptr); },
         D3DERR_INVALIDCALL},
        // Targets
        {"back buffer past the chain", [&] { return d->GetBackBuffer(1, D3DBACKBUFFER_TYPE_MONO, &outSurface); },
         D3DERR_INVALIDCALL},
        {"depth surface smaller than the target", [&] { return d->SetRenderTarget(targetLevel, smallDepth); },
         D3DERR_INVALIDCALL},
        {"a depth surface as the colour target", [&] { return d->SetRenderTarget(smallDepth, nullptr); },
         D3DERR_INVALIDCALL},
        {"clear of nothing", [&] { return d->Clear(0, nullptr, 0, 0, 1.0f, 0); }, D3DERR_INVALIDCALL},
        {"clear of an unknown buffer", [&] { return d->Clear(0, nullptr, 0x100, 0, 1.0f, 0); }, D3DERR_INVALIDCALL},
        // State
        {"transform slot 1", [&] { return d->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(1), &identity); },
         D3DERR_INVALIDCALL},
        {"world matrix 256", [&] { return d->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(512), &identity); },
         D3DERR_INVALIDCALL},
        {"null matrix", [&] { return d->SetTransform(D3DTS_VIEW, nullptr); }, D3DERR_INVALIDCALL},
        {"viewport wider than the target", [&] { return d->SetViewport(&outside); }, D3DERR_INVALIDCALL},
        {"viewport of width 0", [&] { return d->SetViewport(&empty); }, D3DERR_INVALIDCALL},
        {"viewport with MinZ above MaxZ", [&] { return d->SetViewport(&depthRange); }, D3DERR_INVALIDCALL},
        {"null material", [&] { return d->SetMaterial(nullptr); }, D3DERR_INVALIDCALL},
        {"light of type 0", [&] { return d->SetLight(0, &badLight); }, D3DERR_INVALIDCALL},
        {"light far past any slot", [&] { return d->SetLight(1u << 20, &spot); }, D3DERR_INVALIDCALL},
        {"render state past the last", [&] { return d->SetRenderState(static_cast<D3DRENDERSTATETYPE>(174), 0); },
         D3DERR_INVALIDCALL},
        {"stage 8", [&] { return d->SetTextureStageState(8, D3DTSS_COLOROP, D3DTOP_DISABLE); }, D3DERR_INVALIDCALL},
        {"stage state 0", [&] { return d->SetTextureStageState(0, static_cast<D3DTEXTURESTAGESTATETYPE>(0), 0); },
         D3DERR_INVALIDCALL},
        {"texture on stage 8", [&] { return d->SetTexture(8, sampled); }, D3DERR_INVALIDCALL},
        {"a system-memory copy bound for drawing", [&] { return d->SetTexture(0, systemCopy); }, D3DERR_INVALIDCALL},
        {"programmable vertex shader", [&] { return d->SetVertexShader(3); }, D3DERR_INVALIDCALL},
        {"deleting a shader never made", [&] { return d->DeleteVertexShader(3); }, D3DERR_INVALIDCALL},
        {"pixel shader", [&] { return d->SetPixelShader(1); }, D3DERR_INVALIDCALL},
        {"stream past the device's",
         [&] { return d->SetStreamSource(this->caps_.MaxStreams, vb, conformance::kStride); }, D3DERR_INVALIDCALL},
        // Draws
        {"draw with nothing bound", [&] { return d->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1); }, D3DERR_INVALIDCALL},
        {"indexed draw with nothing bound", [&] { return d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 6, 0, 1); },
         D3DERR_INVALIDCALL},
        {"draw of an unknown primitive",
         [&] { return d->DrawPrimitiveUP(static_cast<D3DPRIMITIVETYPE>(7), 1, quad.data(), conformance::kStride); },
         D3DERR_INVALIDCALL},
        {"draw from memory of stride 0", [&] { return d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, quad.data(), 0); },
         D3DERR_INVALIDCALL},
        {"draw from no memory",
         [&] { return d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, nullptr, conformance::kStride); }, D3DERR_INVALIDCALL},
        {"indices past the vertices given",
         [&] {
             // The call declares six vertices and one triangle whose indices are 0, 1 and 7. The
             // device has to look at the indices themselves to notice, since the counts alone are
             // consistent.
             return d->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 6, 1, wild, D3DFMT_INDEX16, quad.data(),
                                              conformance::kStride);
         },
         D3DERR_INVALIDCALL},
        {"indices of a vertex format",
         [&] {
             return d->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 6, 1, wild, D3DFMT_A8R8G8B8, quad.data(),
                                              conformance::kStride);
         },
         D3DERR_INVALIDCALL},
        {"a draw of no primitives from memory",
         [&] { return d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 0, nullptr, conformance::kStride); }, D3D_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(), c.expected);
    }
    EXPECT_EQ(outTexture, nullptr) << "a refused creation hands out nothing";
    EXPECT_EQ(outVb, nullptr);
    EXPECT_EQ(outIb, nullptr);
    EXPECT_EQ(outSurface, nullptr);

    // Draws from buffers stay inside what is bound.
    ASSERT_EQ(d->SetVertexShader(conformance::kVertexFormat), D3D_OK);
    // From here on the bindings are valid: six vertices and the six indices 0, 1, 2, 0, 2, 9. What
    // decides each row is then the range it asks for.
    ASSERT_EQ(d->SetStreamSource(0, vb, conformance::kStride), D3D_OK);
    ASSERT_EQ(d->SetIndices(ib, 0), D3D_OK);
    struct DrawCase {
        const char* name;
        std::function<HRESULT()> call;
        HRESULT expected;
    };
    // Two triangles from vertex 1 need vertices 1 to 6, and the last one is 5. One indexed
    // triangle uses 0, 1, 2 and passes; the second reaches index 9. Starting at index 4, a
    // triangle needs indices 4 to 6 of a buffer that ends at 5. A declared range of 7 vertices is
    // refused even though the indices used would fit.
    const DrawCase draws[] = {
        {"the six vertices", [&] { return d->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2); }, D3D_OK},
        {"past the last vertex", [&] { return d->DrawPrimitive(D3DPT_TRIANGLELIST, 1, 2); }, D3DERR_INVALIDCALL},
        {"no primitives", [&] { return d->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 0); }, D3D_OK},
        {"indices inside the range", [&] { return d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 6, 0, 1); }, D3D_OK},
        {"an index past the range", [&] { return d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 6, 0, 2); },
         D3DERR_INVALIDCALL},
        {"a range past the buffer", [&] { return d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 7, 0, 1); },
         D3DERR_INVALIDCALL},
        {"indices past the index buffer", [&] { return d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 6, 4, 1); },
         D3DERR_INVALIDCALL},
    };
    for (const DrawCase& c : draws) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(), c.expected);
    }
    // Unbound before the release: a bound buffer is kept by the device and keeps the device in
    // turn, so the count at teardown would not reach 0.
    d->SetStreamSource(0, nullptr, 0);
    d->SetIndices(nullptr, 0);
    for (IUnknown* object : made) object->Release();
}

// Follows the counts of four kinds of object through binding, getting and unbinding. The value
// that AddRef or Release returns is the count after the call, so the test reads a count by adding
// a reference and giving it back.
TYPED_TEST_P(DeviceConformance, ReferenceCountsAcrossSetAndRelease) {
    IDirect3DDevice8* d = this->device_;
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(d->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    IDirect3DVertexBuffer8* vb = this->MakeVertices(conformance::FullScreenQuad(0xFFFFFFFF));
    IDirect3DIndexBuffer8* ib = this->MakeIndices({0, 1, 2});
    IDirect3DSurface8* target = nullptr;
    ASSERT_EQ(d->CreateRenderTarget(16, 16, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, TRUE, &target), D3D_OK);

    // Every binding holds a reference of the device's own.
    ASSERT_EQ(d->SetTexture(0, texture), D3D_OK);
    // The same texture on a second stage counts again: the caller's reference and two bindings
    // make 3, and the AddRef below makes 4.
    ASSERT_EQ(d->SetTexture(3, texture), D3D_OK);
    EXPECT_EQ(texture->AddRef(), 4u) << "the caller's, two stages', and this one";
    EXPECT_EQ(texture->Release(), 3u);
    ASSERT_EQ(d->SetStreamSource(0, vb, conformance::kStride), D3D_OK);
    ASSERT_EQ(d->SetIndices(ib, 0), D3D_OK);
    ASSERT_EQ(d->SetRenderTarget(target, nullptr), D3D_OK);
    // After these three releases the test owns none of the objects. Its pointers stay valid just
    // as long as the bindings do.
    EXPECT_EQ(vb->Release(), 1u) << "the stream keeps it";
    EXPECT_EQ(ib->Release(), 1u) << "the indices keep it";
    EXPECT_EQ(target->Release(), 1u) << "the target binding keeps it";

    // Getters hand out a reference each.
    IDirect3DBaseTexture8* got = nullptr;
    ASSERT_EQ(d->GetTexture(3, &got), D3D_OK);
    EXPECT_EQ(got, texture);
    // The getter raised the count from 3 to 4, and this gives that reference back.
    EXPECT_EQ(got->Release(), 3u);
    IDirect3DSurface8* current = nullptr;
    ASSERT_EQ(d->GetRenderTarget(&current), D3D_OK);
    EXPECT_EQ(current, target);
    EXPECT_EQ(current->Release(), 1u);
    // current still holds the address of the released target here, so the null expected next shows
    // that the getter writes its result even when it finds no surface.
    EXPECT_EQ(d->GetDepthStencilSurface(&current), D3DERR_NOTFOUND) << "the target was set without depth";
    EXPECT_EQ(current, nullptr);

    // A draw from memory lets go of stream 0 and, for the indexed form, of the indices.
    const std::vector<conformance::Vertex> quad = conformance::FullScreenQuad(0xFFFFFFFF);
    const WORD indices[3] = {0, 1, 2};
    ASSERT_EQ(d->SetVertexShader(conformance::kVertexFormat), D3D_OK);
    // This ends the life of vb and ib, whose last references were the bindings, so neither pointer
    // may be used after it.
    ASSERT_EQ(d->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 3, 1, indices, D3DFMT_INDEX16, quad.data(),
                                        conformance::kStride),
              D3D_OK);
    IDirect3DVertexBuffer8* stream = nullptr;
    UINT stride = 0;
    IDirect3DIndexBuffer8* bound = nullptr;
    // A value that is neither the base set earlier nor the expected 0, so the check shows that the
    // getter wrote the base and that the draw reset it.
    UINT base = 7;
    ASSERT_EQ(d->GetStreamSource(0, &stream, &stride), D3D_OK);
    ASSERT_EQ(d->GetIndices(&bound, &base), D3D_OK);
    EXPECT_EQ(stream, nullptr);
    EXPECT_EQ(bound, nullptr);
    EXPECT_EQ(base, 0u);

    // Unbinding gives the last references back: the objects go.
    ASSERT_EQ(d->SetTexture(0, nullptr), D3D_OK);
    ASSERT_EQ(d->SetTexture(3, nullptr), D3D_OK);
    // Three references, less the two stages just cleared, leave the caller's. Releasing it has to
    // destroy the texture.
    EXPECT_EQ(texture->Release(), 0u);
    IDirect3DSurface8* backBuffer = nullptr;
    IDirect3DSurface8* automatic = nullptr;
    IDirect3DSurface8* depth = nullptr;
    ASSERT_EQ(d->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
    ASSERT_EQ(
        d->CreateDepthStencilSurface(conformance::kSize, conformance::kSize, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, &depth),
        D3D_OK);
    // This also replaces the render target set earlier, whose last reference was its binding, so
    // that surface is gone after this call.
    ASSERT_EQ(d->SetRenderTarget(backBuffer, depth), D3D_OK);
    EXPECT_EQ(depth->AddRef(), 3u) << "the caller's, the binding's, and this one";
    depth->Release();
    // From here on the binding alone keeps the depth surface.
    EXPECT_EQ(depth->Release(), 1u);
    // Binding another depth surface lets the last reference go (the teardown's counts show it).
    ASSERT_EQ(d->SetRenderTarget(backBuffer, nullptr), D3D_OK);
    EXPECT_EQ(d->GetDepthStencilSurface(&automatic), D3DERR_NOTFOUND);
    // Gives back the reference that GetBackBuffer handed out, which the device's final count would
    // otherwise reveal.
    backBuffer->Release();
}

// Goes from buffers to texture levels to stand-alone surfaces. Buffers count their locks, while
// rectangle locks refuse a second one, and for both kinds an unlock without a lock is an error.
TYPED_TEST_P(DeviceConformance, LockAndUnlockEveryResourceKind) {
    IDirect3DDevice8* d = this->device_;

    // Buffers: size 0 is to the end; locks nest; the data stays.
    IDirect3DVertexBuffer8* vb = nullptr;
    // Room for four vertices, 272 bytes. The offsets below are multiples of the stride within that
    // size.
    ASSERT_EQ(d->CreateVertexBuffer(4 * conformance::kStride, D3DUSAGE_DYNAMIC, conformance::kVertexFormat,
                                    D3DPOOL_DEFAULT, &vb),
              D3D_OK);
    BYTE* whole = nullptr;
    BYTE* tail = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, &whole, D3DLOCK_DISCARD), D3D_OK);
    // Taken while the first lock is still open. Both pointers have to refer to the same storage,
    // so their distance is exactly the offset of 68 bytes.
    ASSERT_EQ(vb->Lock(conformance::kStride, 0, &tail, 0), D3D_OK);
    EXPECT_EQ(tail - whole, static_cast<std::ptrdiff_t>(conformance::kStride));
    std::memset(whole, 0x5A, 4 * conformance::kStride);
    // Two locks need two unlocks; the third finds the count at 0.
    EXPECT_EQ(vb->Unlock(), D3D_OK);
    EXPECT_EQ(vb->Unlock(), D3D_OK);
    EXPECT_EQ(vb->Unlock(), D3DERR_INVALIDCALL) << "nothing is locked any more";
    // Offset 272 is the end itself, so even one byte there is too many. tail held a valid address
    // before, and a refused lock has to set it to null.
    EXPECT_EQ(vb->Lock(4 * conformance::kStride, 1, &tail, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(tail, nullptr);
    ASSERT_EQ(vb->Lock(0, 0, &whole, D3DLOCK_READONLY), D3D_OK);
    // The last byte, number 271, written through the first lock. Reading it under a new lock shows
    // that the unlocks kept the data.
    EXPECT_EQ(whole[4 * conformance::kStride - 1], 0x5A);
    vb->Unlock();
    D3DVERTEXBUFFER_DESC vbDesc{};
    ASSERT_EQ(vb->GetDesc(&vbDesc), D3D_OK);
    EXPECT_EQ(vbDesc.Size, 4 * conformance::kStride);
    EXPECT_EQ(vbDesc.Usage, D3DUSAGE_DYNAMIC);
    vb->Release();

    IDirect3DIndexBuffer8* ib = nullptr;
    ASSERT_EQ(d->CreateIndexBuffer(12, 0, D3DFMT_INDEX32, D3DPOOL_DEFAULT, &ib), D3D_OK);
    BYTE* indices = nullptr;
    // 8 + 8 = 16 bytes, past the 12 of the buffer. The lock after it covers bytes 4 to 11 and ends
    // exactly at the end, which is allowed.
    EXPECT_EQ(ib->Lock(8, 8, &indices, 0), D3DERR_INVALIDCALL) << "past the end";
    ASSERT_EQ(ib->Lock(4, 8, &indices, 0), D3D_OK);
    ib->Unlock();
    D3DINDEXBUFFER_DESC ibDesc{};
    ASSERT_EQ(ib->GetDesc(&ibDesc), D3D_OK);
    EXPECT_EQ(ibDesc.Size, 12u);
    EXPECT_EQ(ibDesc.Format, D3DFMT_INDEX32);
    ib->Release();

    // Texture levels, through the texture and through the level's surface.
    IDirect3DTexture8* texture = nullptr;
    // The chain is 16x8, 8x4, 4x2, 2x1 and 1x1: five levels, where the shorter side stops at 1
    // while the longer one goes on halving.
    ASSERT_EQ(d->CreateTexture(16, 8, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &texture), D3D_OK);
    EXPECT_EQ(texture->GetLevelCount(), 5u);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(2, &locked, nullptr, 0), D3D_OK);
    // Level 2 is four pixels wide at 4 bytes each. The pitch may be larger, so just the lower
    // bound is checked.
    EXPECT_GE(locked.Pitch, 4 * 4);
    // Pixel (1, 0) of level 2. The rest of the test looks for this value through the level's
    // surface and again in the uploaded texture.
    static_cast<DWORD*>(locked.pBits)[1] = 0x11223344u;
    EXPECT_EQ(texture->LockRect(2, &locked, nullptr, 0), D3DERR_INVALIDCALL) << "already locked";
    EXPECT_EQ(texture->UnlockRect(2), D3D_OK);
    EXPECT_EQ(texture->UnlockRect(2), D3DERR_INVALIDCALL);
    IDirect3DSurface8* level = nullptr;
    // The surface is a view of the texture's level, not a copy: it has to show the pixel written
    // through the texture, and its size is the level's own.
    ASSERT_EQ(texture->GetSurfaceLevel(2, &level), D3D_OK);
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(level->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Width, 4u);
    EXPECT_EQ(desc.Height, 2u);
    // Left, top, right, bottom, with right and bottom excluded, so this is the single pixel (1,
    // 0). The pointer a lock returns is that of the rectangle's first pixel, not of the surface's.
    const RECT second{1, 0, 2, 1};
    ASSERT_EQ(level->LockRect(&locked, &second, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(*static_cast<DWORD*>(locked.pBits), 0x11223344u) << "the rectangle starts at its own pixel";
    level->UnlockRect();
    // Five columns on a level that has four.
    const RECT outside{0, 0, 5, 1};
    EXPECT_EQ(level->LockRect(&locked, &outside, 0), D3DERR_INVALIDCALL);
    level->Release();
    // The levels are numbered 0 to 4, so 5 is the first that does not exist.
    EXPECT_EQ(texture->GetSurfaceLevel(5, &level), D3DERR_INVALIDCALL);

    // The system-memory copy reaches a default-pool texture through UpdateTexture, levels aligned
    // from the smallest end.
    IDirect3DTexture8* uploaded = nullptr;
    // This chain has three levels against the source's five. Aligned at the 1x1 end, the source's
    // level 2 goes to level 0 here, both 4 by 2, so the marked pixel has to turn up at (1, 0) of
    // the largest level.
    ASSERT_EQ(d->CreateTexture(4, 2, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &uploaded), D3D_OK);
    ASSERT_EQ(d->UpdateTexture(texture, uploaded), D3D_OK);
    ASSERT_EQ(uploaded->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(static_cast<DWORD*>(locked.pBits)[1], 0x11223344u);
    uploaded->UnlockRect(0);
    uploaded->Release();
    texture->Release();

    // Stand-alone surfaces: images and lockable targets lock, depth surfaces and targets made
    // unlockable do not.
    IDirect3DSurface8* image = nullptr;
    IDirect3DSurface8* lockable = nullptr;
    IDirect3DSurface8* sealed = nullptr;
    IDirect3DSurface8* depth = nullptr;
    ASSERT_EQ(d->CreateImageSurface(8, 8, D3DFMT_A8R8G8B8, &image), D3D_OK);
    ASSERT_EQ(d->CreateRenderTarget(8, 8, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, TRUE, &lockable), D3D_OK);
    // The fifth argument decides whether the target can be locked; otherwise this surface is made
    // exactly like the one before it.
    ASSERT_EQ(d->CreateRenderTarget(8, 8, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, FALSE, &sealed), D3D_OK);
    ASSERT_EQ(d->CreateDepthStencilSurface(8, 8, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, &depth), D3D_OK);
    struct SurfaceCase {
        const char* name;
        IDirect3DSurface8* surface;
        HRESULT expected;
    };
    for (const SurfaceCase& c : {SurfaceCase{"image", image, D3D_OK}, SurfaceCase{"lockable target", lockable, D3D_OK},
                                 SurfaceCase{"target made unlockable", sealed, D3DERR_INVALIDCALL},
                                 SurfaceCase{"depth-stencil", depth, D3DERR_INVALIDCALL}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.surface->LockRect(&locked, nullptr, 0), c.expected);
        // The unlock after this block has to be refused in all four cases: either the lock never
        // succeeded or it has been undone already.
        if (c.expected == D3D_OK) {
            EXPECT_EQ(c.surface->LockRect(&locked, nullptr, 0), D3DERR_INVALIDCALL) << "already locked";
            EXPECT_EQ(c.surface->UnlockRect(), D3D_OK);
        }
        EXPECT_EQ(c.surface->UnlockRect(), D3DERR_INVALIDCALL);
        // Each surface is released in its own pass, so none may be used after the loop.
        c.surface->Release();
    }
}

// Moves the device between a render-target texture and its back buffer and looks at the pixels
// after each step. Later steps depend on colours left by earlier ones, so the order of the clears
// matters.
TYPED_TEST_P(DeviceConformance, RenderTargetsAndWhatReadsBack) {
    IDirect3DDevice8* d = this->device_;
    IDirect3DSurface8* backBuffer = nullptr;
    IDirect3DSurface8* depth = nullptr;
    ASSERT_EQ(d->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
    // The test keeps its own references to both surfaces, because binding the texture below drops
    // the device's depth binding and the pair is bound again later.
    ASSERT_EQ(d->GetDepthStencilSurface(&depth), D3D_OK);

    // A render-target texture as the target: the viewport becomes its size, and a clear shows
    // in its pixels on every device.
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(d->CreateTexture(32, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture), D3D_OK);
    IDirect3DSurface8* level = nullptr;
    ASSERT_EQ(texture->GetSurfaceLevel(0, &level), D3D_OK);
    ASSERT_EQ(d->SetRenderTarget(level, nullptr), D3D_OK);
    D3DVIEWPORT8 viewport{};
    ASSERT_EQ(d->GetViewport(&viewport), D3D_OK);
    // Setting a target replaces the viewport with one that covers the new target, here 32 by 16
    // instead of the device's 64 by 64.
    EXPECT_EQ(viewport.Width, 32u);
    EXPECT_EQ(viewport.Height, 16u);
    // A new target's pixels are undefined (a browser zeroes them, a driver may not): give them a
    // colour first, so the refused clear below is seen to leave it.
    ASSERT_EQ(d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF112233u, 1.0f, 0), D3D_OK);
    // The target was bound without a depth surface, so the whole call has to fail. A device that
    // cleared the colour first and then found the depth missing would leave blue behind.
    EXPECT_EQ(d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FFu, 1.0f, 0), D3DERR_INVALIDCALL)
        << "no depth-stencil surface is bound";
    EXPECT_EQ(this->PixelOf(level, 4, 4), 0xFF112233u) << "the refused clear cleared nothing, not even the colour";
    ASSERT_EQ(d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF336699u, 1.0f, 0), D3D_OK);
    // The far corner of the 32 by 16 target, which shows that the clear reached the last column
    // and row.
    EXPECT_EQ(this->PixelOf(level, 31, 15), 0xFF336699u);

    // Rectangles are clipped to the viewport; rectangles without a count clear nothing.
    const D3DRECT corner{0, 0, 8, 8};
    // Covers columns and rows 0 to 7. Pixel (2, 2) lies inside and turns green; (20, 2) lies
    // outside and keeps the earlier colour.
    ASSERT_EQ(d->Clear(1, &corner, D3DCLEAR_TARGET, 0xFF00FF00u, 1.0f, 0), D3D_OK);
    // The pointer is valid but the count is 0, so the red of this call must appear nowhere; a
    // device that took it as a clear of the whole target would fail both pixel checks below.
    ASSERT_EQ(d->Clear(0, &corner, D3DCLEAR_TARGET, 0xFFFF0000u, 1.0f, 0), D3D_OK);
    EXPECT_EQ(this->PixelOf(level, 2, 2), 0xFF00FF00u);
    EXPECT_EQ(this->PixelOf(level, 20, 2), 0xFF336699u);

    // A null colour target keeps the current one; the back buffer and its depth come back.
    ASSERT_EQ(d->SetRenderTarget(nullptr, nullptr), D3D_OK);
    IDirect3DSurface8* current = nullptr;
    ASSERT_EQ(d->GetRenderTarget(&current), D3D_OK);
    // Compared by address with the level bound before the call: the null colour argument left it
    // in place.
    EXPECT_EQ(current, level);
    current->Release();
    ASSERT_EQ(d->SetRenderTarget(backBuffer, depth), D3D_OK);
    ASSERT_EQ(d->GetViewport(&viewport), D3D_OK);
    EXPECT_EQ(viewport.Width, conformance::kSize);
    // Depth and stencil can be cleared now because the automatic D24S8 surface is bound again. The
    // same kind of request failed above without it.
    EXPECT_EQ(d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF000000u, 1.0f, 0),
              D3D_OK);

    // Copies between image surfaces move the pixels named.
    IDirect3DSurface8* from = nullptr;
    IDirect3DSurface8* to = nullptr;
    ASSERT_EQ(d->CreateImageSurface(4, 4, D3DFMT_A8R8G8B8, &from), D3D_OK);
    ASSERT_EQ(d->CreateImageSurface(4, 4, D3DFMT_A8R8G8B8, &to), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(from->LockRect(&locked, nullptr, 0), D3D_OK);
    static_cast<DWORD*>(locked.pBits)[0] = 0xCAFEF00Du;
    from->UnlockRect();
    // A single pixel, the one written at (0, 0). The destination point moves it to column 3, row
    // 2, so a copy that ignored the point would put it in the wrong place.
    const RECT source{0, 0, 1, 1};
    const POINT at{3, 2};
    ASSERT_EQ(d->CopyRects(from, &source, 1, to, &at), D3D_OK);
    EXPECT_EQ(this->PixelOf(to, 3, 2), 0xCAFEF00Du);
    from->Release();
    to->Release();

    // A draw: the pixels exist only where the device rasterises.
    ASSERT_EQ(d->SetRenderTarget(level, nullptr), D3D_OK);
    // With identity transforms the quad's positions are already in clip space, so the corners at
    // -1 and 1 are the corners of the target.
    const D3DMATRIX identity = conformance::Identity();
    d->SetTransform(D3DTS_WORLD, &identity);
    d->SetTransform(D3DTS_VIEW, &identity);
    d->SetTransform(D3DTS_PROJECTION, &identity);
    // Lighting would replace the vertex colour by a computed one. No texture is bound and stage 0
    // keeps its defaults, so the pixel expected is the vertex colour itself, alpha included.
    d->SetRenderState(D3DRS_LIGHTING, FALSE);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d->SetVertexShader(conformance::kVertexFormat);
    const std::vector<conformance::Vertex> quad = conformance::FullScreenQuad(0xFF10E020u);
    ASSERT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad.data(), conformance::kStride), D3D_OK);
    // Where nothing is drawn the pixel keeps the last full clear of this texture. (16, 8) lies
    // outside the green corner, and the value has also survived the switch to the back buffer and
    // back.
    EXPECT_EQ(this->PixelOf(level, 16, 8), TypeParam::kDrawsPixels ? 0xFF10E020u : 0xFF336699u);

    // The back buffer: read back where the device allows it without the lockable flag.
    ASSERT_EQ(d->SetRenderTarget(backBuffer, depth), D3D_OK);
    // The frame is presented before the lock, and the whole back buffer is read, not a rectangle.
    ASSERT_EQ(d->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    D3DLOCKED_RECT frame{};
    // Kept in a variable because the unlock below may follow only a lock that succeeded.
    const HRESULT read = backBuffer->LockRect(&frame, nullptr, D3DLOCK_READONLY);
    EXPECT_EQ(read, TypeParam::kBackBufferAlwaysLocks ? D3D_OK : D3DERR_INVALIDCALL);
    if (read == D3D_OK) backBuffer->UnlockRect();

    // The back buffer was made the target again above, so no binding holds the texture any more
    // and these releases end it.
    level->Release();
    texture->Release();
    depth->Release();
    backBuffer->Release();
}

// Each address mode the caps offer draws as documented; a mode they leave out is skipped by
// name (OpenGL ES has no border colour and no mirror-once).
TYPED_TEST_P(DeviceConformance, TextureAddressModesTheCapsOffer) {
    // Comes before the test takes any reference, since GTEST_SKIP returns at once.
    if (!TypeParam::kDrawsPixels) GTEST_SKIP() << "the device draws no pixels";
    IDirect3DDevice8* d = this->device_;
    IDirect3DSurface8* backBuffer = nullptr;
    ASSERT_EQ(d->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
    // Red and green texels over the middle half of the picture: u runs -0.5 .. 1.5.
    IDirect3DTexture8* texture = nullptr;
    // One red and one green texel in a row: u from 0 to 0.5 is red and from 0.5 to 1 green, so the
    // colour of a pixel tells which half the address mode arrived at.
    ASSERT_EQ(d->CreateTexture(2, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    static_cast<DWORD*>(locked.pBits)[0] = 0xFFFF0000u;
    static_cast<DWORD*>(locked.pBits)[1] = 0xFF00FF00u;
    texture->UnlockRect(0);
    const D3DMATRIX identity = conformance::Identity();
    d->SetTransform(D3DTS_WORLD, &identity);
    d->SetTransform(D3DTS_VIEW, &identity);
    d->SetTransform(D3DTS_PROJECTION, &identity);
    d->SetRenderState(D3DRS_LIGHTING, FALSE);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d->SetVertexShader(conformance::kVertexFormat);
    d->SetTexture(0, texture);
    // Takes the texture's colour alone, so the vertex colour has no part in the result.
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    // Blue is in neither texel, so a blue pixel can come only from the border.
    d->SetTextureStageState(0, D3DTSS_BORDERCOLOR, 0xFF0000FFu);
    std::vector<conformance::Vertex> quad = conformance::FullScreenQuad(0xFFFFFFFFu);
    // Across 64 columns u goes from -0.5 to 1.5, which puts the centre of column 0 at about -0.484
    // and that of column 63 at about 1.484. Both lie outside 0 to 1, where the address mode
    // decides.
    for (conformance::Vertex& v : quad) v.uv[0][0] = v.x < 0 ? -0.5f : 1.5f;
    struct Mode {
        const char* name;
        DWORD address, capsBit;
        DWORD left, right;  // the first and last column
    };
    // WRAP turns -0.484 into 0.516, green, and 1.484 into 0.484, red. MIRROR reflects them to
    // 0.484 and 0.516, red and green. CLAMP takes the nearest edge, also red and green, so these
    // columns do not tell CLAMP from MIRROR. MIRRORONCE reflects the left side once and clamps the
    // right.
    const Mode modes[] = {
        {"WRAP", D3DTADDRESS_WRAP, D3DPTADDRESSCAPS_WRAP, 0xFF00FF00u, 0xFFFF0000u},
        {"MIRROR", D3DTADDRESS_MIRROR, D3DPTADDRESSCAPS_MIRROR, 0xFFFF0000u, 0xFF00FF00u},
        {"CLAMP", D3DTADDRESS_CLAMP, D3DPTADDRESSCAPS_CLAMP, 0xFFFF0000u, 0xFF00FF00u},
        {"BORDER", D3DTADDRESS_BORDER, D3DPTADDRESSCAPS_BORDER, 0xFF0000FFu, 0xFF0000FFu},
        {"MIRRORONCE", D3DTADDRESS_MIRRORONCE, D3DPTADDRESSCAPS_MIRRORONCE, 0xFFFF0000u, 0xFF00FF00u},
    };
    std::string skipped;
    for (const Mode& m : modes) {
        // A mode the device does not claim is not an error; its name is collected for the message
        // at the end.
        if ((this->caps_.TextureAddressCaps & m.capsBit) == 0) {
            skipped += std::string(skipped.empty() ? "" : ", ") + m.name;
            continue;
        }
        SCOPED_TRACE(m.name);
        d->SetTextureStageState(0, D3DTSS_ADDRESSU, m.address);
        // Each draw covers the whole target, so nothing of the previous mode remains. The depth
        // test stays on with LESSEQUAL, which lets a quad at the same depth of 0.5 pass over the
        // one before.
        ASSERT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad.data(), conformance::kStride), D3D_OK);
        // The alpha byte is forced to FF on the value read, because a back buffer's format need
        // not store alpha. The middle row keeps the sample away from the top and bottom edges.
        EXPECT_EQ(this->PixelOf(backBuffer, 0, conformance::kSize / 2) | 0xFF000000u, m.left);
        EXPECT_EQ(this->PixelOf(backBuffer, conformance::kSize - 1, conformance::kSize / 2) | 0xFF000000u, m.right);
    }
    // The binding has to go before the release, or texture and device would keep each other alive
    // past the teardown.
    d->SetTexture(0, nullptr);
    texture->Release();
    backBuffer->Release();
    EXPECT_TRUE(this->caps_.TextureAddressCaps & D3DPTADDRESSCAPS_WRAP) << "a drawing device wraps";
    // Last, because it returns: the offered modes have been drawn and checked and the objects
    // released by now. A check that failed earlier still makes the test fail, since googletest
    // does not count a failed test as skipped.
    if (!skipped.empty()) GTEST_SKIP() << "not offered by the caps, so not drawn: " << skipped;
}

// Sets each kind of fixed-function state and reads it back. Whole structures are compared bit by
// bit, so a device that normalises or rounds what it is given would fail.
TYPED_TEST_P(DeviceConformance, FixedFunctionStateRoundTrips) {
    IDirect3DDevice8* d = this->device_;
    // Not symmetric: _42 is 3 while _24 is 0, so a device that stored the matrix transposed would
    // be noticed.
    D3DMATRIX world{};
    world._11 = 2.0f;
    world._42 = 3.0f;
    world._44 = 1.0f;
    // The first and last world matrix and the last texture matrix stand for their ranges.
    for (const DWORD state : {DWORD(D3DTS_WORLD), DWORD(D3DTS_WORLD) + 255, DWORD(D3DTS_VIEW), DWORD(D3DTS_PROJECTION),
                              DWORD(D3DTS_TEXTURE0) + 7}) {
        SCOPED_TRACE(state);
        const auto s = static_cast<D3DTRANSFORMSTATETYPE>(state);
        ASSERT_EQ(d->SetTransform(s, &world), D3D_OK);
        D3DMATRIX back{};
        ASSERT_EQ(d->GetTransform(s, &back), D3D_OK);
        EXPECT_EQ(std::memcmp(&back, &world, sizeof back), 0);
    }

    D3DMATERIAL8 material{};
    material.Diffuse = {0.9f, 0.8f, 0.3f, 1.0f};
    material.Power = 12.0f;
    ASSERT_EQ(d->SetMaterial(&material), D3D_OK);
    D3DMATERIAL8 gotMaterial{};
    ASSERT_EQ(d->GetMaterial(&gotMaterial), D3D_OK);
    EXPECT_EQ(std::memcmp(&gotMaterial, &material, sizeof material), 0);

    // Lights: a set light reads back; enabling a slot never set gives the default light.
    D3DLIGHT8 spot{};
    spot.Type = D3DLIGHT_SPOT;
    spot.Position = {0.0f, 100.0f, 0.0f};
    spot.Range = 300.0f;
    spot.Theta = 0.6981317f;
    // Slot 7 is used while slots 0 to 6 have never been set, so the device has to accept gaps
    // between its lights.
    ASSERT_EQ(d->SetLight(7, &spot), D3D_OK);
    ASSERT_EQ(d->LightEnable(7, TRUE), D3D_OK);
    D3DLIGHT8 got{};
    BOOL on = FALSE;
    ASSERT_EQ(d->GetLight(7, &got), D3D_OK);
    ASSERT_EQ(d->GetLightEnable(7, &on), D3D_OK);
    EXPECT_EQ(std::memcmp(&got, &spot, sizeof got), 0);
    EXPECT_TRUE(on);
    // Slot 2 was never given a light. Enabling it has to succeed and fill in the default: a white
    // directional light shining along +z, with a diffuse alpha of 0 and no specular part.
    ASSERT_EQ(d->LightEnable(2, TRUE), D3D_OK);
    ASSERT_EQ(d->GetLight(2, &got), D3D_OK);
    EXPECT_EQ(got.Type, D3DLIGHT_DIRECTIONAL);
    EXPECT_EQ(got.Diffuse.r, 1.0f);
    EXPECT_EQ(got.Diffuse.a, 0.0f);
    EXPECT_EQ(got.Direction.z, 1.0f);
    EXPECT_EQ(got.Specular.r, 0.0f);
    // Disabling changes the flag alone; the slot still exists, so the getter succeeds instead of
    // refusing as it does for an unknown light.
    ASSERT_EQ(d->LightEnable(7, FALSE), D3D_OK);
    ASSERT_EQ(d->GetLightEnable(7, &on), D3D_OK);
    EXPECT_FALSE(on);

    // States keep what they are given, as given.
    ASSERT_EQ(d->SetRenderState(D3DRS_POINTSIZE, conformance::Bits(12.5f)), D3D_OK);
    // The value combines a generation mode in the high bits with a coordinate index of 1 in the
    // low ones, and both parts have to come back.
    ASSERT_EQ(d->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACENORMAL | 1), D3D_OK);
    DWORD value = 0;
    ASSERT_EQ(d->GetRenderState(D3DRS_POINTSIZE, &value), D3D_OK);
    EXPECT_EQ(value, conformance::Bits(12.5f));
    ASSERT_EQ(d->GetTextureStageState(1, D3DTSS_TEXCOORDINDEX, &value), D3D_OK);
    EXPECT_EQ(value, D3DTSS_TCI_CAMERASPACENORMAL | 1u);
    // The stencil reference compares by its low 8 bits, but reads back whole.
    ASSERT_EQ(d->SetRenderState(D3DRS_STENCILREF, 0xFF05), D3D_OK);
    // The comparison would use 05, but the getter must return 0xFF05: the masking belongs to the
    // use of the state, not to storing it.
    ASSERT_EQ(d->GetRenderState(D3DRS_STENCILREF, &value), D3D_OK);
    EXPECT_EQ(value, 0xFF05u);

    // Shaders: vertex format codes and the fixed-function pixel path.
    ASSERT_EQ(d->SetVertexShader(conformance::kVertexFormat), D3D_OK);
    DWORD handle = 0;
    ASSERT_EQ(d->GetVertexShader(&handle), D3D_OK);
    EXPECT_EQ(handle, conformance::kVertexFormat);
    // Handle 0 selects the fixed-function path and is accepted, while the validation test expects
    // handle 1 to be refused.
    EXPECT_EQ(d->SetPixelShader(0), D3D_OK);
    EXPECT_EQ(d->TestCooperativeLevel(), D3D_OK);
    EXPECT_EQ(d->BeginScene(), D3D_OK);
    EXPECT_EQ(d->EndScene(), D3D_OK);
}

// The adapter queries the engine makes before it creates its device.
TYPED_TEST_P(DeviceConformance, AdapterQueries) {
    IDirect3D8* d3d = this->d3d_;
    // Adapters are numbered from 0, so the count itself is the first invalid number. The refusals
    // below use it, which keeps them valid on a machine with several adapters.
    const UINT adapters = d3d->GetAdapterCount();
    ASSERT_GE(adapters, 1u);
    D3DADAPTER_IDENTIFIER8 id{};
    EXPECT_EQ(d3d->GetAdapterIdentifier(0, D3DENUM_NO_WHQL_LEVEL, &id), D3D_OK);
    EXPECT_NE(id.Description[0], '\0');
    EXPECT_EQ(d3d->GetAdapterIdentifier(adapters, D3DENUM_NO_WHQL_LEVEL, &id), D3DERR_INVALIDCALL);

    const UINT modes = d3d->GetAdapterModeCount(0);
    ASSERT_GE(modes, 1u);
    D3DDISPLAYMODE mode{};
    // The last mode is modes - 1, and the call with modes is one past it. The test checks that
    // last entry because a wrong count would show there first.
    EXPECT_EQ(d3d->EnumAdapterModes(0, modes - 1, &mode), D3D_OK);
    EXPECT_GT(mode.Width, 0u);
    EXPECT_EQ(d3d->EnumAdapterModes(0, modes, &mode), D3DERR_INVALIDCALL);
    // The desktop's format feeds the device type and depth format checks below, so they ask about
    // a mode the machine really has.
    D3DDISPLAYMODE desktop{};
    ASSERT_EQ(d3d->GetAdapterDisplayMode(0, &desktop), D3D_OK);
    EXPECT_GT(desktop.Width, 0u);

    EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, desktop.Format, desktop.Format, FALSE), D3D_OK)
        << "full screen in the desktop's own format";
    EXPECT_EQ(d3d->CheckDeviceType(adapters, D3DDEVTYPE_HAL, desktop.Format, desktop.Format, FALSE),
              D3DERR_INVALIDCALL);

    D3DCAPS8 caps{};
    ASSERT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
    // The suite's drawing relies on texture stage 0, so at least one texture has to be offered.
    EXPECT_GE(caps.MaxSimultaneousTextures, 1u);
    EXPECT_EQ(d3d->GetDeviceCaps(adapters, D3DDEVTYPE_HAL, &caps), D3DERR_INVALIDCALL);
    EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, desktop.Format, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                                     D3DFMT_D24S8),
              D3D_OK)
        << "the depth format every test here creates its device with";
    // No multisampling has to be available everywhere, so this is the one sample type the suite
    // can demand of each device.
    EXPECT_EQ(d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, TRUE, D3DMULTISAMPLE_NONE), D3D_OK);
    EXPECT_EQ(d3d->CheckDeviceMultiSampleType(adapters, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, TRUE, D3DMULTISAMPLE_NONE),
              D3DERR_INVALIDCALL);
}

// The caps name what the fixed-function pipeline does, and nothing it does not: a caller that
// checks a cap before using an operation finds each one it can use.
TYPED_TEST_P(DeviceConformance, CapsNameWhatTheDeviceDoes) {
    const D3DCAPS8& caps = this->caps_;
    struct Op {
        const char* name;
        DWORD bit;  // the documented TextureOpCaps bit
        bool offered;
    };
    // The table lists every bit from 0x00000001 to 0x02000000, offered or not. A new operation in
    // a device needs its row changed here, and a false row is as binding as a true one.
    const Op ops[] = {
        {"DISABLE", 0x00000001, true},
        {"SELECTARG1", 0x00000002, true},
        {"SELECTARG2", 0x00000004, true},
        {"MODULATE", 0x00000008, true},
        {"MODULATE2X", 0x00000010, true},
        {"MODULATE4X", 0x00000020, true},
        {"ADD", 0x00000040, true},
        {"ADDSIGNED", 0x00000080, true},
        {"ADDSIGNED2X", 0x00000100, true},
        {"SUBTRACT", 0x00000200, true},
        {"ADDSMOOTH", 0x00000400, true},
        {"BLENDDIFFUSEALPHA", 0x00000800, true},
        {"BLENDTEXTUREALPHA", 0x00001000, true},
        {"BLENDFACTORALPHA", 0x00002000, true},
        {"BLENDTEXTUREALPHAPM", 0x00004000, true},
        {"BLENDCURRENTALPHA", 0x00008000, true},
        {"PREMODULATE", 0x00010000, false},
        {"MODULATEALPHA_ADDCOLOR", 0x00020000, true},
        {"MODULATECOLOR_ADDALPHA", 0x00040000, true},
        {"MODULATEINVALPHA_ADDCOLOR", 0x00080000, true},
        {"MODULATEINVCOLOR_ADDALPHA", 0x00100000, true},
        {"BUMPENVMAP", 0x00200000, false},
        {"BUMPENVMAPLUMINANCE", 0x00400000, false},
        {"DOTPRODUCT3", 0x00800000, true},
        {"MULTIPLYADD", 0x01000000, true},
        {"LERP", 0x02000000, true},
    };
    DWORD everyOp = 0;
    for (const Op& op : ops) {
        SCOPED_TRACE(op.name);
        EXPECT_EQ((caps.TextureOpCaps & op.bit) != 0, op.offered);
        // Collects the listed bits, which come to 0x03FFFFFF. The check after the loop then
        // catches a cap set above them, which no row would.
        everyOp |= op.bit;
    }
    EXPECT_EQ(caps.TextureOpCaps & ~everyOp, 0u) << "no bit beyond the operations the device has";

    struct Misc {
        const char* name;
        DWORD bit;  // the documented PrimitiveMiscCaps bit
        bool offered;
    };
    // Listed as for the texture operations, but with gaps: the bits add up to 0x1FF6, so the check
    // after the loop also requires 0x1 and 0x8 to be clear.
    const Misc misc[] = {
        {"MASKZ", 0x00000002, true},
        {"LINEPATTERNREP", 0x00000004, false},
        {"CULLNONE", 0x00000010, true},
        {"CULLCW", 0x00000020, true},
        {"CULLCCW", 0x00000040, true},
        {"COLORWRITEENABLE", 0x00000080, true},
        {"CLIPPLANESCALEDPOINTS: no clip planes", 0x00000100, false},
        {"CLIPTLVERTS: pre-transformed depth is clamped", 0x00000200, false},
        {"TSSARGTEMP", 0x00000400, true},
        {"BLENDOP", 0x00000800, true},
        {"NULLREFERENCE", 0x00001000, false},
    };
    DWORD everyMisc = 0;
    for (const Misc& m : misc) {
        SCOPED_TRACE(m.name);
        EXPECT_EQ((caps.PrimitiveMiscCaps & m.bit) != 0, m.offered);
        everyMisc |= m.bit;
    }
    EXPECT_EQ(caps.PrimitiveMiscCaps & ~everyMisc, 0u);

    // The adapter tells the same as the device made on it.
    D3DCAPS8 adapter{};
    // A caller may decide from the adapter's caps before any device exists, so the two answers
    // must not differ.
    ASSERT_EQ(this->d3d_->GetDeviceCaps(0, D3DDEVTYPE_HAL, &adapter), D3D_OK);
    EXPECT_EQ(adapter.TextureOpCaps, caps.TextureOpCaps);
    EXPECT_EQ(adapter.PrimitiveMiscCaps, caps.PrimitiveMiscCaps);
}

// State blocks: recorded calls change nothing until applied; a created block holds what its kind
// names and nothing else; capture refreshes only the block's own states; bindings keep their
// objects alive until the block goes.
TYPED_TEST_P(DeviceConformance, StateBlocksRecordCaptureAndApply) {
    IDirect3DDevice8* d = this->device_;
    DWORD token = 0;
    // The refused calls run first, while no block exists, so none of the tokens they name can
    // belong to one.
    EXPECT_EQ(d->EndStateBlock(&token), D3DERR_INVALIDCALL) << "no block is being recorded";
    EXPECT_EQ(d->ApplyStateBlock(12345), D3DERR_INVALIDCALL);
    EXPECT_EQ(d->CaptureStateBlock(12345), D3DERR_INVALIDCALL);
    EXPECT_EQ(d->DeleteStateBlock(12345), D3DERR_INVALIDCALL);
    // 7 is none of the three kinds used below, all, pixel and vertex.
    EXPECT_EQ(d->CreateStateBlock(static_cast<D3DSTATEBLOCKTYPE>(7), &token), D3DERR_INVALIDCALL);
    EXPECT_EQ(d->CreateStateBlock(D3DSBT_ALL, nullptr), D3DERR_INVALIDCALL);

    // Recording: the device keeps its state, the block takes exactly the calls made.
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(d->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    D3DMATRIX view = conformance::Identity();
    view._43 = 5.0f;
    ASSERT_EQ(d->BeginStateBlock(), D3D_OK);
    EXPECT_EQ(d->BeginStateBlock(), D3DERR_INVALIDCALL) << "one recording at a time";
    // A variable of its own, so the refused creation cannot touch the token used later.
    DWORD early = 0;
    EXPECT_EQ(d->CreateStateBlock(D3DSBT_ALL, &early), D3DERR_INVALIDCALL) << "not while recording";
    // This call and the three successful ones after it make up the block: a render state, a stage
    // state, a matrix and a texture.
    EXPECT_EQ(d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3D_OK);
    EXPECT_EQ(d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD), D3D_OK);
    EXPECT_EQ(d->SetTransform(D3DTS_VIEW, &view), D3D_OK);
    EXPECT_EQ(d->SetTexture(0, texture), D3D_OK);
    // Refused at the time of the call, not when the block is applied, and without ending the
    // recording: EndStateBlock below still succeeds.
    EXPECT_EQ(d->SetRenderState(static_cast<D3DRENDERSTATETYPE>(D3DRS_STATE_COUNT), 0), D3DERR_INVALIDCALL)
        << "arguments are still checked";
    DWORD value = 0;
    ASSERT_EQ(d->GetRenderState(D3DRS_CULLMODE, &value), D3D_OK);
    // D3DCULL_CCW is the default from creation, so the recorded D3DCULL_NONE has not reached the
    // device.
    EXPECT_EQ(value, static_cast<DWORD>(D3DCULL_CCW)) << "a recorded call changes nothing yet";
    IDirect3DBaseTexture8* bound = nullptr;
    ASSERT_EQ(d->GetTexture(0, &bound), D3D_OK);
    EXPECT_EQ(bound, nullptr);
    DWORD recorded = 0;
    ASSERT_EQ(d->EndStateBlock(&recorded), D3D_OK);
    EXPECT_NE(recorded, 0u);

    // Changed between recording and applying. The block does not hold lighting, so FALSE has to
    // survive the call below.
    ASSERT_EQ(d->SetRenderState(D3DRS_LIGHTING, FALSE), D3D_OK);
    ASSERT_EQ(d->ApplyStateBlock(recorded), D3D_OK);
    ASSERT_EQ(d->GetRenderState(D3DRS_CULLMODE, &value), D3D_OK);
    EXPECT_EQ(value, static_cast<DWORD>(D3DCULL_NONE));
    ASSERT_EQ(d->GetTextureStageState(1, D3DTSS_COLOROP, &value), D3D_OK);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTOP_ADD));
    D3DMATRIX m{};
    ASSERT_EQ(d->GetTransform(D3DTS_VIEW, &m), D3D_OK);
    EXPECT_EQ(m._43, 5.0f);
    ASSERT_EQ(d->GetRenderState(D3DRS_LIGHTING, &value), D3D_OK);
    EXPECT_EQ(value, static_cast<DWORD>(FALSE)) << "a state the block does not hold stays";
    ASSERT_EQ(d->GetTexture(0, &bound), D3D_OK);
    EXPECT_EQ(bound, texture);
    // The getter's reference goes back at once, because the count of the texture is checked at the
    // end of the test. Null is tolerated as the check above is not fatal.
    if (bound) bound->Release();

    // Capture takes the device's values for the block's states only.
    ASSERT_EQ(d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW), D3D_OK);
    // The block's cull mode changes from NONE to CW here. Lighting is FALSE on the device at this
    // moment, but the block does not start to hold it.
    ASSERT_EQ(d->CaptureStateBlock(recorded), D3D_OK);
    // Moves the device away from the captured value, so the CW read after applying can come only
    // from the block. Lighting goes to TRUE and has to stay there.
    ASSERT_EQ(d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW), D3D_OK);
    ASSERT_EQ(d->SetRenderState(D3DRS_LIGHTING, TRUE), D3D_OK);
    ASSERT_EQ(d->ApplyStateBlock(recorded), D3D_OK);
    ASSERT_EQ(d->GetRenderState(D3DRS_CULLMODE, &value), D3D_OK);
    EXPECT_EQ(value, static_cast<DWORD>(D3DCULL_CW));
    ASSERT_EQ(d->GetRenderState(D3DRS_LIGHTING, &value), D3D_OK);
    EXPECT_EQ(value, static_cast<DWORD>(TRUE));

    // A whole-state block puts everything back, bindings included.
    DWORD all = 0, pixel = 0, vertex = 0;
    // Created blocks take the state of this moment: alpha blending off, lighting on and the
    // texture bound to stage 0. All three are changed next, and each block has to bring back its
    // own share.
    ASSERT_EQ(d->CreateStateBlock(D3DSBT_ALL, &all), D3D_OK);
    ASSERT_EQ(d->CreateStateBlock(D3DSBT_PIXELSTATE, &pixel), D3D_OK);
    ASSERT_EQ(d->CreateStateBlock(D3DSBT_VERTEXSTATE, &vertex), D3D_OK);
    EXPECT_TRUE(all != pixel && pixel != vertex && all != vertex);
    ASSERT_EQ(d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE), D3D_OK);  // pixel state only
    ASSERT_EQ(d->SetRenderState(D3DRS_LIGHTING, FALSE), D3D_OK);         // vertex state only
    ASSERT_EQ(d->SetTexture(0, nullptr), D3D_OK);
    // Brings back alpha blending but not lighting. Applying the blocks one at a time, narrowest
    // first, shows what each one leaves alone.
    ASSERT_EQ(d->ApplyStateBlock(pixel), D3D_OK);
    ASSERT_EQ(d->GetRenderState(D3DRS_ALPHABLENDENABLE, &value), D3D_OK);
    EXPECT_EQ(value, static_cast<DWORD>(FALSE));
    ASSERT_EQ(d->GetRenderState(D3DRS_LIGHTING, &value), D3D_OK);
    EXPECT_EQ(value, static_cast<DWORD>(FALSE)) << "lighting is no pixel state";
    ASSERT_EQ(d->ApplyStateBlock(vertex), D3D_OK);
    ASSERT_EQ(d->GetRenderState(D3DRS_LIGHTING, &value), D3D_OK);
    EXPECT_EQ(value, static_cast<DWORD>(TRUE));
    ASSERT_EQ(d->GetTexture(0, &bound), D3D_OK);
    EXPECT_EQ(bound, nullptr) << "only a whole-state block holds bindings";
    // The one block of the three that brings the texture back, four checks after it was unbound.
    ASSERT_EQ(d->ApplyStateBlock(all), D3D_OK);
    ASSERT_EQ(d->GetTexture(0, &bound), D3D_OK);
    EXPECT_EQ(bound, texture);
    if (bound) bound->Release();

    // While a block is recorded, the others can be neither applied nor deleted.
    ASSERT_EQ(d->BeginStateBlock(), D3D_OK);
    EXPECT_EQ(d->DeleteStateBlock(all), D3DERR_INVALIDCALL);
    EXPECT_EQ(d->ApplyStateBlock(all), D3DERR_INVALIDCALL);
    DWORD empty = 0;
    // A recording with no calls in it still gives a valid block, which can be deleted like the
    // others.
    ASSERT_EQ(d->EndStateBlock(&empty), D3D_OK);
    // This binds the texture again, which is why it is unbound once more below before its
    // references are counted.
    EXPECT_EQ(d->ApplyStateBlock(all), D3D_OK) << "the refused delete left the block in place";
    EXPECT_EQ(d->DeleteStateBlock(empty), D3D_OK);

    // The blocks hold the texture: it lives on after the caller's and the device's references.
    ASSERT_EQ(d->SetTexture(0, nullptr), D3D_OK);
    // With stage 0 empty, the caller's reference and this one make 2, so anything above that is
    // held by the blocks. The test leaves open how many references they take.
    EXPECT_GT(texture->AddRef(), 2u);
    texture->Release();
    // With all four blocks gone their references are gone too, and the caller's release at the end
    // has to be the last.
    for (DWORD t : {recorded, all, pixel, vertex}) EXPECT_EQ(d->DeleteStateBlock(t), D3D_OK);
    EXPECT_EQ(d->DeleteStateBlock(all), D3DERR_INVALIDCALL) << "a deleted block is gone";
    EXPECT_EQ(texture->Release(), 0u);
}

// An object made by another device is the caller's mistake on every call that takes one, and
// changes nothing.
TYPED_TEST_P(DeviceConformance, ObjectsOfAnotherDeviceAreRefused) {
    IDirect3DDevice8* d = this->device_;
    D3DPRESENT_PARAMETERS pp = WindowedPresentation(conformance::kSize, conformance::kSize);
    IDirect3DDevice8* other = nullptr;
    // Made from the same adapter object with the same parameters, so the owner is the only thing
    // that sets its objects apart.
    ASSERT_EQ(this->d3d_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &other),
              D3D_OK);
    IDirect3DTexture8 *theirs = nullptr, *ours = nullptr, *theirStaging = nullptr;
    IDirect3DVertexBuffer8* vertices = nullptr;
    IDirect3DIndexBuffer8* indices = nullptr;
    IDirect3DSurface8 *target = nullptr, *image = nullptr, *ourImage = nullptr;
    ASSERT_EQ(other->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &theirs), D3D_OK);
    // Together with ours this makes an update that would be valid on one device: system memory to
    // default pool, same size, same format. The two image surfaces match in the same way, so the
    // owner has to be the reason for the refusal.
    ASSERT_EQ(other->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &theirStaging), D3D_OK);
    ASSERT_EQ(d->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &ours), D3D_OK);
    ASSERT_EQ(
        other->CreateVertexBuffer(3 * conformance::kStride, 0, conformance::kVertexFormat, D3DPOOL_DEFAULT, &vertices),
        D3D_OK);
    ASSERT_EQ(other->CreateIndexBuffer(6, 0, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &indices), D3D_OK);
    ASSERT_EQ(other->CreateRenderTarget(8, 8, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, TRUE, &target), D3D_OK);
    ASSERT_EQ(other->CreateImageSurface(8, 8, D3DFMT_X8R8G8B8, &image), D3D_OK);
    ASSERT_EQ(d->CreateImageSurface(8, 8, D3DFMT_X8R8G8B8, &ourImage), D3D_OK);

    // Each call is one that takes an object. The update mixes a foreign source with the device's
    // own destination, as does the copy before it.
    EXPECT_EQ(d->SetTexture(0, theirs), D3DERR_INVALIDCALL);
    EXPECT_EQ(d->SetStreamSource(0, vertices, conformance::kStride), D3DERR_INVALIDCALL);
    EXPECT_EQ(d->SetIndices(indices, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(d->SetRenderTarget(target, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(d->CopyRects(image, nullptr, 0, ourImage, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(d->UpdateTexture(theirStaging, ours), D3DERR_INVALIDCALL);

    IDirect3DBaseTexture8* bound = nullptr;
    // Reads two of the bindings back: a call that was refused must not have bound the object
    // first.
    ASSERT_EQ(d->GetTexture(0, &bound), D3D_OK);
    EXPECT_EQ(bound, nullptr);
    IDirect3DVertexBuffer8* stream = nullptr;
    UINT stride = 0;
    ASSERT_EQ(d->GetStreamSource(0, &stream, &stride), D3D_OK);
    EXPECT_EQ(stream, nullptr);

    // Releases the objects of both devices. Those of the other device have to go before it, so
    // that its own release can reach 0; ours and ourImage matter in the same way to the teardown.
    for (IUnknown* object :
         std::initializer_list<IUnknown*>{theirs, theirStaging, ours, vertices, indices, target, image, ourImage}) {
        object->Release();
    }
    EXPECT_EQ(other->Release(), 0u);
}

// What CreateDevice refuses before any device of its own is tried: every device agrees, and the
// caller's record comes back as it went in.
TYPED_TEST_P(DeviceConformance, CreateDeviceRefusesTheSameRequests) {
    struct Case {
        const char* name;
        DWORD behavior;
        // A plain function pointer is enough, because the lambdas in the table capture nothing.
        void (*change)(D3DPRESENT_PARAMETERS&);
    };
    const DWORD hardware = D3DCREATE_HARDWARE_VERTEXPROCESSING;
    // Each row starts from the windowed parameters that the fixture creates its device with and
    // spoils one thing: the behaviour flags in the first two rows, the presentation record in the
    // others.
    const Case cases[] = {
        {"no vertex processing named", 0, [](D3DPRESENT_PARAMETERS&) {}},
        {"two kinds of vertex processing", hardware | D3DCREATE_SOFTWARE_VERTEXPROCESSING,
         [](D3DPRESENT_PARAMETERS&) {}},
        {"a refresh rate for a window", hardware, [](D3DPRESENT_PARAMETERS& p) { p.FullScreen_RefreshRateInHz = 60; }},
        {"a presentation interval for a window", hardware,
         [](D3DPRESENT_PARAMETERS& p) { p.FullScreen_PresentationInterval = D3DPRESENT_INTERVAL_ONE; }},
        {"a back buffer wider than any surface", hardware, [](D3DPRESENT_PARAMETERS& p) { p.BackBufferWidth = 20000; }},
        {"multisampling with a copying swap", hardware,
         [](D3DPRESENT_PARAMETERS& p) {
             // Neither field is enough for this row: multisampling needs the discarding swap
             // effect, so the conflict lies in the pair.
             p.MultiSampleType = D3DMULTISAMPLE_2_SAMPLES;
             p.SwapEffect = D3DSWAPEFFECT_COPY;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        D3DPRESENT_PARAMETERS pp = WindowedPresentation(conformance::kSize, conformance::kSize);
        c.change(pp);
        // Taken after the row's change and before the call, so the comparison at the end shows
        // whether CreateDevice altered the record it refused.
        const D3DPRESENT_PARAMETERS asked = pp;
        // Not null and never followed: a refused creation has to overwrite it with null, so a
        // caller that looks just at the pointer sees no device.
        IDirect3DDevice8* device = reinterpret_cast<IDirect3DDevice8*>(1);
        EXPECT_EQ(this->d3d_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, c.behavior, &pp, &device), D3DERR_INVALIDCALL);
        EXPECT_EQ(device, nullptr);
        EXPECT_EQ(std::memcmp(&pp, &asked, sizeof pp), 0);
    }
}

// Every resource holds its device, so the device goes with the last thing it made, whatever the
// order of the releases; a binding holds a reference of the device's own, so a bound resource
// and its device keep each other alive until it is unbound.
TYPED_TEST_P(DeviceConformance, ResourcesHoldTheirDevice) {
    IDirect3DDevice8* d = this->device_;
    IDirect3DTexture8* texture = nullptr;
    IDirect3DSurface8 *image = nullptr, *level = nullptr;
    ASSERT_EQ(d->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    ASSERT_EQ(d->CreateImageSurface(8, 8, D3DFMT_X8R8G8B8, &image), D3D_OK);
    IDirect3DVertexBuffer8* vb = this->MakeVertices(conformance::FullScreenQuad(0xFFFFFFFF));
    ASSERT_EQ(texture->GetSurfaceLevel(0, &level), D3D_OK);
    // The test's reference and one each for the texture, the image surface and the vertex buffer
    // make 4, and this AddRef makes 5.
    EXPECT_EQ(d->AddRef(), 5u) << "the test's, one for each resource (not the level: its texture's), and this one";
    EXPECT_EQ(d->Release(), 4u);
    IDirect3DDevice8* owner = nullptr;
    ASSERT_EQ(vb->GetDevice(&owner), D3D_OK);
    EXPECT_EQ(owner, d);
    // GetDevice hands out a counted reference, which goes back here.
    EXPECT_EQ(owner->Release(), 4u);

    // The binding adds to the texture's count, now 3 with the caller's and the level's, but not to
    // the device's, which stays at 4.
    ASSERT_EQ(d->SetTexture(0, texture), D3D_OK);
    EXPECT_EQ(d->Release(), 3u) << "released first, the device lives on in what it made";
    // The fixture's reference has been given up, so the teardown must not release the device a
    // second time.
    this->device_ = nullptr;
    // Destroying the buffer drops its hold on the device, from 3 to 2; the image surface below
    // takes it to 1, the texture's.
    EXPECT_EQ(vb->Release(), 0u);
    EXPECT_EQ(image->Release(), 0u);
    // A level shares its texture's count, so the numbers returned here and in the next line are
    // those of one object.
    EXPECT_EQ(level->Release(), 2u) << "the caller's and the binding's";
    EXPECT_EQ(texture->Release(), 1u) << "the binding's";
    // The texture lives by its binding alone, and the device by the texture. The reference taken
    // here keeps the device alive through the next call, which destroys the texture.
    ASSERT_EQ(texture->GetDevice(&owner), D3D_OK);
    ASSERT_EQ(owner->SetTexture(0, nullptr), D3D_OK);
    // The last reference of all. Without the one from GetDevice, the device would have been
    // destroyed in the middle of its own SetTexture.
    EXPECT_EQ(owner->Release(), 0u) << "unbound, the texture went, and the device with it";
}

// What CreateDevice makes of a record that leaves things out, on every device alike: a count of 0
// is one back buffer, a windowed format of UNKNOWN is the desktop's, and a windowed size of 0 is
// the device window's client area, so without a window there is none to take; full screen, the
// size is the caller's to give.
TYPED_TEST_P(DeviceConformance, CreateDeviceFillsInWhatTheRecordLeavesOut) {
    D3DDISPLAYMODE desktop{};
    ASSERT_EQ(this->d3d_->GetAdapterDisplayMode(0, &desktop), D3D_OK);
    // Null where the device has no windows that the suite can make. 48 and 24 differ from each
    // other and from 64, so a size taken from the wrong side or the wrong source shows.
    const HWND window = TypeParam::Window(48, 24);
    struct Case {
        const char* name;
        bool inWindow;
        void (*change)(D3DPRESENT_PARAMETERS&);
        // A width of 0 marks a row whose creation has to fail, and the loop then checks nothing
        // but the refusal.
        UINT width, height;  // the back buffer made; 0: refused
    };
    // Missing sizes are filled in one by one: with no height given in the window, the width stays
    // at the 64 asked for and the height becomes the window's 24. With both missing the result is
    // 48 by 24.
    const Case cases[] = {
        {"no count and no format", false,
         [](D3DPRESENT_PARAMETERS& p) {
             p.BackBufferCount = 0;
             p.BackBufferFormat = D3DFMT_UNKNOWN;
         },
         conformance::kSize, conformance::kSize},
        {"no width and no window", false, [](D3DPRESENT_PARAMETERS& p) { p.BackBufferWidth = 0; }, 0, 0},
        {"no height and no window", false, [](D3DPRESENT_PARAMETERS& p) { p.BackBufferHeight = 0; }, 0, 0},
        {"full screen of no size", false,
         [](D3DPRESENT_PARAMETERS& p) {
             p.Windowed = FALSE;
             p.BackBufferWidth = p.BackBufferHeight = 0;
         },
         0, 0},
        {"no height, in a window", true, [](D3DPRESENT_PARAMETERS& p) { p.BackBufferHeight = 0; }, conformance::kSize,
         24},
        {"no size, in a window", true, [](D3DPRESENT_PARAMETERS& p) { p.BackBufferWidth = p.BackBufferHeight = 0; }, 48,
         24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.inWindow && !window) continue;  // a device without windows of the suite's
        D3DPRESENT_PARAMETERS pp = WindowedPresentation(conformance::kSize, conformance::kSize);
        c.change(pp);
        // Set after the row's change, so each row gets its window, or none, whatever the
        // presentation helper put there.
        pp.hDeviceWindow = c.inWindow ? window : nullptr;
        IDirect3DDevice8* device = nullptr;
        const HRESULT hr =
            this->d3d_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device);
        if (c.width == 0) {
            EXPECT_EQ(hr, D3DERR_INVALIDCALL);
            EXPECT_EQ(device, nullptr);
            // A refused creation leaves nothing to release.
            continue;
        }
        ASSERT_EQ(hr, D3D_OK);
        IDirect3DSurface8 *back = nullptr, *second = nullptr;
        ASSERT_EQ(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
        // Buffer 1 does not exist, so a count of 0 and the helper's own count both come to a
        // single back buffer.
        EXPECT_EQ(device->GetBackBuffer(1, D3DBACKBUFFER_TYPE_MONO, &second), D3DERR_INVALIDCALL) << "one back buffer";
        D3DSURFACE_DESC desc{};
        ASSERT_EQ(back->GetDesc(&desc), D3D_OK);
        EXPECT_EQ(desc.Width, c.width);
        EXPECT_EQ(desc.Height, c.height);
        // Holds whether or not the call writes the format it chose back into the record: an entry
        // still UNKNOWN is compared with the desktop's format, any other with itself.
        EXPECT_EQ(desc.Format, pp.BackBufferFormat == D3DFMT_UNKNOWN ? desktop.Format : pp.BackBufferFormat);
        // The surface's reference goes first, so that the device's release can be the last and
        // return 0.
        back->Release();
        EXPECT_EQ(device->Release(), 0u);
    }
}

// Scenes do not nest, on every device; the clip status reads back what was set.
TYPED_TEST_P(DeviceConformance, ScenesDoNotNestAndTheClipStatusReadsBack) {
    // An opening and a closing call have to alternate. A refused BeginScene leaves the open scene
    // as it was, so one EndScene closes it and the second is refused.
    IDirect3DDevice8* d = this->device_;
    EXPECT_EQ(d->EndScene(), D3DERR_INVALIDCALL) << "no scene is open";
    EXPECT_EQ(d->BeginScene(), D3D_OK);
    EXPECT_EQ(d->BeginScene(), D3DERR_INVALIDCALL) << "one scene at a time";
    EXPECT_EQ(d->EndScene(), D3D_OK);
    EXPECT_EQ(d->EndScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(d->BeginScene(), D3D_OK) << "a closed scene may be followed by the next";
    EXPECT_EQ(d->EndScene(), D3D_OK);
    EXPECT_EQ(d->TestCooperativeLevel(), D3D_OK);

    // Starts with both fields set, so the zeros expected below have to come from the getter.
    D3DCLIPSTATUS8 clip{1, 1};
    ASSERT_EQ(d->GetClipStatus(&clip), D3D_OK);
    EXPECT_EQ(clip.ClipUnion | clip.ClipIntersection, 0u) << "a new device has clipped nothing";
    // Two different values, so fields stored the wrong way round would be noticed.
    clip = {0x3F, 0x01};
    EXPECT_EQ(d->SetClipStatus(&clip), D3D_OK);
    D3DCLIPSTATUS8 back{};
    ASSERT_EQ(d->GetClipStatus(&back), D3D_OK);
    EXPECT_EQ(back.ClipUnion, 0x3Fu);
    EXPECT_EQ(back.ClipIntersection, 0x01u);
    EXPECT_EQ(d->SetClipStatus(nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(d->GetClipStatus(nullptr), D3DERR_INVALIDCALL);
}

// googletest needs each TYPED_TEST_P of the suite named here. When a test is added, renamed or
// removed above, this list has to follow, or the program stops with an error when the suite is
// instantiated.
REGISTER_TYPED_TEST_SUITE_P(DeviceConformance, DefaultsAfterCreation, ValidationAndResultCodes,
                            ReferenceCountsAcrossSetAndRelease, LockAndUnlockEveryResourceKind,
                            RenderTargetsAndWhatReadsBack, TextureAddressModesTheCapsOffer,
                            FixedFunctionStateRoundTrips, AdapterQueries, CapsNameWhatTheDeviceDoes,
                            StateBlocksRecordCaptureAndApply, ObjectsOfAnotherDeviceAreRefused,
                            CreateDeviceRefusesTheSameRequests, CreateDeviceFillsInWhatTheRecordLeavesOut,
                            ResourcesHoldTheirDevice, ScenesDoNotNestAndTheClipStatusReadsBack);

// Stencil shadows on the OpenGL device: the box-over-floor scene loaded from its file and drawn
// through the scene's Render with shadows off and on. Where the box blocks the light the floor
// keeps the picture drawn with that light switched off (ambient only); everywhere else the lit
// floor is unchanged. The pictures are saved under build/renders/view3ds.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "3deng_dx8/3dengine/EngineException.h"
#include "3deng_dx8/3dengine/GraphicsContext.h"
#include "3deng_dx8/FatalError.h"
#include "3deng_dx8/SceneLoader/SceneLoader.h"
#include "3deng_dx8/math/Matrix.h"
#include "3deng_dx8/objects/Camera.h"
#include "3deng_dx8/objects/Scene.h"
#include "tests/support/ScratchFolder.h"
#include "tests/tools/view3ds/BoxOverFloor.h"
#include "tools/view3ds/OffscreenContext.h"
#include "tools/view3ds/PngFile.h"
#include "tools/view3ds/SceneView.h"

namespace {

// Draws the box-over-floor scene into an offscreen target and judges the shadows by reading pixels
// and device states back. The fixture owns the device, the loaded scene and its temporary file; a
// test calls Load first, then Render, with SwitchShadowsOn between two renders when it needs a
// before and an after. Pixels are tied to places on the floor by running the view projection
// backwards, so the expected shadow comes from geometry and not from a stored picture. The size is
// 4:3 to match the projection that BoxOverFloor.h assumes.
constexpr std::uint32_t kWidth = 256, kHeight = 192;
constexpr D3DCOLOR kBackground = 0xFF000000;

struct Rgb8 {
    int r, g, b;
};

// Pixels are 0xAARRGGBB; the alpha byte is dropped, so comparisons made through Rgb8 ignore it.
Rgb8 Unpack(std::uint32_t p) { return {int(p >> 16 & 0xFF), int(p >> 8 & 0xFF), int(p & 0xFF)}; }

// Turns a colour of 0..1 floats into the bytes it should be drawn as, clamped and rounded to
// nearest: 0.9 x 0.85 = 0.765 gives 195.
Rgb8 Expected(float r, float g, float b) {
    auto channel = [](float v) { return int(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return {channel(r), channel(g), channel(b)};
}

bool Near(Rgb8 a, Rgb8 b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

std::string Text(Rgb8 c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

// Sets up a device for each test and takes it down again. When no device can be made the test is
// skipped, but TearDown still runs, so it has to cope with an empty scene, target and file name.
class ShadowPixels : public ::testing::Test {
protected:
    void SetUp() override {
        // Installed before the device is created, so that a fatal error during creation is already
        // handled by it.
        previous_ = SetFatalErrorHandler(ThrowingFatalErrorHandler);
        try {
            target_ = std::make_unique<OffscreenContext>(kWidth, kHeight);
        } catch (const EngineInitException& e) {
            GTEST_SKIP() << "no offscreen OpenGL device: " << e.Reason();
        }
        SetLoaderContext(target_->Get());
        SetDataFolder("");
    }

    void TearDown() override {
        // The scene was loaded through the target's context, so it goes first, then the loader
        // lets go of the context, and only then is the target destroyed.
        scene_.reset();
        SetLoaderContext(nullptr);
        target_.reset();
        if (!file_.empty()) std::filesystem::remove(file_);
        SetFatalErrorHandler(previous_);
    }

    void Load(const SceneDesc& desc) {
        // One folder serves the whole run, made at the first Load; naming the file after the
        // running test keeps the tests apart.
        static const ScratchFolder scratch("shadow");
        file_ =
            (scratch.Path() / (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".3ds"))
                .string();
        ASSERT_TRUE(WriteScene(desc).Save(file_));
        ASSERT_TRUE(LoadScene(file_, scene_));
    }

    // Draws one frame, saves it as name.png and returns its pixels row by row, so (x, y) is at y *
    // kWidth + x. A name used twice overwrites the earlier picture.
    std::vector<std::uint32_t> Render(const std::string& name) {
        RenderFrame(*target_, *scene_, kBackground);
        std::vector<std::uint32_t> pixels = target_->Pixels();
        EXPECT_EQ(pixels.size(), std::size_t(kWidth) * kHeight);
        const std::filesystem::path dir = std::filesystem::path(LUMARE_BUILD_DIR) / "renders" / "view3ds";
        std::filesystem::create_directories(dir);
        EXPECT_EQ(WritePng((dir / (name + ".png")).string(), pixels, kWidth, kHeight), "");
        return pixels;
    }

    // Where the view ray through the middle of pixel (x, y) meets the floor (engine y = 0).
    Vector3 FloorPoint(std::uint32_t x, std::uint32_t y) const {
        // The inverse takes a pixel back from clip space: the same x and y at depth 0 and depth 1
        // give the ends of its view ray on the near and far planes.
        const Matrix4x4 back = boxfloor::ViewProjection(*scene_->ActiveCamera()).Inverse();
        const float nx = (float(x) + 0.5f) / float(kWidth) * 2.0f - 1.0f;
        // Picture rows count downwards while clip-space y points up, hence the flip; the half puts
        // the ray through the pixel's middle.
        const float ny = 1.0f - (float(y) + 0.5f) / float(kHeight) * 2.0f;
        Vector4 a(nx, ny, 0.0f, 1.0f), b(nx, ny, 1.0f, 1.0f);
        a.Transform(back);
        b.Transform(back);
        // The inverse projection leaves w different from 1, so both ends must be divided by it
        // before they are points in space.
        const Vector3 pa = a.XYZ() * (1.0f / a.w), pb = b.XYZ() * (1.0f / b.w);
        // The share of the way at which the height reaches 0: from 24 down to -76 it is 24 / 100 =
        // 0.24. The ray must not run level with the floor, or the divisor is 0.
        const float t = pa.y / (pa.y - pb.y);
        return pa + (pb - pa) * t;
    }

    FatalErrorHandler previous_ = nullptr;
    std::unique_ptr<OffscreenContext> target_;
    std::unique_ptr<Scene> scene_;
    std::string file_;
};

using namespace boxfloor;

TEST_F(ShadowPixels, FloorUnderTheBoxKeepsOnlyTheAmbientLight) {
    Load(Fixture());
    const std::vector<std::uint32_t> off = Render("box_over_floor_shadows_off");
    SwitchShadowsOn(*scene_);
    const std::vector<std::uint32_t> on = Render("box_over_floor_shadows_on");

    // Floor colour: material x (ambient + light x N.L); N.L is 1 within 0.0005 under a light
    // this high. In the shadow the light's term is gone.
    const Rgb8 lit = Expected(kFloor.r * (kAmbient.r + kLight.r), kFloor.g * (kAmbient.g + kLight.g),
                              kFloor.b * (kAmbient.b + kLight.b));
    // With the fixture's colours the lit floor is (195, 152, 108) and the shadow (57, 45, 32), far
    // enough apart that a tolerance of 2 cannot confuse them.
    const Rgb8 shadow = Expected(kFloor.r * kAmbient.r, kFloor.g * kAmbient.g, kFloor.b * kAmbient.b);
    // The box's top outline seen from the light, on the floor.
    const float reach = kBoxHalf * kLightHeight / (kLightHeight - kBoxTop);
    // By similar triangles reach is 2 x 400 / 394, about 2.03, so floor points nearer than 1.73
    // must be in shadow and those beyond 2.33 must be lit.
    const float margin = 0.3f;  // about three pixels at this distance: the edges are left alone

    int floorPixels = 0, shaded = 0, darkenedOutside = 0, unshadedInside = 0;
    Rgb8 measuredLit{}, measuredShadow{};
    for (std::uint32_t y = 0; y < kHeight; ++y) {
        for (std::uint32_t x = 0; x < kWidth; ++x) {
            const Rgb8 before = Unpack(off[y * kWidth + x]), after = Unpack(on[y * kWidth + x]);
            // Chosen from the picture without shadows, so a floor pixel that turns dark in the
            // other one is still counted.
            if (!Near(before, lit, 2)) continue;  // not the lit floor: the box or the background
            ++floorPixels;
            const Vector3 p = FloorPoint(x, y);
            // The shadow is a square along the axes, so the larger of the two distances tells
            // inside from outside; engine y is height, which leaves x and z for the floor.
            const float out = std::max(std::abs(p.x), std::abs(p.z));
            if (out < reach - margin) {
                if (!Near(after, shadow, 2)) ++unshadedInside;
                ++shaded;
                measuredLit = before, measuredShadow = after;
            } else if (out > reach + margin) {
                // Tolerance 0: outside the shadow the extra passes may not shift a pixel's colour
                // by even one step.
                if (!Near(after, before, 0)) ++darkenedOutside;
            }
        }
    }
    // These two minimums keep the zero counts below from passing merely because no pixel was
    // examined.
    ASSERT_GT(floorPixels, 10000) << "the floor should fill most of the picture";
    EXPECT_GT(shaded, 300) << "the shadow should be in view in front of the box";
    EXPECT_EQ(unshadedInside, 0) << "floor pixels under the box not at the shadow colour " << Text(shadow);
    EXPECT_EQ(darkenedOutside, 0) << "lit floor pixels away from the shadow changed";
    std::printf("floor lit %s expected %s; in shadow %s expected %s; %d shadow pixels of %d floor pixels\n",
                Text(measuredLit).c_str(), Text(lit).c_str(), Text(measuredShadow).c_str(), Text(shadow).c_str(),
                shaded, floorPixels);
}

TEST_F(ShadowPixels, PassesLeaveTheStatesTheFrameStartedWith) {
    Load(Fixture());
    // Shadows have to be on for the frame to run the passes whose leftover states are read below.
    SwitchShadowsOn(*scene_);
    Render("box_over_floor_states");

    IDirect3DDevice8* device = target_->Get()->GetDevice();
    struct Case {
        const char* label;
        D3DRENDERSTATETYPE state;
        DWORD value;
    };
    const Case cases[] = {
        {"stencil test off", D3DRS_STENCILENABLE, FALSE},
        {"stencil function always", D3DRS_STENCILFUNC, D3DCMP_ALWAYS},
        {"stencil reference 0", D3DRS_STENCILREF, 0},
        {"stencil pass keeps", D3DRS_STENCILPASS, D3DSTENCILOP_KEEP},
        {"stencil fail keeps", D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP},
        {"stencil depth-fail keeps", D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP},
        {"counter-clockwise faces culled", D3DRS_CULLMODE, D3DCULL_CCW},
        {"depth writes on", D3DRS_ZWRITEENABLE, TRUE},
        {"every colour channel written", D3DRS_COLORWRITEENABLE, 0xF},
        {"lighting on", D3DRS_LIGHTING, TRUE},
        {"blending off", D3DRS_ALPHABLENDENABLE, FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A start value that matches none of the expected ones, so a call that reports success
        // without writing it still fails.
        DWORD value = 0xDEADBEEF;
        ASSERT_EQ(device->GetRenderState(c.state, &value), D3D_OK);
        EXPECT_EQ(value, c.value);
    }
    // Index 0 is the fixture's only light, the one that casts the shadow; starting from FALSE
    // means the device itself must report it as on.
    BOOL enabled = FALSE;
    ASSERT_EQ(device->GetLightEnable(0, &enabled), D3D_OK);
    EXPECT_TRUE(enabled) << "the shadow-casting light is switched back on";
}

TEST_F(ShadowPixels, ALightTheFileDoesNotMarkCastsNoShadow) {
    SceneDesc desc = Fixture();
    // The only change from the fixture, so the mark on the light alone decides whether a shadow
    // appears.
    desc.lights[0].shadowed = false;
    Load(desc);
    const std::vector<std::uint32_t> off = Render("box_over_floor_unmarked_off");
    SwitchShadowsOn(*scene_);
    const std::vector<std::uint32_t> on = Render("box_over_floor_unmarked_on");
    // Whole pixels are compared, alpha included and without tolerance.
    EXPECT_TRUE(on == off);
}

}  // namespace

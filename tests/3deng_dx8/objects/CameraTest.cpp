/*
 * Checks the camera's starting state, when its view matrix is rebuilt, and how a clock time turns
 * into a path parameter. SetPaths stores the paths and a time window, then Animate maps a time in
 * that window to 0..1 and writes position and target. Neither a setter nor Animate touches the
 * view matrix, so UpdateView has to follow before the view matches the camera.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "3deng_dx8/objects/Camera.h"
#include "3deng_dx8/objects/CatmullRomPath.h"

namespace {

TEST(Camera, StartsLookingDownZWithItsView) {
    Camera camera;
    EXPECT_EQ(camera.position, Vector3(0, 0, 0));
    EXPECT_EQ(camera.target, Vector3(0, 0, 5));
    EXPECT_EQ(camera.up, Vector3(0, 1, 0));
    EXPECT_EQ(camera.fov, 0.7853982f);
    float nearPlane = 0, farPlane = 0;
    camera.GetNearFar(nearPlane, farPlane);
    EXPECT_EQ(nearPlane, 1.0f);
    EXPECT_EQ(farPlane, 10000.0f);
    EXPECT_EQ(camera.ViewMatrix(), Matrix4x4());
}

TEST(Camera, ViewFollowsOnlyOnUpdate) {
    Camera camera;
    camera.SetPositionTargetUp({0, 0, -5}, {0, 0, 0}, {0, 1, 0});
    EXPECT_EQ(camera.ViewMatrix(), Matrix4x4());
    camera.UpdateView();
    Matrix4x4 expected;
    // With the eye at z = -5 and no turn, the world origin lies 5 units ahead, hence a translation
    // of +5.
    expected.SetTranslation(0, 0, 5);
    EXPECT_EQ(camera.ViewMatrix(), expected);
}

class CameraAnimation : public ::testing::Test {
protected:
    void SetUp() override {
        // The two paths leave the origin along different axes, so swapped paths would show up in
        // the results.
        eyePath.AddKey({0, 0, 0});
        eyePath.AddKey({100, 0, 0});
        targetPath.AddKey({0, 0, 0});
        targetPath.AddKey({0, 100, 0});
    }

    // Expected points come from the path itself, so the cases test the time mapping and not the
    // spline.
    Vector3 EyeAt(float t) {
        Vector3 p;
        eyePath.Evaluate(p, t);
        return p;
    }

    CatmullRomPath eyePath;
    CatmullRomPath targetPath;
    Camera camera;
};

TEST_F(CameraAnimation, MapsTheTimeWindowOntoThePaths) {
    // Lies off both axes that hold the keys, so a write by Animate can be told from no write.
    const Vector3 untouched(7, 7, 7);
    struct Case {
        const char* label;
        std::uint32_t start, end, time;
        bool loop;
        bool moves;
        float t;
    };
    // The end is exclusive. With loop, 3500 gives 2500 mod 2000 = 500, and 500 / 2000 = 0.25.
    // Across the wrap the start lies 256 ms before zero and the end is 744, so time 244 is 500 of
    // 1000 ms in. Without loop that time counts as outside. An empty window has no length to
    // divide by and must leave the camera alone.
    const Case cases[] = {
        {"middle of the window", 1000, 3000, 2000, false, true, 0.5f},
        {"window start", 1000, 3000, 1000, false, true, 0.0f},
        {"window end changes nothing", 1000, 3000, 3000, false, false, 0},
        {"before the window changes nothing", 1000, 3000, 999, false, false, 0},
        {"a quarter into the second round", 1000, 3000, 3500, true, true, 0.25f},
        {"looping inside the window", 1000, 3000, 1500, true, true, 0.25f},
        // Differences are unsigned: a window across the clock's wrap still measures 1000 ms.
        {"window across the wrap, without loop", 0xFFFFFF00u, 0x2E8u, 244, false, false, 0},
        {"window across the wrap, with loop", 0xFFFFFF00u, 0x2E8u, 244, true, true, 0.5f},
        {"empty window with loop", 2000, 2000, 2500, true, false, 0},
        {"empty window without loop", 2000, 2000, 2000, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // One camera serves all cases, so both vectors are reset before each.
        camera.position = untouched;
        camera.target = untouched;
        camera.SetPaths(&eyePath, &targetPath, c.start, c.end);
        camera.Animate(c.time, c.loop);
        if (c.moves) {
            EXPECT_EQ(camera.position, EyeAt(c.t));
            Vector3 target;
            targetPath.Evaluate(target, c.t);
            EXPECT_EQ(camera.target, target);
        } else {
            EXPECT_EQ(camera.position, untouched);
            EXPECT_EQ(camera.target, untouched);
        }
    }
}

TEST_F(CameraAnimation, OnePathMovesOnlyItsVector) {
    // A null path leaves its vector as it was, here the default target.
    camera.SetPaths(&eyePath, nullptr, 0, 1000);
    camera.Animate(500, false);
    EXPECT_EQ(camera.position, EyeAt(0.5f));
    EXPECT_EQ(camera.target, Vector3(0, 0, 5));
    // The view is rebuilt by the scene, not here.
    EXPECT_EQ(camera.ViewMatrix(), Matrix4x4());
}

}  // namespace

/*
 * Checks how a light's separate transforms combine into its reported position, and what four kinds
 * of light answer through the shared Light interface. A setter that does not fit a kind leaves it
 * unchanged, so callers can treat a mixed list alike. GetDirection needs more care, since its
 * meaning depends on the kind.
 */
#include <gtest/gtest.h>

#include <memory>

#include "3deng_dx8/objects/DirectionalLight.h"
#include "3deng_dx8/objects/PointLight.h"
#include "3deng_dx8/objects/SpotLight.h"
#include "3deng_dx8/objects/TargetSpotLight.h"

namespace {

void ExpectNear(const Vector3& got, const Vector3& expected) {
    EXPECT_NEAR(got.x, expected.x, 1e-5f);
    EXPECT_NEAR(got.y, expected.y, 1e-5f);
    EXPECT_NEAR(got.z, expected.z, 1e-5f);
}

TEST(Light, PositionRotatesBeforeItMoves) {
    PointLight light(Vector3(1, 0, 0), 1000, 1, 0, 0);
    light.Translate(10, 0, 0);
    // Called after the move but applied before it: (1, 0, 0) turns to (0, 1, 0), then moves to
    // (10, 1, 0). Turning last would give (0, 11, 0).
    light.RotateXYZ(0, 0, 1.5707964f);
    ExpectNear(light.GetPosition(), {10, 1, 0});
    // The general transform comes first of all.
    Matrix4x4 scale;
    scale.Scale(2, 2, 2);
    // The point doubles to (2, 0, 0), turns to (0, 2, 0) and moves to (10, 2, 0); scaling last
    // would give x = 20.
    light.MultiplyTransform(scale);
    ExpectNear(light.GetPosition(), {10, 2, 0});
    // Clears the rotation alone, so the scale and the move remain: 2 + 10 = 12.
    light.ResetRotation();
    ExpectNear(light.GetPosition(), {12, 0, 0});
    // Clears the factors but not the position given at construction.
    light.ResetTransform();
    EXPECT_EQ(light.GetPosition(), Vector3(1, 0, 0));
}

TEST(Light, EachKindAnswersForItself) {
    DirectionalLight directional(Vector3(0, 0, 1));
    PointLight point;
    SpotLight spot;
    TargetSpotLight target(Vector3(0, 10, 0), Vector3(0, 0, 0), 0.5f, 0.6f, 1000, 1, 0, 0);
    // The arrays below are parallel to this one, and the index tests in the loop rely on this
    // order.
    Light* lights[] = {&directional, &point, &spot, &target};
    const D3DLIGHTTYPE types[] = {D3DLIGHT_DIRECTIONAL, D3DLIGHT_POINT, D3DLIGHT_SPOT, D3DLIGHT_SPOT};
    const float ranges[] = {0, 300, 300, 1000};
    const float thetas[] = {0, 0, 0.6981317f, 0.5f};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        Light& light = *lights[i];
        EXPECT_EQ(light.GetType(), types[i]);
        EXPECT_EQ(light.GetRange(), ranges[i]);
        EXPECT_EQ(light.GetTheta(), thetas[i]);
        EXPECT_EQ(light.GetColor(), Color(1.0f, 1.0f, 1.0f, 1.0f));
        EXPECT_EQ(light.GetMultiplier(), 1.0f);
        EXPECT_FALSE(light.CastsShadows());
        EXPECT_EQ(light.GetAttenuation(7), 0.0f);
        // Setters that do not fit a kind are ignored.
        light.SetRange(5);
        EXPECT_EQ(light.GetRange(), i == 0 ? 0.0f : 5.0f);
        light.SetFalloff(3);
        // Only the two spot kinds, at indices 2 and 3, keep a falloff.
        EXPECT_EQ(light.GetFalloff(), i < 2 ? 0.0f : 3.0f);
    }

    // What GetDirection reports differs by kind.
    directional.RotateDirectionXYZ(0, 1.5707964f, 0);
    ExpectNear(directional.GetDirection(), {1, 0, 0});
    // The position reports the constructor's vector and does not follow the turned direction.
    EXPECT_EQ(directional.GetPosition(), Vector3(0, 0, 1));
    EXPECT_EQ(point.GetDirection(), Vector3(0, 100, 0));
    EXPECT_EQ(spot.GetDirection(), Vector3(0, -1, 0));
    // A target spot reports its target point here, not a unit vector.
    EXPECT_EQ(target.GetDirection(), Vector3(0, 0, 0));
    EXPECT_EQ(target.GetFalloff(), 3.0f);
}

TEST(Light, TargetHasItsOwnTransforms) {
    TargetSpotLight light(Vector3(0, 10, 0), Vector3(0, 0, 0), 0.5f, 0.6f, 1000, 1, 0, 0);
    light.TranslateTarget(5, 0, 0);
    Vector3 t = light.target;
    // The target field stays untransformed, so a reader has to apply TargetMatrix to get the moved
    // point.
    t.TransformPoint(light.TargetMatrix());
    EXPECT_EQ(t, Vector3(5, 0, 0));
    EXPECT_EQ(light.GetPosition(), Vector3(0, 10, 0));
    light.ResetTargetTransform();
    EXPECT_EQ(light.TargetMatrix(), Matrix4x4());
}

}  // namespace

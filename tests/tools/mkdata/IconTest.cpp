// The package's icon is the day's heart: a red, opaque shape filling most of a transparent
// square, edges smoothed; and a scene without the heart is a message, not an empty picture.
#include <gtest/gtest.h>

#include "tools/mkdata/Icon.h"
#include "tools/mkdata/Scenes.h"

namespace {

TEST(Icon, IsTheRedHeartOnATransparentGround) {
    const Image icon = HeartIcon(DayScene(), 64);
    ASSERT_EQ(icon.width, 64);
    ASSERT_EQ(icon.height, 64);
    for (const auto& [x, y] : {std::pair{0, 0}, {63, 0}, {0, 63}, {63, 63}}) EXPECT_EQ(icon.At(x, y).a, 0.0f);

    int opaque = 0, partial = 0;
    for (const Rgba& p : icon.pixels) {
        if (p.a == 1.0f)
            ++opaque;
        else if (p.a > 0.0f)
            ++partial;
    }
    const float filled = static_cast<float>(opaque) / (64.0f * 64.0f);
    EXPECT_GT(filled, 0.4f);
    EXPECT_LT(filled, 0.85f);
    EXPECT_GT(partial, 64) << "the outline is not smoothed";

    // Lobes up, point down: the top row of the heart is wider than the row near its point.
    auto width = [&](int y) {
        int n = 0;
        for (int x = 0; x < 64; ++x) n += icon.At(x, y).a > 0.5f;
        return n;
    };
    int top = 0, bottom = 63;
    while (top < 63 && width(top) == 0) ++top;
    while (bottom > 0 && width(bottom) == 0) --bottom;
    EXPECT_GT(width(top + (bottom - top) / 4), 2 * width(bottom - (bottom - top) / 8));

    const Rgba middle = icon.At(32, 32);
    EXPECT_GT(middle.r, 2.0f * middle.g);
    EXPECT_GT(middle.r, 2.0f * middle.b);
}

TEST(IconDeathTest, ASceneWithoutTheHeartIsAMessage) {
    EXPECT_EXIT(HeartIcon(SceneDesc{}, 16), testing::ExitedWithCode(1), "cannot draw the icon: .*no mesh named Heart");
}

}  // namespace

/*
 * Pins how colours move between float channels, integer channels and packed ARGB words, and where
 * values are clamped, scaled or truncated on the way. The constructors clamp, but the fields are
 * public, so ToARGB can meet channels outside 0 to 1. The last test covers the Clamp template,
 * which the Lerp test also uses for its expected red.
 */
#include "3deng_dx8/math/Color.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "3deng_dx8/math/Clamp.h"

namespace {

constexpr float k = 0.003921569f;

void ExpectColor(const Color& c, float r, float g, float b, float a) {
    EXPECT_FLOAT_EQ(c.r, r);
    EXPECT_FLOAT_EQ(c.g, g);
    EXPECT_FLOAT_EQ(c.b, b);
    EXPECT_FLOAT_EQ(c.a, a);
}

// The integer overload clamps to 0..255 before scaling, so 300 ends as 255 * k. The grey
// constructor sets alpha to 1 even when the grey itself clamps to 0.
TEST(Color, ConstructorsClampEachChannel) {
    struct Case {
        const char* label;
        Color color;
        float r, g, b, a;
    };
    const Case cases[] = {
        {"floats above and below range", Color(1.5f, -0.2f, 0.5f, 2.0f), 1.0f, 0.0f, 0.5f, 1.0f},
        {"grey above range", Color(3.0f), 1.0f, 1.0f, 1.0f, 1.0f},
        {"grey below range", Color(-1.0f), 0.0f, 0.0f, 0.0f, 1.0f},
        {"grey in range keeps alpha 1", Color(0.25f), 0.25f, 0.25f, 0.25f, 1.0f},
        {"integers clamped then scaled", Color(300, -5, 128, 255), 255 * k, 0.0f, 128 * k, 255 * k},
        {"sky blue", Color(150, 177, 255, 255), 150 * k, 177 * k, 255 * k, 255 * k},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ExpectColor(c.color, c.r, c.g, c.b, c.a);
    }
}

TEST(Color, BytesBecomeChannelsByMultiplyingWithTheConstant) {
    const Color c = Color::FromARGB(0x80FF0000u);
    EXPECT_EQ(c.r, 255.0f * k);
    EXPECT_EQ(c.g, 0.0f);
    EXPECT_EQ(c.b, 0.0f);
    EXPECT_EQ(c.a, 128.0f * k);
    EXPECT_EQ(Color(7, 0, 0, 0).r, 7.0f * k);
    // The packed word holds alpha first while the integer constructor takes it last, hence 1
    // moving from the front to the end.
    EXPECT_EQ(Color::FromARGB(0x01020304u), Color(2, 3, 4, 1));
}

TEST(Color, ToArgbTruncates) {
    struct Case {
        const char* label;
        float r, g, b, a;
        std::uint32_t argb;
    };
    // A channel is multiplied by about 255 and cut, not rounded: 0.5 gives 127.5 and so 0x7F. For
    // 2.0 the product is 510, or 0x1FE, whose low byte is 0xFE.
    const Case cases[] = {
        {"half truncates to 127", 1.0f, 0.5f, 0.0f, 1.0f, 0xFFFF7F00u},
        {"all zero", 0.0f, 0.0f, 0.0f, 0.0f, 0u},
        {"0.999 gives 254", 0.999f, 0.0f, 0.0f, 1.0f, 0xFFFE0000u},
        // Fields written directly skip the clamp: only the low byte of the truncation is kept.
        {"above range wraps", 2.0f, 0.0f, 0.0f, 0.0f, 0x00FE0000u},
        {"negative keeps low byte", 0.0f, 0.0f, -0.5f, 0.0f, 0x00000081u},
        {"out of integer range gives 0", 1e30f, 0.0f, 0.0f, 1.0f, 0xFF000000u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Color color;
        color.r = c.r;
        color.g = c.g;
        color.b = c.b;
        color.a = c.a;
        EXPECT_EQ(color.ToARGB(), c.argb);
    }
}

TEST(Color, EveryByteSurvivesFromArgbThenToArgb) {
    // Truncation would lose a byte whose channel lands a hair below it; the constant is
    // slightly above 1/255, so none does.
    for (std::uint32_t v = 0; v < 256; ++v) {
        SCOPED_TRACE(v);
        // Green runs opposite to the other three, so swapped channels show as well: v = 1 packs to
        // 0x0101FE01.
        const std::uint32_t argb = (v << 24) | (v << 16) | ((255 - v) << 8) | v;
        EXPECT_EQ(Color::FromARGB(argb).ToARGB(), argb);
    }
}

TEST(Color, ScaledClampsAndKeepsAlpha) {
    ExpectColor(Color(1.0f, 1.0f, 1.0f, 0.25f).Scaled(0.5f), 0.5f, 0.5f, 0.5f, 0.25f);
    ExpectColor(Color(0.5f, 0.1f, 0.0f, 1.0f).Scaled(3.0f), 1.0f, 0.3f, 0.0f, 1.0f);
}

TEST(Color, LerpIsAlwaysOpaque) {
    const Color from(0.0f, 0.2f, 1.0f, 0.2f);
    const Color to(1.0f, 0.4f, 0.0f, 0.4f);
    // The factor is not limited: at t = 2 green runs past its end value 0.4 to 0.6, while red
    // reaches 2 and is clamped to 1.
    for (float t : {0.0f, 0.25f, 1.0f, 2.0f}) {
        SCOPED_TRACE(t);
        const Color c = Color::Lerp(from, to, t);
        EXPECT_EQ(c.a, 1.0f);
        EXPECT_EQ(c.r, Clamp(0.0f + t * (1.0f - 0.0f), 0.0f, 1.0f));
        EXPECT_EQ(c.g, 0.2f + t * (0.4f - 0.2f));
    }
}

// Since an argument itself comes back, a reference kept from a call with temporaries would dangle
// after that statement.
TEST(Clamp, ReturnsAReferenceToTheChosenArgument) {
    const float lo = 0.0f, hi = 1.0f, above = 2.0f, below = -1.0f, inside = 0.5f;
    EXPECT_EQ(&Clamp(above, lo, hi), &hi);
    EXPECT_EQ(&Clamp(below, lo, hi), &lo);
    EXPECT_EQ(&Clamp(inside, lo, hi), &inside);
    const std::int32_t ilo = 0, ihi = 255, iv = 256;
    EXPECT_EQ(&Clamp(iv, ilo, ihi), &ihi);
}

}  // namespace

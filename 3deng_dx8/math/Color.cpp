#include "3deng_dx8/math/Color.h"

#include <cmath>

#include "3deng_dx8/math/Clamp.h"

namespace {

// Truncation toward zero, keeping the low byte. A value outside the 32-bit range (or NaN)
// gives 0, which is what the x86 conversion's "integer indefinite" result leaves in the low
// byte; converting it in C++ would be undefined.
std::uint32_t ChannelByte(float channel) {
    const float scaled = channel * 255.0f;
    if (!(scaled > -2147483648.0f && scaled < 2147483648.0f)) {
        return 0;
    }
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(scaled)) & 0xFFu;
}

}  // namespace

Color::Color(float v) {
    const float c = Clamp(v, 0.0f, 1.0f);
    r = c;
    g = c;
    b = c;
    a = 1.0f;
}

Color::Color(float r_, float g_, float b_, float a_)
    : r(Clamp(r_, 0.0f, 1.0f)), g(Clamp(g_, 0.0f, 1.0f)), b(Clamp(b_, 0.0f, 1.0f)), a(Clamp(a_, 0.0f, 1.0f)) {}

Color::Color(std::int32_t r_, std::int32_t g_, std::int32_t b_, std::int32_t a_) {
    const std::int32_t lo = 0;
    const std::int32_t hi = 255;
    r = static_cast<float>(Clamp(r_, lo, hi)) * kByteToChannel;
    g = static_cast<float>(Clamp(g_, lo, hi)) * kByteToChannel;
    b = static_cast<float>(Clamp(b_, lo, hi)) * kByteToChannel;
    a = static_cast<float>(Clamp(a_, lo, hi)) * kByteToChannel;
}

Color Color::FromARGB(std::uint32_t argb) {
    Color c;
    c.a = static_cast<float>(argb >> 24) * kByteToChannel;
    c.r = static_cast<float>((argb >> 16) & 255u) * kByteToChannel;
    c.g = static_cast<float>((argb >> 8) & 255u) * kByteToChannel;
    c.b = static_cast<float>(argb & 255u) * kByteToChannel;
    return c;
}

std::uint32_t Color::ToARGB() const {
    return (ChannelByte(a) << 24) | (ChannelByte(r) << 16) | (ChannelByte(g) << 8) | ChannelByte(b);
}

Color Color::Scaled(float s) const { return Color(r * s, g * s, b * s, a); }

Color Color::Lerp(const Color& from, const Color& to, float t) {
    return Color(from.r + t * (to.r - from.r), from.g + t * (to.g - from.g), from.b + t * (to.b - from.b), 1.0f);
}

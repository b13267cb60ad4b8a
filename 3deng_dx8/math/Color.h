#pragma once
// A colour as four floats, nominally 0 to 1 per channel, with the same layout as the device's
// four-float colour (r, g, b, a). The constructors clamp; the fields may still be written
// directly, so `ToARGB` copes with any value.
#include <cstdint>

// 1/255 in single precision. Bytes become channels by multiplying with it, never by dividing.
inline constexpr float kByteToChannel = 0.003921569f;
static_assert(kByteToChannel == 1.0f / 255.0f);

struct Color {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    Color() = default;
    // Grey: v clamped to [0, 1] in r, g and b; alpha 1.
    explicit Color(float v);
    // Each channel clamped to [0, 1] on its own.
    Color(float r_, float g_, float b_, float a_);
    // Bytes: each clamped to [0, 255], then scaled by kByteToChannel.
    Color(std::int32_t r_, std::int32_t g_, std::int32_t b_, std::int32_t a_);

    // From a packed A8R8G8B8 value.
    static Color FromARGB(std::uint32_t argb);

    // Packs to A8R8G8B8: each channel times 255 truncated toward zero, low eight bits kept.
    // No rounding and no clamping here (the constructors clamp).
    std::uint32_t ToARGB() const;

    // (r*s, g*s, b*s) through the clamping constructor; alpha unchanged.
    Color Scaled(float s) const;

    // Linear blend of r, g and b; the result is always opaque (alpha 1), whatever the inputs.
    static Color Lerp(const Color& from, const Color& to, float t);

    bool operator==(const Color&) const = default;
};

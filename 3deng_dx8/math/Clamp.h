#pragma once
// Clamping that hands back one of its arguments (by reference, like std::clamp), so a
// caller can tell which bound was taken. The upper bound is tested first.
#include <cstdint>

inline const float& Clamp(const float& value, const float& lo, const float& hi) {
    if (value > hi) {
        return hi;
    }
    if (value < lo) {
        return lo;
    }
    return value;
}

inline const std::int32_t& Clamp(const std::int32_t& value, const std::int32_t& lo, const std::int32_t& hi) {
    if (value > hi) {
        return hi;
    }
    if (value < lo) {
        return lo;
    }
    return value;
}

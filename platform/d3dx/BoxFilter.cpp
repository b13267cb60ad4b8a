#include "platform/d3dx/BoxFilter.h"

#include <cstring>

std::uint32_t FullMipLevelCount(std::uint32_t width, std::uint32_t height) {
    std::uint32_t levels = 1;
    while (width > 1 || height > 1) {
        width = NextMipSize(width);
        height = NextMipSize(height);
        ++levels;
    }
    return levels;
}

namespace {

inline std::uint32_t LoadPixel(const std::uint8_t* row, std::uint32_t x) {
    std::uint32_t value;
    std::memcpy(&value, row + std::size_t{x} * 4, 4);
    return value;
}

// Sums the four pixels channel by channel: the two even-position channels (blue, red) and
// the two odd ones (green, alpha) go into separate 32-bit words with 16 bits per channel, so
// one addition works on two channels without carries crossing between them.
inline std::uint32_t Average4(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    constexpr std::uint32_t kEven = 0x00FF00FF;
    const std::uint32_t even = (a & kEven) + (b & kEven) + (c & kEven) + (d & kEven) + 0x00020002;
    const std::uint32_t odd =
        ((a >> 8) & kEven) + ((b >> 8) & kEven) + ((c >> 8) & kEven) + ((d >> 8) & kEven) + 0x00020002;
    return ((even >> 2) & kEven) | (((odd >> 2) & kEven) << 8);
}

}  // namespace

void BoxFilterLevel(const std::uint8_t* src, std::uint32_t srcWidth, std::uint32_t srcHeight, std::size_t srcPitch,
                    std::uint8_t* dst, std::size_t dstPitch) {
    const std::uint32_t dstWidth = NextMipSize(srcWidth);
    const std::uint32_t dstHeight = NextMipSize(srcHeight);
    const std::uint32_t stepX = srcWidth > 1 ? 1 : 0;
    const std::size_t stepY = srcHeight > 1 ? srcPitch : 0;
    for (std::uint32_t y = 0; y < dstHeight; ++y) {
        const std::uint8_t* top = src + std::size_t{y} * (srcHeight > 1 ? 2 : 1) * srcPitch;
        const std::uint8_t* bottom = top + stepY;
        std::uint8_t* out = dst + std::size_t{y} * dstPitch;
        for (std::uint32_t x = 0; x < dstWidth; ++x) {
            const std::uint32_t left = srcWidth > 1 ? 2 * x : x;
            const std::uint32_t value = Average4(LoadPixel(top, left), LoadPixel(top, left + stepX),
                                                 LoadPixel(bottom, left), LoadPixel(bottom, left + stepX));
            std::memcpy(out + std::size_t{x} * 4, &value, 4);
        }
    }
}

#pragma once
// Small PNG and JPEG encoders for making test and benchmark images with the libraries.
#include <cstdint>
#include <vector>

#include <png.h>

struct PngPicture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int colorType = PNG_COLOR_TYPE_RGB;
    int bitDepth = 8;
    bool interlaced = false;
    // Rows as libpng takes them: packed samples, big-endian 16-bit ones, no padding.
    std::vector<std::uint8_t> rows;
    std::vector<png_color> palette;
    std::vector<std::uint8_t> paletteAlpha;  // tRNS for palette pictures
    bool hasTransparentColor = false;        // tRNS for grey and RGB pictures
    png_color_16 transparentColor{};
};

std::vector<std::uint8_t> EncodePng(const PngPicture& picture);

// Bytes per row of a PngPicture.
std::uint32_t PngRowBytes(const PngPicture& picture);

// Encodes 8-bit samples: components 1 (grey) or 3 (RGB), rows packed.
std::vector<std::uint8_t> EncodeJpeg(std::uint32_t width, std::uint32_t height, int components,
                                     const std::vector<std::uint8_t>& samples, int quality, bool progressive);

// What the library itself decodes, as A8R8G8B8 (grey replicated into R, G and B).
std::vector<std::uint32_t> ReferenceDecodeJpeg(const std::vector<std::uint8_t>& bytes, std::uint32_t& width,
                                               std::uint32_t& height);

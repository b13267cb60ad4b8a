#pragma once
// Decoding of PNG and JPEG images into 32-bit A8R8G8B8 pixels.
//
// Every kind of PNG (grey, grey with alpha, palette, RGB, RGBA, 1 to 16 bits, interlaced,
// with or without a transparency chunk) and every 8-bit grey or colour JPEG (baseline or
// progressive) comes out as one A8R8G8B8 value per pixel; pictures without alpha are opaque.
// 16-bit samples are scaled to 8 bits with rounding. Gamma and colour-profile chunks are
// ignored: the bytes of the file are the colours.
//
// Failures are results: false with a one-line reason in `error`. Nothing is allocated for an
// image whose declared size exceeds the limits below, so a hostile header cannot make the
// decoder reserve gigabytes.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// A decoded picture: rows from top to bottom, `width` pixels per row, no padding.
struct DecodedImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint32_t> pixels;  // A8R8G8B8: alpha in the top byte, blue in the low byte
};

// Largest side and largest pixel count accepted (the pixel limit is 256 MiB of A8R8G8B8).
inline constexpr std::uint32_t kMaxImageSide = 16384;
inline constexpr std::uint64_t kMaxImagePixels = std::uint64_t{1} << 26;

enum class ImageKind { Unknown, Png, Jpeg };

// Tells the kind from the file's signature bytes.
ImageKind DetectImageKind(std::span<const std::uint8_t> bytes);

// Checks a declared size against the limits; on refusal `error` says why.
bool ImageSizeAcceptable(std::uint64_t width, std::uint64_t height, std::string& error);

bool DecodePng(std::span<const std::uint8_t> bytes, DecodedImage& out, std::string& error);
bool DecodeJpeg(std::span<const std::uint8_t> bytes, DecodedImage& out, std::string& error);

// Decodes a PNG or JPEG, chosen by signature.
bool DecodeImage(std::span<const std::uint8_t> bytes, DecodedImage& out, std::string& error);

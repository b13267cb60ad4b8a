#pragma once
// Pictures as float channels in 0..1, written as PNG or baseline JPEG with fixed settings, so
// that the same picture always gives the same bytes. Also the small procedural helpers the
// textures share: a seeded generator and tileable value noise.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct Rgba {
    float r = 0, g = 0, b = 0, a = 1;
};
Rgba Mix(const Rgba& a, const Rgba& b, float t);

struct Image {
    Image(int width, int height, Rgba fill = {});
    int width, height;
    std::vector<Rgba> pixels;
    Rgba& At(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
    const Rgba& At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    // `over` painted onto this picture with its alpha times `opacity`.
    void Over(int x, int y, const Rgba& over, float opacity = 1.0f);
};

// One channel of coverage, 0..1 (what the typesetter draws into).
struct Mask {
    Mask(int width, int height) : width(width), height(height), values(static_cast<std::size_t>(width) * height) {}
    int width, height;
    std::vector<float> values;
    float& At(int x, int y) { return values[static_cast<std::size_t>(y) * width + x]; }
    float At(int x, int y) const { return values[static_cast<std::size_t>(y) * width + x]; }
    float Clamped(int x, int y) const;
};
// A separable box blur run three times (close to a Gaussian of the given radius).
Mask Blurred(const Mask& mask, int radius);

enum class PngKind { Grey, Rgb, Rgba };
// Both end the program with a message naming the file when it cannot be written.
void WritePng(const Image& image, const std::string& path, PngKind kind);
void WritePng(const Mask& grey, const std::string& path);
// The mask as colour: each pixel is `tint` times its value (grey like WritePng without one).
void WriteTintedPng(const Mask& grey, const std::string& path, const std::optional<Rgba>& tint);
void WriteJpeg(const Image& image, const std::string& path, int quality = 92);

// The generator every picture draws from, seeded per picture.
class Random {
public:
    explicit Random(std::uint32_t seed) : state_(seed) {}
    std::uint32_t Next();
    float Uniform();  // [0, 1)
private:
    std::uint32_t state_;
};

// Value noise on a lattice of `period` cells in each direction, so it tiles: x and y in cells.
float TileNoise(float x, float y, int period, std::uint32_t seed);
// Octaves of TileNoise, each twice the frequency and half the amplitude; result near 0..1.
float TileFractal(float x, float y, int period, int octaves, std::uint32_t seed);
float Smoothstep(float edge0, float edge1, float x);
float Clamp01(float x);

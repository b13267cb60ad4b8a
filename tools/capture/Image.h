#pragma once
// Pictures as the capture handles them: 8-bit RGB, row 0 at the top, and their PNG files.
#include <cstdint>
#include <string>
#include <vector>

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // width * height * 3

    RgbImage() = default;
    RgbImage(int w, int h, std::uint8_t fill = 0)
        : width(w), height(h), pixels(static_cast<std::size_t>(w) * h * 3, fill) {}
    std::uint8_t* At(int x, int y) { return &pixels[(static_cast<std::size_t>(y) * width + x) * 3]; }
    const std::uint8_t* At(int x, int y) const { return &pixels[(static_cast<std::size_t>(y) * width + x) * 3]; }
};

// From the device's 32-bit pixels (bytes B, G, R, X in memory).
RgbImage FromBgrx(const std::uint8_t* bgrx, int width, int height);

// Box-filters the device's 32-bit pixels of a picture drawn `factor` times wider and higher
// down to `width` x `height`: each channel of a pixel is the rounded mean of its factor x factor
// block. `out` gets width x height x 4 bytes, in the same layout.
void ReduceBgrx(const std::uint8_t* bgrx, int width, int height, int factor, std::vector<std::uint8_t>& out);

// Written under a temporary name and renamed when complete (OutputFile.h). False with `error`
// naming the file and the reason.
bool WritePng(const std::string& path, const RgbImage& image, std::string& error);
// Reads any 8-bit PNG as RGB (alpha and palettes are resolved, grey is expanded).
bool ReadPng(const std::string& path, RgbImage& image, std::string& error);

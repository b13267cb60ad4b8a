#pragma once
// Writing a picture as an 8-bit RGB PNG.
#include <cstdint>
#include <string>
#include <vector>

// `pixels` are 0x00RRGGBB, rows top first, width x height of them. Returns an empty string on
// success, otherwise what went wrong; the picture is written whole or not at all.
std::string WritePng(const std::string& path, const std::vector<std::uint32_t>& pixels, std::uint32_t width,
                     std::uint32_t height);

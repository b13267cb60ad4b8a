#pragma once
// Reading image files by the names that data files give them.
//
// Scene and data files were written on a system whose file names ignore case, and they
// name files as they please (TEST.PNG for textures/test.png). When the exact path does not
// exist, each path component is matched against its directory without regard to ASCII case.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/d3dx/ImageDecode.h"

// The path as it exists on disk: `path` itself when it names an existing entry, otherwise the
// path whose components each match the given ones ignoring ASCII case (the first match in
// byte order when several do). Nothing when no such entry exists.
std::optional<std::string> FindFileIgnoringCase(const std::string& path);

// Largest image file read (a larger one is refused before reading). The decoder takes at most
// 2^26 pixels, 256 MiB as 32-bit pixels: no picture it accepts needs a larger file, even
// stored without compression.
inline constexpr std::uint64_t kMaxImageFileBytes = std::uint64_t{256} << 20;

// Reads the whole file found by FindFileIgnoringCase. On failure `error` names the file and
// the problem ("data/a.png: no such file").
bool ReadImageFileBytes(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error);

// Reads and decodes a PNG or JPEG file. On failure `error` names the file and the problem,
// for instance "data/a.png: PNG data ends early (truncated file)".
bool LoadImageFile(const std::string& path, DecodedImage& out, std::string& error);

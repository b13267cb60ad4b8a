/*
 * Turns a requested image name into pixels: it finds the entry on disk, reads its bytes within a
 * size limit, then decodes them. The first step to fail ends the call with a reason. Messages
 * carry the path as the caller wrote it, not the spelling found on disk.
 */
#include "platform/d3dx/ImageFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "platform/files/InputFile.h"

namespace {

// Only A to Z are folded; other bytes, such as those of accented UTF-8 letters, must be equal.
bool EqualIgnoringAsciiCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) {
            return false;
        }
    }
    return true;
}

// With the error_code overload a failed lookup does not throw but counts as not existing.
bool Exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::path(path), ec);
}

}  // namespace

std::optional<std::string> FindFileIgnoringCase(const std::string& path) {
    if (path.empty()) {
        return std::nullopt;
    }
    if (Exists(path)) {
        return path;
    }
    // Walk the components, keeping the part found so far exactly as it is on disk.
    std::string found = path[0] == '/' ? "/" : "";
    // For textures/TEST.PNG the walk takes textures, then TEST.PNG, and may end with
    // textures/test.png. Empty components, from a doubled or trailing slash, are skipped.
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) {
            end = path.size();
        }
        const std::string component = path.substr(start, end - start);
        start = end + 1;
        if (component.empty()) {
            continue;
        }
        const std::string directory = found.empty() ? "." : found;
        const std::string separator = found.empty() || found.back() == '/' ? "" : "/";
        // An exact entry wins over one that differs in case. Dot components are kept as written,
        // since a directory listing omits them.
        if (component == "." || component == ".." || Exists(found + separator + component)) {
            found += separator + component;
            continue;
        }
        std::error_code ec;
        std::filesystem::directory_iterator it(directory, ec);
        if (ec) {
            return std::nullopt;
        }
        std::optional<std::string> match;
        for (const auto& entry : it) {
            const std::string name = entry.path().filename().string();
            // Listing order is unspecified, so the smallest name is kept: Test.png wins over
            // test.png because T sorts before t.
            if (EqualIgnoringAsciiCase(name, component) && (!match || name < *match)) {
                match = name;
            }
        }
        if (!match) {
            return std::nullopt;
        }
        found += separator + *match;
    }
    return found;
}

bool ReadImageFileBytes(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error) {
    bytes.clear();
    const std::optional<std::string> onDisk = FindFileIgnoringCase(path);
    std::string problem;
    if (!onDisk) {
        // Said of the path as asked for, so that a missing folder on the way is named rather
        // than the picture.
        InputFile::Open(path, kMaxImageFileBytes, problem);
        // A plain missing file arrives as the system's ENOENT text and is reworded; a message
        // naming a folder passes unchanged.
        error = path + ": " + (problem.empty() || problem == std::strerror(ENOENT) ? "no such file" : problem);
        return false;
    }
    if (!ReadInputFile(*onDisk, kMaxImageFileBytes, bytes, problem)) {
        error = path + ": " + problem;
        return false;
    }
    return true;
}

bool LoadImageFile(const std::string& path, DecodedImage& out, std::string& error) {
    // Cleared first, so a failed read leaves no earlier picture behind.
    out = DecodedImage{};
    std::vector<std::uint8_t> bytes;
    if (!ReadImageFileBytes(path, bytes, error)) {
        return false;
    }
    std::string reason;
    if (!DecodeImage(bytes, out, reason)) {
        error = path + ": " + reason;
        return false;
    }
    return true;
}

/*
 * Finds an image file whose name may differ in ASCII case from the one on disk, reads it whole
 * into memory and passes the bytes to DecodeImage. LoadImageFile runs these steps in order and
 * stops at the first failure. Messages carry the path as the caller gave it, not the spelling
 * found on disk.
 */
#include "platform/d3dx/ImageFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

namespace {

// Only A to Z are folded, whatever the locale; bytes of 128 and above must match exactly, so
// accented letters in UTF-8 keep their case.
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

// With the error code form, a path that cannot be examined counts as absent instead of throwing.
bool Exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::path(path), ec);
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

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
    // For Data/TEST.PNG with only data/test.png on disk, the first round lists the current
    // directory and sets found to data; the second lists data and sets it to data/test.png. The
    // last component leaves start at size + 1, which ends the loop.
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
        // The dot is only for listing; found stays free of it, so a relative path comes back
        // without a ./ prefix.
        const std::string directory = found.empty() ? "." : found;
        const std::string separator = found.empty() || found.back() == '/' ? "" : "/";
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
            // Listing order is unspecified, so the smallest name in byte order wins: Test.png
            // before test.png.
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
    if (!onDisk) {
        error = path + ": no such file";
        return false;
    }
    std::error_code ec;
    if (std::filesystem::is_directory(*onDisk, ec)) {
        error = path + ": is a directory, not an image file";
        return false;
    }
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(onDisk->c_str(), "rb"));
    if (!file) {
        error = path + ": cannot open (" + std::strerror(errno) + ")";
        return false;
    }
    // The size is taken from reading, not from the directory entry, so a file that changes
    // or a special file cannot make the buffer larger than the limit.
    std::error_code sizeError;
    const std::uintmax_t listed = std::filesystem::file_size(*onDisk, sizeError);
    if (!sizeError && listed <= kMaxImageFileBytes) {
        bytes.reserve(static_cast<std::size_t>(listed));
    }
    std::uint8_t chunk[65536];
    for (;;) {
        const std::size_t got = std::fread(chunk, 1, sizeof chunk, file.get());
        // Tested before the insert, so bytes never passes the limit; exactly 256 MiB is accepted.
        if (bytes.size() + got > kMaxImageFileBytes) {
            error = path + ": file is larger than " + std::to_string(kMaxImageFileBytes >> 20) + " MiB";
            bytes.clear();
            return false;
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
        // A short read means end or error, which ferror tells apart below. A 100000-byte file
        // takes reads of 65536 and 34464 bytes.
        if (got < sizeof chunk) {
            break;
        }
    }
    if (std::ferror(file.get())) {
        error = path + ": read error";
        bytes.clear();
        return false;
    }
    return true;
}

bool LoadImageFile(const std::string& path, DecodedImage& out, std::string& error) {
    out = DecodedImage{};
    std::vector<std::uint8_t> bytes;
    if (!ReadImageFileBytes(path, bytes, error)) {
        return false;
    }
    std::string reason;
    if (!DecodeImage(bytes, out, reason)) {
        // DecodeImage knows no file name, so the path is added here; ReadImageFileBytes has
        // already put it in its own messages.
        error = path + ": " + reason;
        return false;
    }
    return true;
}

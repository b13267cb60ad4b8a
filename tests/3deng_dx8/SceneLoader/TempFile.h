/*
 * Hands out a unique path, fills the file on request and deletes it on destruction, without
 * reporting a failed write or removal.
 */
#pragma once
// A file under the system's temporary folder that is removed with the object.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

class TempFile {
public:
    explicit TempFile(const std::string& stem, const std::string& suffix = ".bin") {
        // The process id separates parallel runs, the counter separates objects within one.
        // Nothing is created before Write.
        static int counter = 0;
        path_ = (std::filesystem::temp_directory_path() /
                 ("lumare-" + stem + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + suffix))
                    .string();
    }
    ~TempFile() {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    // A copy would delete the file while the other still uses it.
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    const std::string& Path() const { return path_; }
    void Write(const std::vector<std::uint8_t>& bytes) const {
        std::FILE* f = std::fopen(path_.c_str(), "wb");
        if (!f) return;
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }

private:
    std::string path_;
};

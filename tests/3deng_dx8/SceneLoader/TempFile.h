/*
 * Gives each object its own path, made of a stem, a running number and a suffix. Nothing is on
 * disk until Write or the path's user creates the file.
 */
#pragma once
// A file in the test program's scratch folder that is removed with the object.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/ScratchFolder.h"

class TempFile {
public:
    explicit TempFile(const std::string& stem, const std::string& suffix = ".bin") {
        // One counter serves every instance, so equal stems cannot collide: the first two objects
        // with stem a get a-0.bin and a-1.bin.
        static int counter = 0;
        static const ScratchFolder scratch("loader");
        path_ = (scratch.Path() / (stem + "-" + std::to_string(counter++) + suffix)).string();
    }
    ~TempFile() {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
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

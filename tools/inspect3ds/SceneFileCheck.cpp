/*
 * Checks the kind of file before opening it, so that a folder or pipe is refused without being
 * opened, then reads just two bytes.
 */
#include "tools/inspect3ds/SceneFileCheck.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

std::string SceneFileProblem(const std::string& file) {
    struct stat info {};
    if (stat(file.c_str(), &info) != 0) return std::string("cannot open: ") + std::strerror(errno);
    if (!S_ISREG(info.st_mode)) return "not a regular file";
    std::FILE* probe = std::fopen(file.c_str(), "rb");
    if (!probe) return std::string("cannot open: ") + std::strerror(errno);
    unsigned char head[2] = {};
    const std::size_t got = std::fread(head, 1, 2, probe);
    std::fclose(probe);
    // Both id bytes are equal, so byte order plays no part. An empty or one-byte file fails on the
    // count.
    if (got < 2 || head[0] != 0x4D || head[1] != 0x4D)
        return "not a 3DS scene: it does not begin with the main chunk (0x4D4D)";
    return {};
}

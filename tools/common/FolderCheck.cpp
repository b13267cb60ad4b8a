/*
 * Tests a path with stat, then its type, then access, and returns the first obstacle as text; an
 * empty path means the current folder.
 */
#include "tools/common/FolderCheck.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

std::string FolderProblem(const std::string& path) {
    struct stat info {};
    const std::string name = path.empty() ? "." : path;
    if (::stat(name.c_str(), &info) != 0) return errno == ENOENT ? "no such folder" : std::strerror(errno);
    if (!S_ISDIR(info.st_mode)) return "not a folder";
    if (::access(name.c_str(), R_OK | X_OK) != 0) return std::strerror(errno);
    return {};
}

#include "platform/files/InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// What a file that is not a regular one is, after its name.
std::string NotRegular(mode_t mode) {
    const char* what = S_ISFIFO(mode)   ? "a named pipe (FIFO)"
                       : S_ISCHR(mode)  ? "a character device"
                       : S_ISBLK(mode)  ? "a block device"
                       : S_ISDIR(mode)  ? "a directory"
                       : S_ISSOCK(mode) ? "a socket"
                                        : "not a file of a known kind";
    return std::string("is ") + what + ", not a regular file";
}

std::string TooLarge(std::uint64_t size, std::uint64_t limit) {
    return "is too large (" + std::to_string(size) + " bytes, over the limit of " + DescribeByteCount(limit) + ")";
}

// A file found longer while it is read than its directory entry said.
std::string TooLong(std::uint64_t limit) {
    return "is too large (longer than the limit of " + DescribeByteCount(limit) + ")";
}

// An open or stat that failed with ENOENT, ENOTDIR or ELOOP may be about a folder on the way
// rather than the file: "data/loading.jpg: no such file" when data/ itself is missing sends the
// user looking for the wrong thing. Names the first folder of the path that is not one.
std::string PathProblem(const std::string& path, int error) {
    if (error == ENOENT || error == ENOTDIR || error == ELOOP) {
        for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
            const std::string folder = path.substr(0, slash);
            if (folder.empty() || folder.back() == '/') continue;  // "a//b"
            struct stat info {};
            const std::string shown = folder + "/";
            if (::stat(folder.c_str(), &info) != 0) {
                if (errno == ELOOP) return "its folder " + shown + " is a loop of symbolic links";
                if (errno == ENOENT) return "its folder " + shown + " does not exist";
                return "its folder " + shown + " cannot be reached (" + std::strerror(errno) + ")";
            }
            if (!S_ISDIR(info.st_mode)) {
                const std::string kind = NotRegular(info.st_mode);
                return "its folder " + shown + " is not a folder but " +
                       (S_ISREG(info.st_mode) ? std::string("a file") : kind.substr(3, kind.find(',') - 3));
            }
        }
        if (error == ELOOP) return "is a loop of symbolic links";
    }
    return std::strerror(error);
}

}  // namespace

std::string DescribeByteCount(std::uint64_t bytes) {
    if (bytes >= (std::uint64_t{1} << 20) && bytes % (std::uint64_t{1} << 20) == 0)
        return std::to_string(bytes >> 20) + " MiB";
    if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " bytes";
}

std::unique_ptr<InputFile> InputFile::Open(const std::string& path, std::uint64_t limit, std::string& problem,
                                           bool* absent) {
    problem.clear();
    if (absent) *absent = false;
    // Looked at before it is opened: opening a device can have effects of its own (a watchdog,
    // a tape), and a named pipe would wait for a writer.
    struct stat before {};
    if (::stat(path.c_str(), &before) != 0) {
        if (absent) *absent = errno == ENOENT;
        problem = PathProblem(path, errno);
        return nullptr;
    }
    if (!S_ISREG(before.st_mode)) {
        problem = NotRegular(before.st_mode);
        return nullptr;
    }
    if (static_cast<std::uint64_t>(before.st_size) > limit) {
        problem = TooLarge(static_cast<std::uint64_t>(before.st_size), limit);
        return nullptr;
    }
    // Non-blocking in case the entry was replaced by a named pipe since it was looked at; what
    // was opened is checked again below.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) {
        if (absent) *absent = errno == ENOENT;
        problem = PathProblem(path, errno);
        return nullptr;
    }
    struct stat info {};
    if (::fstat(descriptor, &info) != 0) {
        problem = std::string("cannot be examined (") + std::strerror(errno) + ")";
    } else if (!S_ISREG(info.st_mode)) {
        problem = NotRegular(info.st_mode);
    } else if (static_cast<std::uint64_t>(info.st_size) > limit) {
        problem = TooLarge(static_cast<std::uint64_t>(info.st_size), limit);
    } else {
        const int flags = ::fcntl(descriptor, F_GETFL);
        if (flags < 0 || ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0)
            problem = std::string("cannot be opened for reading (") + std::strerror(errno) + ")";
    }
    if (!problem.empty()) {
        ::close(descriptor);
        return nullptr;
    }
    return std::unique_ptr<InputFile>(new InputFile(descriptor, path, static_cast<std::uint64_t>(info.st_size)));
}

InputFile::~InputFile() { ::close(descriptor_); }

std::size_t InputFile::Read(void* destination, std::size_t count) {
    if (Failed() || offset_ >= size_) return 0;
    count = static_cast<std::size_t>(std::min<std::uint64_t>(count, size_ - offset_));
    auto* out = static_cast<unsigned char*>(destination);
    std::size_t got = 0;
    while (got < count) {
        const ssize_t n = ::read(descriptor_, out + got, count - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            problem_ = std::string("cannot be read (") + std::strerror(errno) + ")";
            break;
        }
        if (n == 0) break;  // shorter now than when it was opened
        got += static_cast<std::size_t>(n);
    }
    offset_ += got;
    return got;
}

void InputFile::Seek(std::uint64_t offset) {
    offset = std::min(offset, size_);
    if (offset == offset_) return;
    if (::lseek(descriptor_, static_cast<off_t>(offset), SEEK_SET) < 0) {
        problem_ = std::string("cannot be read (") + std::strerror(errno) + ")";
        return;
    }
    offset_ = offset;
}

bool ReadInputFile(const std::string& path, std::uint64_t limit, std::vector<unsigned char>& bytes,
                   std::string& problem, bool* absent) {
    bytes.clear();
    std::unique_ptr<InputFile> file = InputFile::Open(path, limit, problem, absent);
    if (!file) return false;
    bytes.reserve(static_cast<std::size_t>(file->Size()));
    // Read on past the listed size, one byte beyond the limit at most, to tell a file that
    // holds more than it said from one that fits.
    unsigned char chunk[65536];
    for (;;) {
        const std::uint64_t left = limit - bytes.size();
        const std::size_t want = left >= sizeof chunk ? sizeof chunk : static_cast<std::size_t>(left) + 1;
        const ssize_t n = ::read(file->descriptor_, chunk, want);
        if (n < 0) {
            if (errno == EINTR) continue;
            problem = std::string("cannot be read (") + std::strerror(errno) + ")";
            bytes.clear();
            return false;
        }
        if (n == 0) break;
        if (bytes.size() + static_cast<std::size_t>(n) > limit) {
            problem = TooLong(limit);
            bytes.clear();
            bytes.shrink_to_fit();
            return false;
        }
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    return true;
}

/*
 * Writes a file under a temporary name and puts it in place only when its contents have been
 * flushed and synced. Open makes the temporary file, then the data comes through Write, the
 * stream, or another program after HandOver, and Commit closes, syncs and renames. Failures in
 * Commit and the destructor end in Discard, which removes whatever has not been committed. A
 * non-empty temporary_ marks a file that still has to be committed or removed.
 */
#include "tools/capture/OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "tools/capture/Cleanup.h"

namespace capture {

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {}

OutputFile::~OutputFile() { Discard(); }

std::string OutputFile::WriteError(int errnoValue) const {
    return path_ + ": cannot write (" + std::strerror(errnoValue) + ")";
}

// Starting with Discard lets the same object be opened again: an earlier uncommitted file is
// dropped first.
bool OutputFile::Open(std::string& error) {
    Discard();
    struct stat existing {};
    // A failed stat, as for a name that does not exist yet, is let through; if the folder cannot
    // be used, making the temporary file reports it.
    if (stat(path_.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
        error = path_ + ": is not a regular file; the capture only writes or replaces regular files";
        return false;
    }
    std::string pattern = path_ + ".XXXXXX.partial";
    const int fd = MakeTemporaryFile(pattern, static_cast<int>(std::strlen(".partial")));
    if (fd < 0) {
        error = WriteError(errno);
        return false;
    }
    temporary_ = pattern;
    // mkstemps makes the file private; the finished file gets what any new file would.
    fchmod(fd, 0666 & ~CreationMask());
    stream_ = fdopen(fd, "wb");
    if (stream_ == nullptr) {
        // The reason is taken before close can change errno. fdopen did not take over the
        // descriptor, so it is closed by hand.
        error = WriteError(errno);
        close(fd);
        Discard();
        return false;
    }
    return true;
}

bool OutputFile::Write(const void* data, std::size_t size, std::string& error) {
    if (stream_ == nullptr) {
        error = path_ + ": cannot write (the file is not open)";
        return false;
    }
    if (size > 0 && std::fwrite(data, 1, size, stream_) != size) {
        error = WriteError(errno);
        return false;
    }
    return true;
}

// Succeeds when the stream is already closed, which lets Commit follow HandOver. stream_ is
// cleared first so that Discard cannot close the same stream twice.
bool OutputFile::Close(std::string& error) {
    if (stream_ == nullptr) return true;
    std::FILE* stream = stream_;
    stream_ = nullptr;
    // Every way a write can fail late: buffered bytes, space the file system only finds on
    // flushing (delayed allocation, network file systems), the close itself.
    int failure = 0;
    // ferror also catches an earlier failed write, for which errno may no longer hold a reason;
    // EIO then stands in.
    if (std::fflush(stream) != 0 || std::ferror(stream)) failure = errno != 0 ? errno : EIO;
    // EINVAL means the file does not support syncing, which is not a failed write.
    if (failure == 0 && fsync(fileno(stream)) != 0 && errno != EINVAL) failure = errno;
    if (std::fclose(stream) != 0 && failure == 0) failure = errno;
    if (failure != 0) {
        error = WriteError(failure);
        return false;
    }
    return true;
}

bool OutputFile::HandOver(std::string& error) {
    handedOver_ = true;
    return Close(error);
}

bool OutputFile::Commit(std::string& error) {
    if (temporary_.empty()) {
        error = path_ + ": cannot write (the file was never opened)";
        return false;
    }
    if (!Close(error)) {
        Discard();
        return false;
    }
    if (handedOver_) {
        // What the other program wrote reaches the disk before the name points at it.
        const int fd = open(temporary_.c_str(), O_RDONLY | O_CLOEXEC);
        const int failure = fd < 0 ? errno : (fsync(fd) != 0 && errno != EINVAL ? errno : 0);
        if (fd >= 0) close(fd);
        if (failure != 0) {
            error = WriteError(failure);
            Discard();
            return false;
        }
    }
    if (!CommitTemporary(temporary_, path_)) {
        // Saved at once, as the calls that follow may change errno before the message is built.
        const int failure = errno;
        SettleIfInterrupted();
        error = path_ + ": cannot put the finished file in place (" + std::strerror(failure) + ")";
        Discard();
        return false;
    }
    // With the name cleared, the destructor's Discard has nothing left to remove.
    temporary_.clear();
    return true;
}

// Can be called at any time and repeatedly, as each step runs only if there is something to undo.
// The name is unregistered after the unlink, so the cleanup still knows the file until it is gone.
void OutputFile::Discard() {
    handedOver_ = false;
    if (stream_ != nullptr) {
        std::fclose(stream_);
        stream_ = nullptr;
    }
    if (!temporary_.empty()) {
        unlink(temporary_.c_str());
        ForgetTemporary(temporary_);
        temporary_.clear();
    }
}

// The first failing step stops the chain with its reason in `error`, and the destructor then
// removes the temporary file.
bool WriteWholeFile(const std::string& path, const std::string& bytes, std::string& error) {
    OutputFile file(path);
    return file.Open(error) && file.Write(bytes.data(), bytes.size(), error) && file.Commit(error);
}

}  // namespace capture

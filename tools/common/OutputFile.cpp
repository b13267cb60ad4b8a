/*
 * Writes through a stdio stream whose cookie is a Sink, into a temporary file that Commit renames
 * into place. Each file in progress also holds a slot in a process-wide table, from which the exit
 * and signal handlers unlink whatever is left. The constructor claims the slot, and Commit or
 * Discard gives it up once the temporary name is gone. Failures end in Fail, which keeps the first
 * problem and discards the rest.
 */
#include "tools/common/OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace lumare::output {

// The stream writes through this, so that the reason of the first failed write is kept even when
// the caller (libpng, libjpeg) only sees a short count and errno is long overwritten.
struct Sink {
    int fd = -1;
    int error = 0;
};

namespace {

// Temporary files in progress, for the signal handler and the exit handler: plain character
// arrays, since unlink() is all a signal handler may safely do with them.
constexpr int kSlots = 8;
// An entry counts only while its g_used flag is set.
char g_pending[kSlots][4096];
volatile std::sig_atomic_t g_used[kSlots];

void RemovePending() {
    for (int i = 0; i < kSlots; ++i)
        if (g_used[i]) ::unlink(g_pending[i]);
}

// With the default action back in place, raising the signal again ends the program with that
// signal as its cause.
void OnSignal(int signal) {
    RemovePending();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void InstallCleanupOnce() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    std::atexit(RemovePending);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction previous {};
        // A signal the caller chose to ignore (nohup) stays ignored.
        if (sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_DFL) std::signal(signal, OnSignal);
    }
}

int Claim(const std::string& path) {
    // The terminator needs a byte too: 4095 characters fit, 4096 do not.
    if (path.size() >= sizeof g_pending[0]) return -1;
    for (int i = 0; i < kSlots; ++i) {
        if (!g_used[i]) {
            // The name is copied before the flag is set, so a handler never reads half a name.
            std::memcpy(g_pending[i], path.c_str(), path.size() + 1);
            g_used[i] = 1;
            return i;
        }
    }
    return -1;
}

// A negative slot is ignored, which lets Discard run again after the slot is gone.
void Release(int slot) {
    if (slot >= 0) g_used[slot] = 0;
}

std::string Reason(int error) { return std::strerror(error); }

// Repeats short writes until the whole buffer is out. A failure returns 0 rather than -1, as
// fopencookie requires of a write function.
ssize_t SinkWrite(void* cookie, const char* data, std::size_t size) {
    Sink& sink = *static_cast<Sink*>(cookie);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(sink.fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write of 0 bytes sets no errno, so it is recorded as a full disk; otherwise error
            // would stay 0 and look like success.
            if (!sink.error) sink.error = n < 0 ? errno : ENOSPC;
            return 0;
        }
        done += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

int SinkClose(void* cookie) {
    Sink* sink = static_cast<Sink*>(cookie);
    const int closed = ::close(sink->fd);
    if (closed != 0 && !sink->error) sink->error = errno;
    sink->fd = -1;
    return closed;
}

}  // namespace

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {
    struct stat existing {};
    if (path_.empty()) {
        problem_ = "no file name";
        return;
    }
    if (::stat(path_.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) {
        problem_ = "it is a folder";
        return;
    }
    const std::size_t slash = path_.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : path_.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path_ : path_.substr(slash + 1);
    // For "out/a.png" this gives "out/.a.png.XXXXXX". Staying in the same folder keeps the later
    // rename within one file system.
    temporary_ = folder + "." + name + ".XXXXXX";
    InstallCleanupOnce();
    // Claimed before the file exists, so that no moment has it on disk and unknown to the handlers.
    sigset_t all, previous;
    sigfillset(&all);
    // mkstemp rewrites the X's inside the slot itself, so a handler must not read the slot until
    // that is done.
    sigprocmask(SIG_BLOCK, &all, &previous);
    slot_ = Claim(temporary_);
    const bool claimed = slot_ >= 0;
    const int fd = claimed ? ::mkstemp(g_pending[slot_]) : -1;
    // Saved now, since the calls below may overwrite errno.
    const int error = errno;
    if (fd >= 0)
        temporary_ = g_pending[slot_];
    else
        Release(slot_), slot_ = -1;
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    if (fd < 0) {
        // Claim returns -1 for two reasons; the length of the name, still held in temporary_,
        // tells them apart.
        problem_ = claimed                                    ? Reason(error)
                   : temporary_.size() >= sizeof g_pending[0] ? "the name is too long"
                                                              : "too many files are being written at once";
        temporary_.clear();
        return;
    }
    // mkstemp makes the file private; the result gets the permissions any new file would.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    // On the heap and owned by the object, because the stream keeps this pointer until it is
    // closed.
    sink_ = std::make_unique<Sink>();
    sink_->fd = fd;
    stream_ = ::fopencookie(sink_.get(), "wb", cookie_io_functions_t{nullptr, SinkWrite, nullptr, SinkClose});
    if (!stream_) {
        const int streamError = errno;
        ::close(fd);
        Fail(Reason(streamError));
    }
}

OutputFile::~OutputFile() { Discard(); }

std::string OutputFile::WriteProblem() const { return sink_ && sink_->error ? Reason(sink_->error) : std::string(); }

void OutputFile::Fail(const std::string& problem) {
    if (problem_.empty()) problem_ = problem;
    Discard();
}

void OutputFile::Discard() {
    // fclose may still flush through SinkWrite and then calls SinkClose, so sink_ has to be alive
    // here.
    if (stream_) std::fclose(stream_), stream_ = nullptr;
    if (!temporary_.empty()) ::unlink(temporary_.c_str()), temporary_.clear();
    Release(slot_);
    slot_ = -1;
}

bool OutputFile::Commit() {
    if (!stream_) {
        if (problem_.empty()) problem_ = "the file was already closed";
        return false;
    }
    // ferror catches an earlier failed write even when this last flush succeeds.
    const bool written = std::fflush(stream_) == 0 && !std::ferror(stream_);
    // Closed in its own statement, so that a failed flush does not skip it.
    const bool closed = std::fclose(stream_) == 0;
    // Cleared before Fail can run, or Discard would close the stream twice.
    stream_ = nullptr;
    if (!written || !closed) {
        Fail(sink_->error ? Reason(sink_->error) : "the data could not be written");
        return false;
    }
    if (std::rename(temporary_.c_str(), path_.c_str()) != 0) {
        Fail(Reason(errno));
        return false;
    }
    // With the name emptied, the destructor has nothing left to unlink.
    temporary_.clear();
    Release(slot_);
    slot_ = -1;
    return true;
}

std::string WriteWholeFile(const std::string& path, const void* data, std::size_t size) {
    OutputFile out(path);
    if (!out.Stream()) return out.Problem();
    // The count is not checked here: a short write marks the stream, and Commit reports it.
    if (size > 0) std::fwrite(data, 1, size, out.Stream());
    return out.Commit() ? std::string() : out.Problem();
}

}  // namespace lumare::output

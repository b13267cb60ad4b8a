/*
 * Keeps a fixed-size list of temporary paths and child processes, and clears it on request, at
 * exit or when a signal interrupts the process. Ordinary callers reach the list through Held,
 * which blocks the three signals and then takes a spin lock. OnInterrupt takes the same lock and
 * never gives it back, so from then on no thread can register, rename or spawn through here. It
 * sets interruptedBy before it takes the lock, so a commit that gets in first still refuses.
 * Nothing is cleared by itself until WatchInterruptions has installed the handler and the exit
 * hook.
 */
#include "tools/capture/Cleanup.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace capture {

namespace {

// Everything here is used from a signal handler, so it is fixed-size storage, system calls and
// atomics only: no allocation, no locks of the C library, no stdio. A handler never runs in a
// thread that holds the registry, because that thread blocks the three signals while it does.
constexpr int kMaxPaths = 32;
constexpr int kMaxChildren = 8;
constexpr std::size_t kPathBytes = 4096;

struct Leftovers {
    std::atomic_flag busy = ATOMIC_FLAG_INIT;
    int pathCount = 0;
    char paths[kMaxPaths][kPathBytes];
    int childCount = 0;
    pid_t children[kMaxChildren];
};

Leftovers registry;
std::atomic<int> interruptedBy{0};
// Milliseconds of show time; below 0 while the show starts.
std::atomic<long long> showMs{-1};

// Held blocks this list and WatchInterruptions handles it. A signal handled but not blocked could
// run OnInterrupt in the thread holding the registry, which would then wait for itself.
const int kInterrupting[] = {SIGTERM, SIGINT, SIGHUP};

void Acquire() {
    while (registry.busy.test_and_set(std::memory_order_acquire)) {}
}

void Release() { registry.busy.clear(std::memory_order_release); }

// The registry held by this thread, with the interrupting signals blocked meanwhile.
class Held {
public:
    Held() {
        // Blocking comes before locking, and the destructor undoes them in reverse, so a signal
        // has no moment to arrive on this thread while it holds the lock.
        sigset_t set;
        sigemptyset(&set);
        for (int s : kInterrupting) sigaddset(&set, s);
        pthread_sigmask(SIG_BLOCK, &set, &saved_);
        Acquire();
    }
    ~Held() {
        Release();
        pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

private:
    sigset_t saved_;
};

void ForgetPathLocked(const char* path) {
    for (int i = 0; i < registry.pathCount; ++i) {
        if (std::strcmp(registry.paths[i], path) != 0) continue;
        // The later entries move down, keeping their order, because the removal relies on newest
        // first.
        for (int j = i + 1; j < registry.pathCount; ++j)
            std::memcpy(registry.paths[j - 1], registry.paths[j], kPathBytes);
        --registry.pathCount;
        return;
    }
}

// Mirrors the record getdents64 writes: the name runs on past its one declared byte, and reclen is
// the distance to the next record.
struct Dirent64 {
    ino64_t ino;
    off64_t off;
    unsigned short reclen;
    unsigned char type;
    char name[1];
};

// A file, or a folder with what is in it (the capture's own folders hold files and links only;
// a folder inside one is removed when it is empty).
void RemovePath(const char* path) {
    // Unlinking a folder fails with EISDIR on Linux and EPERM under POSIX. Only these lead on to
    // the folder steps; a path already gone ends here.
    if (unlink(path) == 0 || (errno != EISDIR && errno != EPERM)) return;
    const int folder = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) return;
    alignas(8) char buffer[4096];
    for (;;) {
        const long n = syscall(SYS_getdents64, folder, buffer, sizeof buffer);
        if (n <= 0) break;
        for (long at = 0; at < n;) {
            const auto* entry = reinterpret_cast<const Dirent64*>(buffer + at);
            at += entry->reclen;
            const char* name = entry->name;
            if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
            if (unlinkat(folder, name, 0) != 0) unlinkat(folder, name, AT_REMOVEDIR);
        }
    }
    close(folder);
    rmdir(path);
}

void RemoveLeftoversLocked() {
    // The programs are dead and reaped before any path goes, so none of them can still write into
    // a folder being emptied.
    for (int i = 0; i < registry.childCount; ++i) {
        kill(registry.children[i], SIGKILL);
        while (waitpid(registry.children[i], nullptr, 0) < 0 && errno == EINTR) {}
    }
    registry.childCount = 0;
    // Newest first: a file may sit inside a registered folder.
    for (int i = registry.pathCount - 1; i >= 0; --i) RemovePath(registry.paths[i]);
    registry.pathCount = 0;
}

void Append(char* line, std::size_t& used, std::size_t size, const char* text) {
    while (*text != '\0' && used + 1 < size) line[used++] = *text++;
    line[used] = '\0';
}

// Digits come out lowest first and are copied back in reverse. minDigits pads with zeros: for
// 12005 ms the caller writes 12, a point, then 5 as 005.
void AppendNumber(char* line, std::size_t& used, std::size_t size, long long value, int minDigits) {
    char digits[24];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0 || n < minDigits);
    while (n > 0 && used + 1 < size) line[used++] = digits[--n];
    line[used] = '\0';
}

void OnInterrupt(int signal) {
    interruptedBy = signal;
    Acquire();
    RemoveLeftoversLocked();
    char line[160];
    std::size_t used = 0;
    Append(line, used, sizeof line, "lumare-capture: interrupted by ");
    Append(line, used, sizeof line, signal == SIGTERM ? "SIGTERM" : signal == SIGINT ? "SIGINT" : "SIGHUP");
    const long long ms = showMs.load();
    if (ms < 0) {
        Append(line, used, sizeof line, " while the show was starting");
    } else {
        Append(line, used, sizeof line, " at ");
        AppendNumber(line, used, sizeof line, ms / 1000, 1);
        Append(line, used, sizeof line, ".");
        AppendNumber(line, used, sizeof line, ms % 1000, 3);
        Append(line, used, sizeof line, " s of the show");
    }
    Append(line, used, sizeof line, "; what was not complete is removed\n");
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, line, used);
    // _exit skips the atexit hook, which would wait for ever for the registry this handler holds.
    // SIGINT, signal 2, gives status 130.
    _exit(128 + signal);
}

void AtExit() { RemoveLeftovers(); }

}  // namespace

// The caller holds the registry. The terminator must fit too, so the longest path taken is 4095
// bytes; a longer one, or a 33rd, is not registered.
void KeepPathLocked(const std::string& path) {
    if (registry.pathCount < kMaxPaths && path.size() < kPathBytes) {
        std::memcpy(registry.paths[registry.pathCount++], path.c_str(), path.size() + 1);
    }
}

void KeepTemporary(const std::string& path) {
    Held held;
    KeepPathLocked(path);
}

int MakeTemporaryFile(std::string& pattern, int suffixLength) {
    Held held;
    const int fd = mkstemps(pattern.data(), suffixLength);
    if (fd >= 0) KeepPathLocked(pattern);
    return fd;
}

bool MakeTemporaryFolder(std::string& pattern) {
    Held held;
    if (mkdtemp(pattern.data()) == nullptr) return false;
    KeepPathLocked(pattern);
    return true;
}

int SpawnChild(pid_t* pid, const char* file, const posix_spawn_file_actions_t* actions,
               const posix_spawnattr_t* attributes, char* const argv[], char* const envp[]) {
    Held held;
    const int result = posix_spawnp(pid, file, actions, attributes, argv, envp);
    if (result == 0 && registry.childCount < kMaxChildren) registry.children[registry.childCount++] = *pid;
    return result;
}

void ForgetTemporary(const std::string& path) {
    Held held;
    ForgetPathLocked(path.c_str());
}

bool CommitTemporary(const std::string& from, const std::string& to) {
    Held held;
    // Either the rename and the forgetting both finish before OnInterrupt gets the registry, or
    // the flag is seen here and the file stays registered for removal.
    if (interruptedBy.load() != 0) {
        errno = EINTR;
        return false;
    }
    if (std::rename(from.c_str(), to.c_str()) != 0) return false;
    ForgetPathLocked(from.c_str());
    return true;
}

void KeepChild(pid_t pid) {
    Held held;
    if (registry.childCount < kMaxChildren) registry.children[registry.childCount++] = pid;
}

void ForgetChild(pid_t pid) {
    Held held;
    for (int i = 0; i < registry.childCount; ++i) {
        if (registry.children[i] != pid) continue;
        registry.children[i] = registry.children[--registry.childCount];
        return;
    }
}

void RemoveLeftovers() {
    Held held;
    RemoveLeftoversLocked();
}

void WatchInterruptions() {
    // The mask can only be read by setting it for the whole process, so that is done here, early,
    // and later calls return the stored value.
    CreationMask();
    // The lines already printed stand when a signal ends the process without flushing.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    signal(SIGXFSZ, SIG_IGN);
    std::atexit(AtExit);
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    // With all three masked, a second signal cannot nest in this thread and wait for the registry
    // the first one holds.
    for (int s : kInterrupting) sigaddset(&action.sa_mask, s);
    for (int s : kInterrupting) sigaction(s, &action, nullptr);
}

// Rounds to the nearest millisecond: 12.3456 s becomes 12346.
void NoteShowSecond(double seconds) { showMs = seconds < 0 ? -1 : static_cast<long long>(seconds * 1000.0 + 0.5); }

void SettleIfInterrupted() {
    if (interruptedBy.load() == 0) return;
    // pause returns after any handled signal, hence the loop; the way out is _exit in OnInterrupt
    // on another thread.
    for (;;) pause();
}

mode_t CreationMask() {
    static const mode_t mask = [] {
        const mode_t m = umask(022);
        umask(m);
        return m;
    }();
    return mask;
}

}  // namespace capture

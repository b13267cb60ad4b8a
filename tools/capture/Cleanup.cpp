#include "tools/capture/Cleanup.h"

#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

namespace capture {

namespace {

struct Leftovers {
    std::mutex lock;
    std::vector<std::string> paths;
    std::vector<pid_t> children;
};

// Never destroyed: the exit handler and the signal thread may use it while the process ends.
Leftovers& Registry() {
    static Leftovers* leftovers = new Leftovers;
    return *leftovers;
}

std::atomic<int> interruptedBy{0};
// Milliseconds of show time; below 0 while the show starts.
std::atomic<long long> showMs{-1};

void RemoveLeftoversLocked(Leftovers& r) {
    for (pid_t pid : r.children) {
        kill(pid, SIGKILL);
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    r.children.clear();
    // Newest first: a file may sit inside a registered folder.
    for (auto it = r.paths.rbegin(); it != r.paths.rend(); ++it) {
        std::error_code ignored;
        std::filesystem::remove_all(*it, ignored);
    }
    r.paths.clear();
}

const char* SignalName(int signal) {
    switch (signal) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    default: return "a signal";
    }
}

void AtExit() { RemoveLeftovers(); }

}  // namespace

void KeepTemporary(const std::string& path) {
    Leftovers& r = Registry();
    std::lock_guard guard(r.lock);
    r.paths.push_back(path);
}

void ForgetTemporary(const std::string& path) {
    Leftovers& r = Registry();
    std::lock_guard guard(r.lock);
    r.paths.erase(std::remove(r.paths.begin(), r.paths.end(), path), r.paths.end());
}

bool CommitTemporary(const std::string& from, const std::string& to) {
    Leftovers& r = Registry();
    std::lock_guard guard(r.lock);
    if (interruptedBy.load() != 0) {
        errno = EINTR;
        return false;
    }
    if (std::rename(from.c_str(), to.c_str()) != 0) return false;
    r.paths.erase(std::remove(r.paths.begin(), r.paths.end(), from), r.paths.end());
    return true;
}

void KeepChild(pid_t pid) {
    Leftovers& r = Registry();
    std::lock_guard guard(r.lock);
    r.children.push_back(pid);
}

void ForgetChild(pid_t pid) {
    Leftovers& r = Registry();
    std::lock_guard guard(r.lock);
    r.children.erase(std::remove(r.children.begin(), r.children.end(), pid), r.children.end());
}

void RemoveLeftovers() {
    Leftovers& r = Registry();
    std::lock_guard guard(r.lock);
    RemoveLeftoversLocked(r);
}

void WatchInterruptions() {
    CreationMask();
    signal(SIGXFSZ, SIG_IGN);
    std::atexit(AtExit);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread([set] {
        int signal = 0;
        while (sigwait(&set, &signal) != 0) {
        }
        interruptedBy = signal;
        RemoveLeftovers();
        const long long ms = showMs.load();
        char where[64];
        if (ms < 0) {
            std::snprintf(where, sizeof where, "while the show was starting");
        } else {
            std::snprintf(where, sizeof where, "at %.3f s of the show", static_cast<double>(ms) / 1000.0);
        }
        char line[256];
        const int n = std::snprintf(line, sizeof line,
                                    "lumare-capture: interrupted by %s %s; what was not complete is removed\n",
                                    SignalName(signal), where);
        // The lines already printed, unless the main thread is stuck writing one itself.
        if (ftrylockfile(stdout) == 0) {
            fflush_unlocked(stdout);
            funlockfile(stdout);
        }
        if (n > 0) {
            [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, line, static_cast<std::size_t>(n));
        }
        _exit(128 + signal);
    }).detach();
}

void NoteShowSecond(double seconds) { showMs = seconds < 0 ? -1 : static_cast<long long>(seconds * 1000.0 + 0.5); }

void SettleIfInterrupted() {
    if (interruptedBy.load() == 0) return;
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

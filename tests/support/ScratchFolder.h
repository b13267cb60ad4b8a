#pragma once
// A fresh folder of its own under the system's temporary folder ($TMPDIR, else /tmp), named
// lumare-<kind>-XXXXXX, and removed with the object: after a passing test, a failing one, and
// also when the process ends without unwinding (a crash, a sanitizer report, a signal, a
// timeout's SIGKILL). For that last case a watcher (a shell, spawned when the folder is made)
// waits on a pipe that only this process holds open and removes the folder when the pipe closes,
// whatever closed it.
//
// Header-only and free of GoogleTest: the benchmarks use it too.
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& kind) {
        std::error_code error;
        std::string pattern =
            (std::filesystem::absolute(std::filesystem::temp_directory_path(error)) / ("lumare-" + kind + "-XXXXXX"))
                .string();
        if (error || ::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot make a scratch folder " + pattern + ": " + std::strerror(errno));
        path_ = pattern;
        Watch();
    }

    ~ScratchFolder() {
        if (path_.empty()) return;
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
        if (watch_ >= 0) ::close(watch_);
        if (watcher_ > 0) ::waitpid(watcher_, nullptr, 0);
    }

    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Absolute. The constructor throws std::runtime_error when no folder can be made.
    const std::filesystem::path& Path() const { return path_; }

private:
    void Watch() {
        // The name goes to the watcher as one line; a name that is not one line is not watched.
        if (path_.string().find('\n') != std::string::npos) return;
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        // Nothing else of this process's is kept open by the watcher (a test's output pipe would
        // make whoever reads it wait for the watcher too).
        posix_spawn_file_actions_addclosefrom_np(&actions, 3);
        // The watcher ignores the signals a terminal or a test runner sends the whole group, so
        // that it outlives them and does its one job.
        // The folder's name comes through the pipe, not the command line, so that the watcher is not
        // taken for a program still working in the folder by whoever looks at processes' arguments.
        std::string script =
            "trap '' INT HUP TERM QUIT PIPE; cd / && IFS= read -r folder && "
            "while read -r _; do :; done; case \"$folder\" in /*/lumare-*) rm -rf -- \"$folder\";; esac";
        std::string name = "lumare-scratch-watch", shell = "/bin/sh", flag = "-c";
        char* argv[] = {shell.data(), flag.data(), script.data(), name.data(), nullptr};
        pid_t pid = 0;
        if (::posix_spawn(&pid, "/bin/sh", &actions, nullptr, argv, environ) == 0) watcher_ = pid;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[0]);
        const std::string line = path_.string() + "\n";
        if (watcher_ > 0 && ::write(fds[1], line.data(), line.size()) == static_cast<ssize_t>(line.size())) {
            watch_ = fds[1];
        } else {
            ::close(fds[1]);
        }
    }

    std::filesystem::path path_;
    int watch_ = -1;
    pid_t watcher_ = -1;
};

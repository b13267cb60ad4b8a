/*
 * Finds, starts and waits for helper programs. StartProgram spawns with its own signal settings
 * and optional standard streams, and WaitProgram collects the wait status and takes the process
 * off the cleanup's list. RunProgram joins the two and can collect the output through a pipe.
 * Results are raw wait statuses with -1 for none, which ExitedWell and DescribeStatus interpret.
 */
#include "tools/capture/Process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "tools/capture/Cleanup.h"

extern char** environ;

bool FindProgram(const std::string& program) {
    const char* path = std::getenv("PATH");
    // An empty entry in PATH means the current folder, hence the "." below.
    std::stringstream folders(path != nullptr ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        const std::filesystem::path candidate = std::filesystem::path(folder.empty() ? "." : folder) / program;
        if (access(candidate.c_str(), X_OK) == 0) return true;
    }
    return false;
}

// `argv` must hold at least the program name. The pointers in `args` refer to the strings of
// `argv`, and the closing null marks the end of the list for the spawn call.
bool StartProgram(const std::vector<std::string>& argv, int stdinFd, int stdoutFd, pid_t& pid, std::string& error) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdinFd >= 0) posix_spawn_file_actions_adddup2(&actions, stdinFd, STDIN_FILENO);
    if (stdoutFd >= 0) posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
    // The capture blocks the interrupting signals and ignores SIGPIPE and SIGXFSZ; a helper
    // must be interruptible and stop on a dead pipe or a size limit as it normally would.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int s : {SIGPIPE, SIGXFSZ, SIGTERM, SIGINT, SIGHUP}) sigaddset(&defaults, s);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    const int spawned = capture::SpawnChild(&pid, args[0], &actions, &attributes, args.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        // The spawn call returns its error number directly, so the message uses that and not
        // errno.
        error = "cannot start " + argv[0] + " (" + std::strerror(spawned) + ")";
        return false;
    }
    return true;
}

int WaitProgram(pid_t pid) {
    int status = 0;
    pid_t got = 0;
    // A signal can interrupt the wait without the program having ended, so the wait is repeated.
    while ((got = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {}
    capture::ForgetChild(pid);
    return got == pid ? status : -1;
}

int RunProgram(const std::vector<std::string>& argv, std::string* output) {
    int fds[2] = {-1, -1};
    if (output != nullptr) {
        // Close-on-exec keeps the program from inheriting the pipe's own descriptors; the copy
        // made by dup2 as its standard output does not carry the flag.
        if (pipe2(fds, O_CLOEXEC) != 0) return -1;
    }
    pid_t pid = 0;
    std::string ignored;
    const bool started = StartProgram(argv, -1, fds[1], pid, ignored);
    // Our copy of the write end must go before reading, or the read below would never see the end
    // of the output.
    if (fds[1] >= 0) close(fds[1]);
    if (fds[0] >= 0) {
        char buffer[4096];
        // Reads to the end before waiting: a program that fills the pipe blocks until someone
        // reads, and waiting first would hang both. If the start failed, no writer is left and the
        // first read ends the loop.
        for (;;) {
            const ssize_t n = read(fds[0], buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            if (started) output->append(buffer, static_cast<std::size_t>(n));
        }
        close(fds[0]);
    }
    return started ? WaitProgram(pid) : -1;
}

// The sign is tested first because the wait macros have a meaning only for a real status, not for
// -1.
bool ExitedWell(int status) { return status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0; }

std::string DescribeStatus(int status) {
    if (status < 0) return "could not be started";
    if (WIFEXITED(status)) return "status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) {
        return "ended by signal " + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")";
    }
    return "ended abnormally";
}

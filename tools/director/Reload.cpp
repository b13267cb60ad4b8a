#include "tools/director/Reload.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tools/director/Director.h"

extern char** environ;

namespace director {
namespace {

// The command line the director was started with, less what a reload sets again.
std::string program;
std::vector<std::string> startArguments;

// Runs the director's own --check-data in the working directory, straight, not through a shell
// (whose own /proc/self/exe would be the shell); its standard output and error into `output`.
// The wait status, -1 when it could not be started.
int CheckData(std::string& output) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        output = std::string("no pipe for the check: ") + std::strerror(errno);
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    std::string name = program, option = "--check-data";
    char* argv[] = {name.data(), option.data(), nullptr};
    pid_t child = -1;
    const int failed = posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    if (failed != 0) {
        close(pipeEnds[0]);
        output = program + ": " + std::strerror(failed);
        return -1;
    }
    char buffer[512];
    for (;;) {
        const ssize_t got = read(pipeEnds[0], buffer, sizeof buffer);
        if (got > 0) {
            output.append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            break;
        }
    }
    close(pipeEnds[0]);
    int status = -1;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    return status;
}

// The line of a failed check that says why: the fatal error when there is one (warnings about
// a missing picture can come first), else the last line.
std::string Headline(const std::string& output) {
    std::string last;
    std::size_t at = 0;
    while (at < output.size()) {
        std::size_t end = output.find('\n', at);
        if (end == std::string::npos) end = output.size();
        const std::string line = output.substr(at, end - at);
        if (line.rfind("Fatal error", 0) == 0) return line;
        if (!line.empty()) last = line;
        at = end + 1;
    }
    return last;
}

// Starts the show again from the data as it is now, at the same place. The data is first
// loaded whole by a child of our own (a broken scene ends only the child, through the show's
// own fatal-error path); only when that worked is this process replaced, so a failed reload
// leaves the last good show on screen, with the reason in the title and on standard error.
void Reload() {
    const Transport& now = Current();
    SetTitleNote("reloading...");
    std::string output;
    const int status = CheckData(output);
    if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
        std::string reason = output;
        while (!reason.empty() && (reason.back() == '\n' || reason.back() == ' ')) reason.pop_back();
        if (reason.empty()) reason = "the show's data could not be loaded";
        std::fprintf(stderr, "lumare-director: reload failed, the last good show goes on:\n%s\n", reason.c_str());
        SetTitleNote("RELOAD FAILED: " + Headline(reason));
        return;
    }
    if (!output.empty()) std::fputs(output.c_str(), stderr);
    std::vector<std::string> args = ReloadArguments(startArguments, now);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::fflush(nullptr);
    execv(program.c_str(), argv.data());
    SetTitleNote(std::string("RELOAD FAILED: ") + std::strerror(errno));
}

}  // namespace

std::vector<std::string> ReloadArguments(std::vector<std::string> args, const Transport& now) {
    args.push_back("--at");
    args.push_back(FormatMs(FrameMs(now.frame)));
    if (now.paused) args.push_back("--paused");
    if (now.strip) args.push_back("--strip");
    if (now.loop) {
        args.push_back("--loop");
        args.push_back(FormatMs(FrameMs(now.loop->from)) + ":" + FormatMs(FrameMs(now.loop->to)));
    }
    return args;
}

void SetUpReload(const std::string& programPath, std::vector<std::string> arguments) {
    program = programPath;
    startArguments = std::move(arguments);
    SetReloadHandler(Reload);
}

}  // namespace director

#include "tools/director/Reload.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tools/director/Director.h"

namespace director {
namespace {

// The command line the director was started with, less what a reload sets again.
std::string program;
std::vector<std::string> startArguments;

// Starts the show again from the data as it is now, at the same place. The data is first
// loaded whole by a child of our own (a broken scene ends only the child, through the show's
// own fatal-error path); only when that worked is this process replaced, so a failed reload
// leaves the last good show on screen, with the reason in the title and on standard error.
void Reload() {
    const Transport& now = Current();
    SetTitleNote("reloading...");
    std::string output;
    int status = -1;
    if (FILE* child = popen(("'" + program + "' --check-data 2>&1").c_str(), "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, child) != nullptr) output += line;
        status = pclose(child);
    }
    if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
        std::string reason = output;
        while (!reason.empty() && (reason.back() == '\n' || reason.back() == ' ')) reason.pop_back();
        if (reason.empty()) reason = "the show's data could not be loaded";
        std::fprintf(stderr, "lumare-director: reload failed, the last good show goes on:\n%s\n", reason.c_str());
        const std::size_t cut = reason.find('\n');
        SetTitleNote("RELOAD FAILED: " + reason.substr(0, cut));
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

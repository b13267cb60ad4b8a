#pragma once
// Runs a program of ours in the test's working directory and keeps what it said.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/ScratchFolder.h"

struct Ran {
    int status = -1;  // the exit status, or -1 when the program did not exit by itself
    int signal = 0;
    std::string out, err;
};

inline std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// `fileSizeLimit` (bytes, 0 for none) stands for a disk that fills up: writes past it fail with
// EFBIG, as they would with ENOSPC.
inline Ran RunProgram(const std::string& program, const std::vector<std::string>& args, rlim_t fileSizeLimit = 0) {
    static ScratchFolder said("said");
    const std::string outPath = (said.Path() / "out").string(), errPath = (said.Path() / "err").string();
    Ran ran;
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int none = ::open("/dev/null", O_RDONLY);
        if (out < 0 || err < 0 || none < 0) ::_exit(127);
        ::dup2(none, 0), ::dup2(out, 1), ::dup2(err, 2);
        if (fileSizeLimit) {
            const rlimit limit{fileSizeLimit, fileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            ::signal(SIGXFSZ, SIG_IGN);
        }
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid) {
        if (WIFEXITED(status)) ran.status = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) ran.signal = WTERMSIG(status);
    }
    ran.out = ReadText(outPath);
    ran.err = ReadText(errPath);
    return ran;
}

// Every name in a folder, hidden ones too.
inline std::set<std::string> Listing(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        names.insert(std::filesystem::relative(entry.path(), folder).string());
    return names;
}

inline std::string Joined(const std::set<std::string>& names) {
    std::ostringstream text;
    for (const std::string& n : names) text << n << ' ';
    return text.str();
}

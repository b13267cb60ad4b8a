// The lumare program itself, started as a person would start it.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace {

// Runs the built program through the shell with no display to open, and checks its exit status and
// combined output; a status of -1 means the pipe failed or the command did not exit normally.
struct Outcome {
    int status = -1;
    std::string output;
};

Outcome RunCommand(const std::string& command) {
    Outcome outcome;
    // popen captures standard output only, so the redirection is what brings in the error line.
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        return outcome;
    }
    std::array<char, 256> buffer;
    while (fgets(buffer.data(), buffer.size(), pipe) != nullptr) {
        outcome.output += buffer.data();
    }
    const int status = pclose(pipe);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

TEST(Program, WithoutADisplaySaysSoAndFails) {
    const std::string program = std::string(LUMARE_BUILD_DIR) + "/app/lumare";
    const Outcome outcome =
        RunCommand("cd /tmp && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER '" + program + "'");
    EXPECT_NE(outcome.status, 0) << outcome.output;
    EXPECT_NE(outcome.output.find("lumare: cannot open a display for the show window"), std::string::npos)
        << outcome.output;
}

}  // namespace

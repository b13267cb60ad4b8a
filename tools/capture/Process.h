#pragma once
// Running the helper programs the capture uses (ffmpeg, gnuplot).
#include <string>
#include <vector>

// True when `program` is an executable file in one of the PATH folders.
bool FindProgram(const std::string& program);

// Runs the program and waits for it. The exit status, or -1 when it could not be started or
// did not exit normally. Its output goes where ours goes.
int RunProgram(const std::vector<std::string>& argv);

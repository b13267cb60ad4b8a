#pragma once
// Running the helper programs the capture uses (ffmpeg, ffprobe, gnuplot). Each starts with
// the signals the capture keeps for itself (Cleanup.h) back at their defaults, and is
// registered with the cleanup while it runs.
#include <sys/types.h>

#include <string>
#include <vector>

// True when `program` is an executable file in one of the PATH folders.
bool FindProgram(const std::string& program);

// Starts the program (found on PATH) with `stdinFd` as its standard input (-1: ours) and
// `stdoutFd` as its standard output (-1: ours); the descriptors are only duplicated. False with
// `error` when it cannot start.
bool StartProgram(const std::vector<std::string>& argv, int stdinFd, int stdoutFd, pid_t& pid, std::string& error);

// Waits for a program StartProgram started. The wait status, or -1 when it was already reaped
// (by the cleanup).
int WaitProgram(pid_t pid);

// Runs the program and waits for it. The wait status, or -1 when it could not be started. Its
// output goes where ours goes, or into `output` when that is given.
int RunProgram(const std::vector<std::string>& argv, std::string* output = nullptr);

// True for a normal exit with status 0.
bool ExitedWell(int status);
// "status 3", "ended by signal 9 (Killed)" or "could not be started".
std::string DescribeStatus(int status);

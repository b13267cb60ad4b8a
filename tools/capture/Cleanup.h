#pragma once
// What the capture leaves behind when it stops before its end: its temporary files and folders
// and the helper programs it started (ffmpeg). Each is registered while it exists. When the
// capture is interrupted (SIGTERM, SIGINT, SIGHUP), stops on broken show data, or exits in any
// other way with something still registered, the programs are killed and reaped and the paths
// removed, so that nothing half-made stays on the disk and no encoder runs on alone.
#include <spawn.h>
#include <sys/types.h>

#include <string>

namespace capture {

// A temporary file or folder (removed with everything in it).
void KeepTemporary(const std::string& path);
void ForgetTemporary(const std::string& path);

// Renames the registered temporary `from` to `to` and forgets it, in one step as far as the
// cleanup is concerned: the file either stands complete under `to` or is removed. False with
// errno set when the rename failed or the capture is being interrupted (errno EINTR).
bool CommitTemporary(const std::string& from, const std::string& to);

// Makes a file from a mkstemps pattern (an open descriptor, or -1 with errno) or a folder from a
// mkdtemp pattern, and registers it, in one step: no interruption comes between the two.
int MakeTemporaryFile(std::string& pattern, int suffixLength);
bool MakeTemporaryFolder(std::string& pattern);

// posix_spawnp, the child registered in the same step. Its result.
int SpawnChild(pid_t* pid, const char* file, const posix_spawn_file_actions_t* actions,
               const posix_spawnattr_t* attributes, char* const argv[], char* const envp[]);

// A child process (killed with SIGKILL and reaped by the cleanup).
void KeepChild(pid_t pid);
void ForgetChild(pid_t pid);

// Kills and reaps the registered children and removes the registered paths. Runs at exit too.
void RemoveLeftovers();

// Call first in main: SIGTERM, SIGINT and SIGHUP get a handler that removes the leftovers,
// says on standard error where the capture was, and ends the process with status 128 + the
// signal. SIGXFSZ is ignored, so that a file size limit is a failed write with a message, and
// standard output is flushed at every line.
void WatchInterruptions();

// Where the capture is, for that line: the show second of the frame being made, or below 0
// while the show starts.
void NoteShowSecond(double seconds);

// Once an interruption is being handled, the thread that calls this waits for the end of the
// process instead of reporting a failure of its own (one caused by the interruption).
void SettleIfInterrupted();

// The process's file-creation mask, read once: temporary files are made private and get the
// usual permissions before they are renamed into place.
mode_t CreationMask();

}  // namespace capture

#pragma once
// The capture's own working folder: the show reads "k3dinit.conf" and "data/" from its working
// directory, so the capture runs it in a fresh temporary folder holding display settings of its
// own (windowed, the asked size, no vertical sync) and a link to the show folder's data. The
// show folder itself is only read.
#include <string>

// False with `error` when the show folder has no data folder or the temporary folder cannot be
// made. On success the process works in the temporary folder, which the cleanup
// (Cleanup.h) removes at exit or on an interruption.
bool EnterWorkspace(const std::string& showFolder, int width, int height, bool gpu, std::string& error);

#pragma once
// A folder named on a command line, looked at before anything is read from it: a missing folder
// would otherwise only show as every file in it missing, or as nothing missing at all.
#include <string>

// Empty when `path` is a folder that can be searched; otherwise what is wrong with it, in a few
// words ("no such folder", "not a folder", "Permission denied").
std::string FolderProblem(const std::string& path);

#pragma once
// A first look at a file a tool is asked to load: the loader treats a file it cannot open as
// fatal and anything not starting with the main chunk as "not a scene", so the tools say so
// plainly before they load.
#include <string>

// Empty when `file` is a readable regular file that begins with the 3DS main chunk; otherwise
// what is wrong with it, in a few words ("cannot open: No such file or directory").
std::string SceneFileProblem(const std::string& file);

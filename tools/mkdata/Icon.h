#pragma once
// The program's icon: the day scene's own heart, drawn in its own material on a transparent
// ground. Drawn here rather than through the engine so that it is the same bytes on every
// machine, like the rest of the data.
#include <string>

#include "tools/3ds/SceneWriter.h"
#include "tools/mkdata/Image.h"

// The heart of `scene` (the mesh "Heart" in its material), `size` pixels square. Ends the
// program with a message when the scene has no such mesh.
Image HeartIcon(const SceneDesc& scene, int size);
// The day's heart, 256 pixels square, as a PNG with alpha at `path`.
void MakeIcon(const std::string& path);

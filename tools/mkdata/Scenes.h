#pragma once
// The show's two scene files. Units and placements follow what the effects do with them:
// the day's fireworks and camera work in hundreds of units around a centre piece at the
// origin, the night's objects sit a few units in front of a fixed camera.
#include <string>

#include "tools/3ds/SceneWriter.h"

SceneDesc DayScene();
SceneDesc NightScene();
// Writes the scene into folder/name; ends the program with a message when it cannot.
void SaveScene(const SceneDesc& scene, const std::string& folder, const std::string& name);

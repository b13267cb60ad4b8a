#pragma once
// Looking at a loaded scene: its bounds, a camera circling them, shadows switched on, one frame
// drawn through the scene's own Render.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "3deng_dx8/math/Vector.h"
#include "platform/d3d8/d3d8.h"

class Camera;
class OffscreenContext;
class Scene;

struct Bounds {
    Vector3 min;
    Vector3 max;
    bool empty = true;  // no vertex seen
};

// The world-space box around every object's vertices (copy 0, placed by its world matrix).
Bounds SceneBounds(const Scene& scene);

// A camera on a circle around the middle of `bounds`: `degrees` around the vertical axis (0
// looks along +z, 90 along +x), 25 degrees above the middle, far enough back that the sphere
// around the box fits the scene's view. Empty bounds are taken as a unit box at the origin.
std::unique_ptr<Camera> OrbitCamera(const Bounds& bounds, float degrees);

// Keeps only the first object named `name` (as the effects find it) and deletes the others;
// false, with nothing changed, when there is no such object.
bool KeepOnlyObject(Scene& scene, const std::string& name);

// Makes `camera` the scene's active one; the scene owns it from then on.
void UseCamera(Scene& scene, std::unique_ptr<Camera> camera);

// Adds a white point light at the active camera's eye, reaching the whole scene and casting no
// shadow: a file without lights of its own otherwise shows only its ambient colour. False (and
// nothing added) when the scene has no camera or all eight light slots are taken.
bool AddHeadlight(Scene& scene);

// Switches the scene's shadows on and lets every object cast (a scene file has no such flag
// for objects; its lights say themselves whether they cast).
void SwitchShadowsOn(Scene& scene);

// One frame: clear to `background`, the scene's Render, end of scene.
void RenderFrame(OffscreenContext& target, Scene& scene, D3DCOLOR background);

// The maps the scene file names that its materials did not get, each name once, in file order.
// Must run right after the scene was loaded (it reads the loader's material table).
std::vector<std::string> MissingMaps(const std::string& fileName, Scene& scene);

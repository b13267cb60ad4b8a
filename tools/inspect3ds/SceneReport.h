#pragma once
// What the loader made of a scene file, as plain values: the inspector prints it and checks it
// against what an effect needs.
#include <cstdint>
#include <string>
#include <vector>

#include "3deng_dx8/math/Color.h"
#include "3deng_dx8/math/Vector.h"

class Scene;

struct MapReport {
    std::string fileName;  // as the scene file names it
    int slot = 0;          // TextureSlot
    bool loaded = false;   // the material's slot holds a texture
};

struct MaterialReport {
    std::string name;
    std::vector<MapReport> maps;
};

struct ObjectReport {
    std::string name;
    std::uint32_t vertices = 0;
    std::uint32_t triangles = 0;
    std::string material;  // the name of the material the mesh took; empty for the default one
};

struct LightReport {
    std::string name;
    bool spot = false;
    Vector3 position;
    Vector3 target;     // spots only
    float hotspot = 0;  // spots only: the cone angles as the light holds them (fractions of 180 degrees)
    float falloff = 0;
    Color color;
    float multiplier = 1;
    bool castsShadows = false;
};

struct CameraReport {
    std::string name;
    Vector3 position;
    Vector3 target;
    Vector3 up;
    float fov = 0;
};

struct PathReport {
    std::string name;
    std::size_t keys = 0;
};

struct SceneReport {
    std::string file;
    std::vector<ObjectReport> objects;  // in the scene's drawing order
    std::vector<MaterialReport> materials;
    std::vector<LightReport> lights;
    std::vector<CameraReport> cameras;
    std::vector<PathReport> paths;
    Color ambient;
};

// The material chunks of a 3DS file in file order, with the maps each one names. Reads the file
// on its own (the loader keeps no map names); stops quietly at anything malformed, which the
// loader has already judged.
std::vector<MaterialReport> ReadMaterialMaps(const std::string& fileName);

// The report of a scene just loaded from `fileName`. Map slots are looked up in the loader's
// material table, so this must run right after the load.
SceneReport MakeSceneReport(const std::string& fileName, Scene& scene);

// Names of the texture slots: "texture", "texture2", "opacity", "selfillum", "bump", "reflection".
const char* SlotName(int slot);

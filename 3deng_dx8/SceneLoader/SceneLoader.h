#pragma once
// Reading 3DS scene files into engine objects.
//
// The loader has one state for the whole program (context, data folder, material table, the
// reader of FileIO.h): it reads one file at a time, on the program's one thread. Scene files
// are Z-up; everything read from them has Y and Z exchanged and its face winding reversed.
//
// Broken files: three conditions end the program through FatalError with the file's name
// ("file != NULL", "!eof", "(dword)ReadWord(file) == VertexCount"), and so do the structural
// faults a file can have (a chunk shorter than its header or longer than what holds it, a
// count that needs more bytes than its chunk, a face naming a missing vertex, a name with no
// end inside its chunk). No file can make the loader read out of bounds, loop or allocate
// more than the file itself describes.
#include <cstdint>
#include <memory>
#include <string>

#include "3deng_dx8/SceneLoader/FileIO.h"
#include "3deng_dx8/objects/Material.h"

class Camera;
class GraphicsContext;
class Light;
class Object;
class Path;
class Scene;

// What ReadObject built, by its code.
enum LoadedItemCode : int {
    LoadedNothing = -1,
    LoadedMesh = 0,
    LoadedPointLight = 1,
    LoadedSpotLight = 2,
    LoadedCamera = 3,
    LoadedPath = 4,
};

struct LoadedItem {
    std::unique_ptr<Object> object;
    std::unique_ptr<Light> light;
    std::unique_ptr<Camera> camera;
    std::unique_ptr<Path> path;
};

struct MaterialMap {
    std::string fileName;
    int slot = TextureMap;
};

// The context objects and lights are made with; not owned. Without one, loads fail.
void SetLoaderContext(GraphicsContext* context);
// Put in front of every texture map name, e.g. "data/".
void SetDataFolder(const std::string& folder);
// Writing the normals cache after computing normals; off unless a tool turns it on.
void SetWriteNormalsCache(bool on);

// A whole file as a new scene: meshes, lights, cameras, paths, ambient colour, normals.
bool LoadScene(const std::string& fileName, std::unique_ptr<Scene>& scene);
// The first mesh object named exactly `name`, with computed normals. Reads the file anew.
bool LoadObject(const std::string& fileName, const std::string& name, std::unique_ptr<Object>& object);
// One named-object chunk whose header was just read.
int ReadObject(SceneFile& file, const Chunk& objectChunk, LoadedItem& item);

// The material pass: the file's materials replace the table.
bool LoadMaterials(const std::string& fileName);
Material ReadMaterial(SceneFile& file, const Chunk& materialChunk);
MaterialMap ReadTextureMap(SceneFile& file, const Chunk& mapChunk);
// The first material of the table with that exact name, or null.
const Material* FindMaterial(const std::string& name);
std::size_t MaterialCount();

// Return the code LoadedPointLight or LoadedSpotLight, or LoadedCamera.
std::unique_ptr<Light> ReadLight(SceneFile& file, const Chunk& objectChunk, const std::string& name, int& code);
std::unique_ptr<Camera> ReadCamera(SceneFile& file, const std::string& name);

// The normals cache beside a scene file: true when it fit the scene and was applied. When the
// file exists but does not fit, `refusal` (if given) says why; an absent file leaves it empty.
bool ReadNormals(const std::string& fileName, Scene& scene, std::string* refusal = nullptr);
// False when the file could not be written whole (the scene is complete without it).
bool WriteNormals(const std::string& fileName, const Scene& scene);

// Whether a map name from a scene file may be opened below the data folder: no absolute
// path, no drive, no ".." component. Scenes name their maps; they do not choose where the
// program reads from.
bool IsSafeMapName(const std::string& name);

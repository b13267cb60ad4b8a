#pragma once
// Whole 3DS items on top of ChunkWriter: materials, meshes, paths, lights, cameras, in the
// file's own Z-up coordinates. Enough to describe every chunk our loader reads.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/3ds/ChunkWriter.h"

struct Rgb {
    float r = 1.0f, g = 1.0f, b = 1.0f;
};

struct MapDesc {
    std::uint16_t chunkId = 0xA200;  // which map slot (texture, reflection, ...)
    std::string fileName;
    std::uint16_t strengthPercent = 100;
};

struct MaterialDesc {
    std::string name;
    std::optional<Rgb> ambient, diffuse, specular;
    bool byteColors = false;  // colours as three bytes instead of three floats
    std::optional<std::uint16_t> shininess, shininessStrength, transparency, selfIllumination;
    std::vector<MapDesc> maps;
};

struct FaceMaterialDesc {
    std::string material;
    std::vector<std::uint16_t> faces;
};

struct MeshDesc {
    std::string name;
    std::vector<std::array<float, 3>> vertices;
    std::optional<std::vector<std::array<std::uint16_t, 3>>> faces;  // none: a path
    std::vector<FaceMaterialDesc> faceMaterials;
    std::vector<std::array<float, 2>> mapCoords;
    // X axis, Y axis, Z axis, origin, as the file stores them.
    std::optional<std::array<std::array<float, 3>, 4>> localAxes;
};

struct LightDesc {
    std::string name;
    std::array<float, 3> position{};
    Rgb color;
    bool spot = false;
    std::array<float, 3> target{};
    float hotspot = 45.0f, falloff = 60.0f;  // degrees
    bool shadowed = false;
    std::optional<float> multiplier;
};

struct CameraDesc {
    std::string name;
    std::array<float, 3> position{}, target{0.0f, 10.0f, 0.0f};
    float bank = 0.0f;   // degrees
    float lens = 50.0f;  // millimetres
};

struct SceneDesc {
    std::optional<Rgb> ambient;
    std::vector<MaterialDesc> materials;
    std::vector<MeshDesc> meshes;
    std::vector<LightDesc> lights;
    std::vector<CameraDesc> cameras;
    // A keyframer section after the editor's: one node per object, holding still at frame 0.
    // Our loader skips it; outside readers take the objects' names and places from it.
    bool keyframer = false;
};

void WriteColorChunk(ChunkWriter& w, const Rgb& color, bool asBytes);
void WritePercentChunk(ChunkWriter& w, std::uint16_t percent);
void WriteMaterial(ChunkWriter& w, const MaterialDesc& material);
void WriteMeshObject(ChunkWriter& w, const MeshDesc& mesh);
void WriteLightObject(ChunkWriter& w, const LightDesc& light);
void WriteCameraObject(ChunkWriter& w, const CameraDesc& camera);
// The keyframer section for the scene's objects, in the order the editor chunk lists them.
void WriteKeyframer(ChunkWriter& w, const SceneDesc& scene);
// A complete file: main chunk, editor chunk with materials first, then the objects, then the
// keyframer section when the scene asks for one.
ChunkWriter WriteScene(const SceneDesc& scene);

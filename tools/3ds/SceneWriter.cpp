/*
 * Turns plain scene descriptions into 3DS chunks. WriteScene drives the work: it opens the main
 * and editor chunks, hands materials, meshes, lights and cameras to their own functions, and
 * returns the filled writer by value. All of them append to one ChunkWriter passed by reference,
 * and a chunk's place in the file follows from which chunks are still open when Begin is called. A
 * Begin therefore needs its End before the same function returns.
 */
#include "tools/3ds/SceneWriter.h"

namespace {
constexpr std::uint16_t kMain = 0x4D4D, kEdit = 0x3D3D, kVersion = 0x0002, kMeshVersion = 0x3D3E;
constexpr std::uint16_t kAmbientLight = 0x2100, kObject = 0x4000, kMaterial = 0xAFFF;
constexpr std::uint16_t kMesh = 0x4100, kVertices = 0x4110, kFaces = 0x4120, kFaceMaterial = 0x4130;
constexpr std::uint16_t kMapCoords = 0x4140, kLocalAxes = 0x4160;
constexpr std::uint16_t kLight = 0x4600, kSpot = 0x4610, kShadowed = 0x4630, kMultiplier = 0x465B;
constexpr std::uint16_t kCamera = 0x4700;
constexpr std::uint16_t kMatName = 0xA000, kMatAmbient = 0xA010, kMatDiffuse = 0xA020, kMatSpecular = 0xA030;
constexpr std::uint16_t kShininess = 0xA040, kShininessStrength = 0xA041, kTransparency = 0xA050;
constexpr std::uint16_t kSelfIllum = 0xA084, kMapFileName = 0xA300;

// The value sits two levels deep: `id` says what is meant, and the percent chunk inside holds the
// number. With the six-byte headers of 3DS the inner chunk takes 6 + 2 = 8 bytes and the outer one
// 14.
void PercentIn(ChunkWriter& w, std::uint16_t id, std::uint16_t value) {
    w.Begin(id);
    WritePercentChunk(w, value);
    w.End();
}

void ColorIn(ChunkWriter& w, std::uint16_t id, const Rgb& color, bool asBytes) {
    w.Begin(id);
    WriteColorChunk(w, color, asBytes);
    w.End();
}
}  // namespace

// Components are expected in 0 to 1. The byte form truncates, so 0.5 becomes 127.5 and is stored
// as 127; the float form writes them unchanged.
void WriteColorChunk(ChunkWriter& w, const Rgb& color, bool asBytes) {
    if (asBytes) {
        w.Begin(0x0011);
        w.Byte(static_cast<std::uint8_t>(color.r * 255.0f));
        w.Byte(static_cast<std::uint8_t>(color.g * 255.0f));
        w.Byte(static_cast<std::uint8_t>(color.b * 255.0f));
    } else {
        w.Begin(0x0010);
        w.Float(color.r);
        w.Float(color.g);
        w.Float(color.b);
    }
    // Closes whichever of the two chunks was opened above.
    w.End();
}

void WritePercentChunk(ChunkWriter& w, std::uint16_t percent) {
    w.Begin(0x0030);
    w.Word(percent);
    w.End();
}

void WriteMaterial(ChunkWriter& w, const MaterialDesc& m) {
    w.Begin(kMaterial);
    w.Begin(kMatName);
    w.String(m.name);
    w.End();
    // An unset optional leaves its chunk out, which a reader can tell from a value of zero, as
    // that is written.
    if (m.ambient) ColorIn(w, kMatAmbient, *m.ambient, m.byteColors);
    if (m.diffuse) ColorIn(w, kMatDiffuse, *m.diffuse, m.byteColors);
    if (m.specular) ColorIn(w, kMatSpecular, *m.specular, m.byteColors);
    if (m.shininess) PercentIn(w, kShininess, *m.shininess);
    if (m.shininessStrength) PercentIn(w, kShininessStrength, *m.shininessStrength);
    if (m.transparency) PercentIn(w, kTransparency, *m.transparency);
    if (m.selfIllumination) PercentIn(w, kSelfIllum, *m.selfIllumination);
    for (const MapDesc& map : m.maps) {
        w.Begin(map.chunkId);
        // Strength and file name are siblings inside the map chunk, so the two Ends below close
        // the name and then the map.
        WritePercentChunk(w, map.strengthPercent);
        w.Begin(kMapFileName);
        w.String(map.fileName);
        w.End();
        w.End();
    }
    w.End();
}

// The name follows the object header directly, ahead of the nested chunks: a reader has to pass
// its zero byte to find the first of them. Counts are 16-bit words, so a mesh may hold at most
// 65535 vertices, map coordinates or faces.
void WriteMeshObject(ChunkWriter& w, const MeshDesc& mesh) {
    w.Begin(kObject);
    w.String(mesh.name);
    w.Begin(kMesh);
    w.Begin(kVertices);
    w.Word(static_cast<std::uint16_t>(mesh.vertices.size()));
    for (const auto& v : mesh.vertices) w.Vector(v[0], v[1], v[2]);
    w.End();
    if (!mesh.mapCoords.empty()) {
        w.Begin(kMapCoords);
        w.Word(static_cast<std::uint16_t>(mesh.mapCoords.size()));
        for (const auto& uv : mesh.mapCoords) {
            w.Float(uv[0]);
            w.Float(uv[1]);
        }
        w.End();
    }
    if (mesh.localAxes) {
        w.Begin(kLocalAxes);
        for (const auto& row : *mesh.localAxes) w.Vector(row[0], row[1], row[2]);
        w.End();
    }
    // Tests whether a list exists, not whether it has entries: an empty list still gives a face
    // chunk with count 0, while no list also leaves the face materials unwritten.
    if (mesh.faces) {
        w.Begin(kFaces);
        w.Word(static_cast<std::uint16_t>(mesh.faces->size()));
        for (const auto& f : *mesh.faces) {
            w.Word(f[0]);
            w.Word(f[1]);
            w.Word(f[2]);
            w.Word(7);  // edge visibility flags, as modellers write them
        }
        // These chunks nest inside the face chunk, which is still open, and follow its last face.
        for (const FaceMaterialDesc& fm : mesh.faceMaterials) {
            w.Begin(kFaceMaterial);
            w.String(fm.material);
            w.Word(static_cast<std::uint16_t>(fm.faces.size()));
            for (std::uint16_t f : fm.faces) w.Word(f);
            w.End();
        }
        w.End();
    }
    w.End();
    w.End();
}

void WriteLightObject(ChunkWriter& w, const LightDesc& light) {
    w.Begin(kObject);
    w.String(light.name);
    w.Begin(kLight);
    w.Vector(light.position[0], light.position[1], light.position[2]);
    WriteColorChunk(w, light.color, false);
    if (light.spot) {
        w.Begin(kSpot);
        w.Vector(light.target[0], light.target[1], light.target[2]);
        w.Float(light.hotspot);
        w.Float(light.falloff);
        // The chunk is empty because its presence is the flag. A spot carries it inside the spot
        // chunk, another light directly in the light chunk.
        if (light.shadowed) {
            w.Begin(kShadowed);
            w.End();
        }
        w.End();
    } else if (light.shadowed) {
        w.Begin(kShadowed);
        w.End();
    }
    if (light.multiplier) {
        w.Begin(kMultiplier);
        w.Float(*light.multiplier);
        w.End();
    }
    w.End();
    w.End();
}

void WriteCameraObject(ChunkWriter& w, const CameraDesc& camera) {
    w.Begin(kObject);
    w.String(camera.name);
    w.Begin(kCamera);
    w.Vector(camera.position[0], camera.position[1], camera.position[2]);
    w.Vector(camera.target[0], camera.target[1], camera.target[2]);
    w.Float(camera.bank);
    w.Float(camera.lens);
    w.End();
    w.End();
}

ChunkWriter WriteScene(const SceneDesc& scene) {
    ChunkWriter w;
    w.Begin(kMain);
    w.Begin(kVersion);
    w.Dword(3);
    w.End();
    w.Begin(kEdit);
    w.Begin(kMeshVersion);
    w.Dword(3);
    w.End();
    // Materials precede the meshes that refer to them by name, so a reader going straight through
    // already knows them.
    for (const MaterialDesc& m : scene.materials) WriteMaterial(w, m);
    if (scene.ambient) ColorIn(w, kAmbientLight, *scene.ambient, false);
    for (const MeshDesc& m : scene.meshes) WriteMeshObject(w, m);
    for (const LightDesc& l : scene.lights) WriteLightObject(w, l);
    for (const CameraDesc& c : scene.cameras) WriteCameraObject(w, c);
    // Closes the editor chunk, then the main chunk; their lengths are filled in here.
    w.End();
    w.End();
    return w;
}

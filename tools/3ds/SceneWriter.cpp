/*
 * Turns a scene description into the nested chunks of a 3DS file, in memory. WriteScene opens the
 * main chunk, fills the edit section with materials, ambient light, meshes, lights and cameras,
 * and then adds the key-framer section if the scene asks for one. All the writers append to one
 * ChunkWriter passed by reference, so the order of calls is the order in the file. Each Begin
 * needs its End in nesting order, since End fills in the length. Lists are counted in 16-bit
 * words, so none may exceed 65535 entries.
 */
#include "tools/3ds/SceneWriter.h"

#include <initializer_list>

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
constexpr std::uint16_t kKeyframer = 0xB000, kKfHeader = 0xB00A, kKfSegment = 0xB008, kKfCurrentTime = 0xB009;
constexpr std::uint16_t kObjectNode = 0xB002, kCameraNode = 0xB003, kTargetNode = 0xB004, kLightNode = 0xB005;
constexpr std::uint16_t kLightTargetNode = 0xB006, kSpotNode = 0xB007, kNodeId = 0xB030, kNodeHeader = 0xB010;
constexpr std::uint16_t kPivot = 0xB013, kPosTrack = 0xB020, kRotTrack = 0xB021, kScaleTrack = 0xB022;
constexpr std::uint16_t kFovTrack = 0xB023, kRollTrack = 0xB024, kColorTrack = 0xB025;
// Not a chunk id but the parent word of a node that hangs from no other.
constexpr std::uint16_t kNoParent = 0xFFFF;

void PercentIn(ChunkWriter& w, std::uint16_t id, std::uint16_t value) {
    // The outer chunk says which property this is; the number sits in a generic percent chunk
    // nested inside it.
    w.Begin(id);
    WritePercentChunk(w, value);
    w.End();
}

void ColorIn(ChunkWriter& w, std::uint16_t id, const Rgb& color, bool asBytes) {
    w.Begin(id);
    WriteColorChunk(w, color, asBytes);
    w.End();
}
// A track of one key at frame 0 holding `values` (no tension, continuity or bias).
void Track(ChunkWriter& w, std::uint16_t id, std::initializer_list<float> values) {
    // The fixed part is 20 bytes: 14 for the track's header and 6 for the key's frame and flags. A
    // position track therefore holds 20 + 12 = 32 bytes, its values following directly.
    w.Begin(id);
    w.Word(0);  // flags: play once
    w.Dword(0);
    w.Dword(0);
    w.Dword(1);  // keys
    w.Dword(0);  // frame
    w.Word(0);   // no spline terms follow
    for (float v : values) w.Float(v);
    w.End();
}

void NodeHeader(ChunkWriter& w, std::uint16_t& nextId, const std::string& name) {
    w.Begin(kNodeId);
    // The counter is the caller's and is shared by all nodes, so ids are unique and follow the
    // order of writing.
    w.Word(nextId++);
    w.End();
    w.Begin(kNodeHeader);
    w.String(name);
    w.Word(0);
    w.Word(0);
    w.Word(kNoParent);
    w.End();
}

void PositionTrack(ChunkWriter& w, const std::array<float, 3>& p) { Track(w, kPosTrack, {p[0], p[1], p[2]}); }
}  // namespace

void WriteColorChunk(ChunkWriter& w, const Rgb& color, bool asBytes) {
    if (asBytes) {
        w.Begin(0x0011);
        // The cast cuts off the fraction, so 0.5 is stored as 127, where the float form keeps it
        // exactly. Components must lie in 0 to 1 to fit a byte.
        w.Byte(static_cast<std::uint8_t>(color.r * 255.0f));
        w.Byte(static_cast<std::uint8_t>(color.g * 255.0f));
        w.Byte(static_cast<std::uint8_t>(color.b * 255.0f));
    } else {
        w.Begin(0x0010);
        w.Float(color.r);
        w.Float(color.g);
        w.Float(color.b);
    }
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
    // An unset property writes no chunk at all, which lets a test see what a reader does without
    // it.
    if (m.ambient) ColorIn(w, kMatAmbient, *m.ambient, m.byteColors);
    if (m.diffuse) ColorIn(w, kMatDiffuse, *m.diffuse, m.byteColors);
    if (m.specular) ColorIn(w, kMatSpecular, *m.specular, m.byteColors);
    if (m.shininess) PercentIn(w, kShininess, *m.shininess);
    if (m.shininessStrength) PercentIn(w, kShininessStrength, *m.shininessStrength);
    if (m.transparency) PercentIn(w, kTransparency, *m.transparency);
    if (m.selfIllumination) PercentIn(w, kSelfIllum, *m.selfIllumination);
    for (const MapDesc& map : m.maps) {
        // The description supplies the id, and with it the kind of map. Strength and file name are
        // nested, so both must be written before this chunk ends.
        w.Begin(map.chunkId);
        WritePercentChunk(w, map.strengthPercent);
        w.Begin(kMapFileName);
        w.String(map.fileName);
        w.End();
        w.End();
    }
    w.End();
}

void WriteMeshObject(ChunkWriter& w, const MeshDesc& mesh) {
    w.Begin(kObject);
    // The name stands directly in the object chunk, without a header of its own, ahead of the
    // chunk that tells what kind of object it is.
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
    // An unset list writes no face chunk, and then the face materials are left out too; a list
    // that is set but empty writes a chunk with a count of 0.
    if (mesh.faces) {
        w.Begin(kFaces);
        w.Word(static_cast<std::uint16_t>(mesh.faces->size()));
        for (const auto& f : *mesh.faces) {
            w.Word(f[0]);
            w.Word(f[1]);
            w.Word(f[2]);
            w.Word(7);  // edge visibility flags, as modellers write them
        }
        // Material groups are nested in the face chunk, after the faces, so it is closed only once
        // they are written. Each group lists indices into the faces above.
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
        // The chunk has no content: its presence is the flag. For a spot it goes inside the spot
        // chunk, for other lights directly inside the light chunk.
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

void WriteKeyframer(ChunkWriter& w, const SceneDesc& scene) {
    w.Begin(kKeyframer);
    w.Begin(kKfHeader);
    w.Word(5);
    w.String("");
    w.Dword(100);
    w.End();
    w.Begin(kKfSegment);
    w.Dword(0);
    w.Dword(100);
    w.End();
    w.Begin(kKfCurrentTime);
    w.Dword(0);
    w.End();
    // One counter runs through all three loops. A scene with one mesh, one spot and one camera
    // gets 0 for the mesh, 1 and 2 for the spot and its target, 3 and 4 for the camera and its
    // target.
    std::uint16_t id = 0;
    for (const MeshDesc& mesh : scene.meshes) {
        w.Begin(kObjectNode);
        // Nodes carry the same name as the object in the edit section, which is what ties the two
        // together.
        NodeHeader(w, id, mesh.name);
        w.Begin(kPivot);
        w.Vector(0, 0, 0);
        w.End();
        // The node stands where the mesh's own axes put it: readers take its vertices into
        // those axes first.
        PositionTrack(w, mesh.localAxes ? (*mesh.localAxes)[3] : std::array<float, 3>{});
        // An angle of 0 about the axis (0, 0, 1), then a scale of 1: the node adds no turn or
        // stretch.
        Track(w, kRotTrack, {0, 0, 0, 1});
        Track(w, kScaleTrack, {1, 1, 1});
        w.End();
    }
    for (const LightDesc& light : scene.lights) {
        w.Begin(light.spot ? kSpotNode : kLightNode);
        NodeHeader(w, id, light.name);
        PositionTrack(w, light.position);
        Track(w, kColorTrack, {light.color.r, light.color.g, light.color.b});
        if (light.spot) {
            Track(w, kFovTrack, {light.hotspot});
            Track(w, kRollTrack, {0});
        }
        w.End();
        // A target is a node of its own under the light's name, placed after the light's node is
        // closed, so the two are siblings.
        if (light.spot) {
            w.Begin(kLightTargetNode);
            NodeHeader(w, id, light.name);
            PositionTrack(w, light.target);
            w.End();
        }
    }
    for (const CameraDesc& camera : scene.cameras) {
        w.Begin(kCameraNode);
        NodeHeader(w, id, camera.name);
        PositionTrack(w, camera.position);
        // The lens becomes an angle in degrees: 50 gives 48. A lens of 0 has no meaning here.
        Track(w, kFovTrack, {2400.0f / camera.lens});
        Track(w, kRollTrack, {camera.bank});
        w.End();
        w.Begin(kTargetNode);
        NodeHeader(w, id, camera.name);
        PositionTrack(w, camera.target);
        w.End();
    }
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
    for (const MaterialDesc& m : scene.materials) WriteMaterial(w, m);
    if (scene.ambient) ColorIn(w, kAmbientLight, *scene.ambient, false);
    for (const MeshDesc& m : scene.meshes) WriteMeshObject(w, m);
    for (const LightDesc& l : scene.lights) WriteLightObject(w, l);
    for (const CameraDesc& c : scene.cameras) WriteCameraObject(w, c);
    // The edit section must close before the key-framer opens, as both are direct children of the
    // main chunk.
    w.End();
    if (scene.keyframer) WriteKeyframer(w, scene);
    // Closing the main chunk last makes its length cover the whole file.
    w.End();
    return w;
}

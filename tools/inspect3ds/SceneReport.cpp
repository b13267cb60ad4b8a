/*
 * Turns a loaded scene into plain report values from two sources: the live scene objects, and the
 * file's own bytes, read a second time for the map names. MakeSceneReport copies objects, lights,
 * cameras and paths from the scene and gets the materials from ReadMaterialMaps. That hands the
 * bytes to a ChunkWalk, which descends through the nested chunks and collects a MaterialReport for
 * each material chunk it reaches. MakeSceneReport then joins the two sources by material name to
 * mark which maps are loaded.
 */
#include "tools/inspect3ds/SceneReport.h"

#include "3deng_dx8/3dgeom/TriMesh.h"
#include "3deng_dx8/SceneLoader/Chunks.h"
#include "3deng_dx8/SceneLoader/FileIO.h"
#include "3deng_dx8/SceneLoader/SceneLoader.h"
#include "3deng_dx8/objects/Camera.h"
#include "3deng_dx8/objects/Object.h"
#include "3deng_dx8/objects/PointLight.h"
#include "3deng_dx8/objects/Scene.h"
#include "3deng_dx8/objects/TargetSpotLight.h"
#include "platform/files/InputFile.h"

namespace {

// A bounded view of the file's bytes: every read checks against the end it is given.
class ChunkWalk {
public:
    explicit ChunkWalk(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

    // Steps through sibling chunks and recurses only into main and editor chunks, whose children
    // start right after the 6-byte header. Passing h.end as the limit keeps a child from reaching
    // past its parent.
    void Walk(std::size_t begin, std::size_t end, std::vector<MaterialReport>& out) const {
        std::size_t pos = begin;
        Header h;
        while (ReadHeader(pos, end, h)) {
            if (h.id == Chunk_Main || h.id == Chunk_Edit) Walk(pos + 6, h.end, out);
            if (h.id == Chunk_Edit_Material) out.push_back(Material(pos + 6, h.end));
            pos = h.end;
        }
    }

    std::size_t Size() const { return bytes_.size(); }

private:
    struct Header {
        std::uint16_t id = 0;
        std::size_t end = 0;
    };

    // Decodes a little-endian 2-byte id and 4-byte length; the length counts the header itself.
    // Bytes 4D 4D 10 00 00 00 at pos 0 give id 0x4D4D and end 16, with the contents from 6.
    bool ReadHeader(std::size_t pos, std::size_t end, Header& h) const {
        if (pos > end || end - pos < 6) return false;
        h.id = static_cast<std::uint16_t>(bytes_[pos] | (bytes_[pos + 1] << 8));
        std::uint32_t length = 0;
        for (int i = 0; i < 4; ++i) length |= std::uint32_t(bytes_[pos + 2 + i]) << (8 * i);
        // A length of 0 would leave the callers' pos in place and loop forever. Comparing with end
        // - pos, not pos + length with end, cannot overflow.
        if (length < 6 || length > end - pos) return false;
        h.end = pos + length;
        return true;
    }

    // Stops at the terminating zero or the chunk's end, so an unterminated name stays inside its
    // chunk.
    std::string Name(std::size_t pos, std::size_t end) const {
        std::string text;
        while (pos < end && bytes_[pos] != 0) text.push_back(static_cast<char>(bytes_[pos++]));
        return text;
    }

    // Doubles as the test for a map chunk: Material skips the ids that give -1.
    static int SlotOf(std::uint16_t id) {
        switch (id) {
            case Chunk_Mat_TextureMap: return TextureMap;
            case Chunk_Mat_TextureMap2: return TextureMap2;
            case Chunk_Mat_OpacityMap: return OpacityMap;
            case Chunk_Mat_SelfIlluminationMap: return SelfIlluminationMap;
            case Chunk_Mat_BumpMap: return BumpMap;
            case Chunk_Mat_ReflectionMap: return ReflectionMap;
            default: return -1;
        }
    }

    MaterialReport Material(std::size_t begin, std::size_t end) const {
        MaterialReport material;
        std::size_t pos = begin;
        Header h;
        while (ReadHeader(pos, end, h)) {
            if (h.id == Chunk_Mat_Name) material.name = Name(pos + 6, h.end);
            int slot = SlotOf(h.id);
            if (slot >= 0) {
                std::size_t sub = pos + 6;
                Header s;
                while (ReadHeader(sub, h.end, s)) {
                    if (s.id == Chunk_Map_FileName) {
                        material.maps.push_back({Name(sub + 6, s.end), slot, false});
                        // The first file name settles the map; a map chunk without one adds no
                        // entry.
                        break;
                    }
                    sub = s.end;
                }
            }
            pos = h.end;
        }
        return material;
    }

    std::vector<std::uint8_t> bytes_;
};

}  // namespace

const char* SlotName(int slot) {
    switch (slot) {
        case TextureMap: return "texture";
        case TextureMap2: return "texture2";
        case OpacityMap: return "opacity";
        case SelfIlluminationMap: return "selfillum";
        case BumpMap: return "bump";
        case ReflectionMap: return "reflection";
        default: return "other";
    }
}

std::vector<MaterialReport> ReadMaterialMaps(const std::string& fileName) {
    // The scene was loaded from this file already; one that cannot be read now gives no maps.
    std::vector<std::uint8_t> bytes;
    std::string problem;
    ReadInputFile(fileName, kMaxSceneFileBytes, bytes, problem);
    ChunkWalk walk(std::move(bytes));
    std::vector<MaterialReport> materials;
    walk.Walk(0, walk.Size(), materials);
    return materials;
}

SceneReport MakeSceneReport(const std::string& fileName, Scene& scene) {
    SceneReport report;
    report.file = fileName;
    for (Object* object : scene.Objects()) {
        TriMesh* mesh = object->GetMesh();
        report.objects.push_back({object->name, mesh->VertexCount(0), mesh->TriangleCount(0), object->material.name});
    }
    report.materials = ReadMaterialMaps(fileName);
    for (MaterialReport& material : report.materials) {
        // May be null when the table has no such name; the maps then stay unloaded.
        const Material* loaded = FindMaterial(material.name);
        for (MapReport& map : material.maps)
            map.loaded = loaded && map.slot >= 0 && map.slot < TextureSlotCount && loaded->textures[map.slot];
    }
    for (Light* light : scene.lights) {
        if (!light) continue;
        LightReport l;
        l.name = light->name;
        // The two casts are independent, so a light that is both kinds gets its position here and
        // its cone below. One that is not a PointLight keeps the default position.
        if (auto* point = dynamic_cast<PointLight*>(light)) l.position = point->position;
        if (auto* spot = dynamic_cast<TargetSpotLight*>(light)) {
            l.spot = true;
            l.target = spot->target;
            l.hotspot = spot->GetTheta();
            l.falloff = spot->GetPhi();
        }
        l.color = light->GetColor();
        l.multiplier = light->GetMultiplier();
        l.castsShadows = light->CastsShadows();
        report.lights.push_back(l);
    }
    for (Camera* camera : scene.cameras)
        report.cameras.push_back({camera->name, camera->position, camera->target, camera->up, camera->fov});
    for (Path* path : scene.paths) report.paths.push_back({path->name, path->Keys().size()});
    report.ambient = scene.ambient;
    return report;
}

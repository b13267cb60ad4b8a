/*
 * Turns a 3DS file into a Scene, or into one named Object, by walking its chunk headers in file
 * order. Each load reads the file twice: LoadMaterials fills the material table first, then a
 * second walk passes each object chunk to ReadObject, which picks the mesh, light or camera
 * reader. ChunkBounds checks every header of a walk against its parent, and broken data ends in
 * FatalError instead of a return value. Settings, table and bounds live in g_loader and the
 * position in LoaderReader, so loads must not overlap. Normals come last, from a cache file or by
 * computation.
 */
#include "3deng_dx8/SceneLoader/SceneLoader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <type_traits>
#include <utility>
#include <vector>

#include "3deng_dx8/3dengine/GraphicsContext.h"
#include "3deng_dx8/3dgeom/TriMesh.h"
#include "3deng_dx8/FatalError.h"
#include "3deng_dx8/SceneLoader/Chunks.h"
#include "3deng_dx8/math/Matrix.h"
#include "3deng_dx8/objects/Camera.h"
#include "3deng_dx8/objects/CatmullRomPath.h"
#include "3deng_dx8/objects/Object.h"
#include "3deng_dx8/objects/PointLight.h"
#include "3deng_dx8/objects/Scene.h"
#include "3deng_dx8/objects/TargetSpotLight.h"
#include "3deng_dx8/textureman/TextureManager.h"

namespace {

constexpr const char* kModule = "SceneLoader";
constexpr float kAngleScale = 0.0055555557f;  // 1/180: degrees as fractions of 180
constexpr float kDegreesToRadians = 0.017453292f;
// Given to every light made here; the range stored in the file is read and dropped.
constexpr float kLightRange = 1000.0f;

// The chunks the current walk is inside, as the file offsets where they end. A header is
// checked against the innermost chunk that still holds its start; chunks left behind are
// dropped as the walk moves past their ends. The main chunk is not checked against the file:
// other tools write main chunks that claim more than the file holds and leave bytes after
// them, and the walk reads such a file up to its end and stops at the main chunk's end.
class ChunkBounds {
public:
    void Reset() {
        // The UINT64_MAX entry is a floor that stays in the list, so End has a value even before a
        // main chunk is entered.
        ends_.assign(1, UINT64_MAX);
        mainEnd_ = UINT64_MAX;
    }
    void EnterMain(const SceneFile& file, const Chunk& chunk);
    // Checks the header just read and remembers where its chunk ends.
    void Check(const SceneFile& file, const Chunk& chunk);
    // Where the innermost chunk ends.
    std::uint64_t End() const { return ends_.back(); }
    std::uint64_t MainEnd() const { return mainEnd_; }

private:
    std::vector<std::uint64_t> ends_{UINT64_MAX};
    std::uint64_t mainEnd_ = UINT64_MAX;
};

// The context, data folder and cache switch stay as set from one load to the next; the other
// fields are overwritten as files are loaded.
struct LoaderState {
    GraphicsContext* context = nullptr;
    std::string dataFolder;
    std::string sceneFileName;
    std::vector<Material> materialTable;
    bool writeNormalsCache = false;
    std::string currentFile;  // named in fatal data errors
    ChunkBounds bounds;
};

LoaderState g_loader;

// The file named is the last one given to OpenDataFile, so a reader used on its own reports that
// name.
[[noreturn]] void DataError(const char* condition) { FatalError(condition, kModule, g_loader.currentFile); }

void ChunkBounds::EnterMain(const SceneFile& file, const Chunk& chunk) {
    if (chunk.length < 6) DataError("chunk.length >= 6");
    // The offset is just past the header, so the chunk began 6 bytes earlier: offset 6 and length
    // 1000 end at 1000. The sum is 64-bit and does not wrap.
    mainEnd_ = file.Offset() - 6 + chunk.length;
    ends_.assign({UINT64_MAX, mainEnd_});
}

void ChunkBounds::Check(const SceneFile& file, const Chunk& chunk) {
    // Ended chunks go first: with an object ending at 150, a header at 150 drops that entry and is
    // measured against the main chunk. The two lowest entries stay, so the main chunk's end is not
    // lost.
    std::uint64_t start = file.Offset() - 6;
    while (ends_.size() > 2 && start >= ends_.back()) ends_.pop_back();
    if (chunk.length < 6) DataError("chunk.length >= 6");
    // The first test keeps the subtraction from wrapping. A chunk may end exactly where its parent
    // ends.
    if (start > ends_.back() || chunk.length > ends_.back() - start) DataError("chunk fits inside its parent");
    ends_.push_back(start + chunk.length);
}

// Does not return null, since FatalError does not return. It clears eof and the bounds but not
// filePosition; ReadObject and ReadMaterial restart that themselves, and the outer walks go by the
// file's offset.
std::unique_ptr<SceneFile> OpenDataFile(const std::string& fileName) {
    g_loader.currentFile = fileName;
    std::string problem;
    std::unique_ptr<SceneFile> file = SceneFile::Open(fileName, &problem);
    // The message says why as well: a missing file, a pipe, a device or a missing data folder
    // each want something else done about them.
    if (!file) FatalError("file != NULL", kModule, fileName + ": " + problem);
    LoaderReader().eof = false;
    g_loader.bounds.Reset();
    return file;
}

// Reads the first header of a file: false unless it begins a main chunk.
bool EnterMainChunk(SceneFile& file) {
    Chunk chunk = ReadChunkHeader(file);
    if (LoaderReader().eof || chunk.id != Chunk_Main) return false;
    g_loader.bounds.EnterMain(file, chunk);
    return true;
}

// Reads the next header of a walk. False at the end of the file or of the main chunk (nothing
// to act on).
bool NextChunk(SceneFile& file, Chunk& chunk) {
    // Asked before reading, so bytes after the main chunk are not taken for a header.
    if (file.Offset() >= g_loader.bounds.MainEnd()) return false;
    chunk = ReadChunkHeader(file);
    // Must come before Check: a header cut short reads as zeros, and its length would be reported
    // as broken data instead of ending the walk.
    if (LoaderReader().eof) return false;
    g_loader.bounds.Check(file, chunk);
    return true;
}

// Fixed-size fields and counted records must lie inside the chunk that holds them.
void RequireBytes(const SceneFile& file, std::uint64_t count) {
    // With the end at 100 and the offset at 90, a count of 10 passes and 11 fails. This looks at
    // the chunk alone; a file that ends earlier shows up in eof.
    std::uint64_t end = g_loader.bounds.End();
    if (file.Offset() > end || count > end - file.Offset()) DataError("count fits inside its chunk");
}

// ReadString, but the zero must come before the innermost chunk ends.
std::string ReadName(SceneFile& file) {
    std::string text;
    for (;;) {
        if (file.Offset() >= g_loader.bounds.End()) DataError("name ends inside its chunk");
        // At the end of the file ReadByte gives zero, which ends the name here, so callers who
        // care must look at eof.
        std::uint8_t c = ReadByte(file);
        if (c == 0) return text;
        text.push_back(static_cast<char>(c));
    }
}

Vector3 ReadPoint(SceneFile& file) {
    RequireBytes(file, 12);
    return ReadVector(file, true);
}

float ReadChunkFloat(SceneFile& file) {
    RequireBytes(file, 4);
    return ReadFloat(file);
}

// A colour or percentage sub-chunk: its header must fit where it stands.
Color ReadColorIn(SceneFile& file) {
    // Only the header can be checked beforehand, as its id decides how many bytes follow; the test
    // after the read covers those.
    RequireBytes(file, 6);
    Color c = ReadColorChunk(file);
    if (file.Offset() > g_loader.bounds.End()) DataError("count fits inside its chunk");
    return c;
}

Percentage ReadPercentIn(SceneFile& file) {
    RequireBytes(file, 6);
    Percentage p = ReadPercentChunk(file);
    if (file.Offset() > g_loader.bounds.End()) DataError("count fits inside its chunk");
    return p;
}

// A name from a file, quoted, fit for one line of a message whatever bytes it holds.
std::string PrintableName(const std::string& name) {
    std::string text = "\"";
    for (std::size_t i = 0; i < name.size() && i < 40; ++i) {
        // Unsigned, so that bytes from 0x80 up compare as large values and become '?' like control
        // characters.
        unsigned char c = static_cast<unsigned char>(name[i]);
        text += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
    }
    if (name.size() > 40) text += "...";
    return text + "\"";
}

// Reads `count` records of `fields` floats or words each, a batch at a time, and hands each
// record to `use` with its index. The caller has checked that the chunk holds them all.
template <typename Field, typename Use>
void ForEachBatch(SceneFile& file, std::size_t count, std::size_t fields, Use&& use) {
    // Holds 1024 records of three floats, 1536 of two, or 768 of four words. 2000 vertices thus
    // take two reads, 1024 and then 976 records.
    constexpr std::size_t kBatchFields = 3072;
    Field batch[kBatchFields];
    const std::size_t perBatch = kBatchFields / fields;
    for (std::size_t at = 0; at < count;) {
        const std::size_t records = std::min(perBatch, count - at);
        if constexpr (std::is_same_v<Field, float>)
            ReadFloats(file, batch, records * fields);
        else
            ReadWords(file, batch, records * fields);
        // The pointer refers to the batch, which the next read overwrites, so `use` must copy what
        // it keeps.
        for (std::size_t r = 0; r < records; ++r) use(at + r, batch + r * fields);
        at += records;
    }
}

float RowLength(const Vector3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// Gathers an object's geometry from its sub-chunks, then makes either a path or a mesh object in
// `item` and returns the matching code. It relies on ReadObject having set filePosition relative
// to the object chunk, which is what the loop compares with the chunk's length.
int ReadMesh(SceneFile& file, const Chunk& objectChunk, const std::string& name, LoadedItem& item) {
    std::vector<Vertex> vertices;
    std::vector<Triangle> triangles;
    Material material;
    Matrix3x3 axes;
    Vector3 origin;
    bool hasFaces = false;
    ReaderState& reader = LoaderReader();

    while (reader.filePosition < objectChunk.length) {
        if (reader.eof) DataError("!eof");
        Chunk chunk;
        if (!NextChunk(file, chunk)) DataError("!eof");
        switch (chunk.id) {
            case Chunk_Obj_Mesh: break;  // its sub-chunks follow in this same loop
            case Chunk_Mesh_Vertices: {
                RequireBytes(file, 2);
                std::uint16_t n = ReadWord(file);
                // The products are 64-bit; n is at most 65535, so a mesh asks for no more than
                // 786420 bytes here.
                RequireBytes(file, 12ull * n);
                vertices.assign(n, Vertex());
                ForEachBatch<float>(file, n, 3, [&](std::size_t at, const float* f) {
                    vertices[at].position = Vector3(f[0], f[2], f[1]);  // the file's Z is the engine's Y
                });
                break;
            }
            case Chunk_Mesh_Faces: {
                // Set by the chunk itself, so even a list of zero faces makes a mesh and not a
                // path.
                hasFaces = true;
                RequireBytes(file, 2);
                std::uint16_t m = ReadWord(file);
                RequireBytes(file, 8ull * m);
                triangles.assign(m, Triangle());
                // a, b, c and the edge flags, which are dropped. Second and third exchanged:
                // the faces stay front-facing after the axis swap.
                ForEachBatch<std::uint16_t>(file, m, 4, [&](std::size_t at, const std::uint16_t* w) {
                    Triangle& t = triangles[at];
                    t.indices[0] = w[0];
                    t.indices[1] = w[2];
                    t.indices[2] = w[1];
                });
                break;
            }
            case Chunk_Mesh_FaceMaterial: {
                std::string materialName = ReadName(file);
                // Copied, as the table may be replaced later. An unknown name keeps the material
                // so far, and the last known one wins: the mesh has one material, so the face list
                // is skipped.
                if (const Material* found = FindMaterial(materialName)) material = *found;
                RequireBytes(file, 2);
                std::uint16_t k = ReadWord(file);
                RequireBytes(file, 2ull * k);
                Skip(file, 2u * k);
                break;
            }
            case Chunk_Mesh_MapCoords: {
                RequireBytes(file, 2);
                // The vertices must already be read, as the coordinates go into those records; a
                // chunk that comes earlier fails here unless its count is zero.
                if (static_cast<dword>(ReadWord(file)) != vertices.size())
                    DataError("(dword)ReadWord(file) == VertexCount");
                RequireBytes(file, 8ull * vertices.size());
                ForEachBatch<float>(file, vertices.size(), 2, [&](std::size_t at, const float* uv) {
                    // Both sets get the same pair with v negated: (0.25, 0.75) is stored as (0.25,
                    // -0.75).
                    vertices[at].tex[0] = Vector2(uv[0], -uv[1]);
                    vertices[at].tex[1] = Vector2(uv[0], -uv[1]);
                });
                break;
            }
            case Chunk_Mesh_LocalAxes: {
                // Four triples of floats: three axes and the origin, 12 bytes each.
                RequireBytes(file, 48);
                Vector3 xAxis = ReadVector(file, true);
                Vector3 yAxis = ReadVector(file, true);
                Vector3 zAxis = ReadVector(file, true);
                origin = ReadVector(file, true);
                // The file's Z axis is the engine's Y axis.
                axes.SetRow(0, xAxis);
                axes.SetRow(1, zAxis);
                axes.SetRow(2, yAxis);
                break;
            }
            default: SkipChunk(file, chunk); break;
        }
    }

    // Without a face chunk the vertices are the keys of a path, in file order; any axes and origin
    // read are not applied.
    if (!hasFaces) {
        auto path = std::make_unique<CatmullRomPath>();
        path->name = name;
        for (const Vertex& v : vertices) path->AddKey(v.position);
        item.path = std::move(path);
        return LoadedPath;
    }

    // Checked after the walk because faces may stand before the vertices in the file. Later code
    // can then index the vertex array without a test.
    for (const Triangle& t : triangles)
        for (std::uint16_t index : t.indices)
            if (index >= vertices.size()) DataError("face index < VertexCount");

    for (int i = 0; i < 3; ++i) {
        Vector3 row = axes.GetRow(i);
        // Takes the scale out of the axes: a row of length 2 is multiplied by 0.5. The vertices
        // are not rescaled, so the mesh keeps the size it has in the file.
        float scale = 1.0f / RowLength(row);
        axes.SetRow(i, Vector3(row.x * scale, row.y * scale, row.z * scale));
    }
    Matrix3x3 rotation = axes;
    rotation.Orthogonalize();
    // The transpose of an orthogonal matrix is its inverse, so this undoes the object's rotation.
    Matrix4x4 toLocal(rotation.Transposed());
    for (Vertex& v : vertices) {
        // File vertices are in world space. With origin (10, 0, 0) and unrotated axes, (12, 1, 0)
        // becomes (2, 1, 0); the rotation and translation set on the object below put it back in
        // its place.
        Vector3 p = v.position - origin;
        p.TransformPoint(toLocal);
        v.position = p;
    }

    auto object = std::make_unique<Object>(g_loader.context, 1);
    object->name = name;
    // Moves the arrays into the mesh, so the local vectors must not be used after this. Normals
    // are still unset; LoadScene and LoadObject see to them.
    object->GetMesh()->SetData(std::move(vertices), std::move(triangles));
    object->material = material;
    object->SetRotation(Matrix4x4(rotation));
    object->SetTranslation(origin.x, origin.y, origin.z);
    item.object = std::move(object);
    return LoadedMesh;
}

}  // namespace

// Must be set before loading: LoadScene, LoadObject and ReadObject give up at once without a
// context.
void SetLoaderContext(GraphicsContext* context) { g_loader.context = context; }
void SetDataFolder(const std::string& folder) { g_loader.dataFolder = folder; }
void SetWriteNormalsCache(bool on) { g_loader.writeNormalsCache = on; }

// Decides whether a map name from a file may be appended to the data folder. Empty names, names
// starting with a slash or backslash, drive prefixes and any ".." component are refused: "a/../b"
// fails, while "a..b" passes.
bool IsSafeMapName(const std::string& name) {
    if (name.empty() || name[0] == '/' || name[0] == '\\') return false;
    if (name.size() >= 2 && name[1] == ':') return false;  // a drive
    std::size_t start = 0;
    // The bound includes size() so that the last component, even an empty one, is looked at before
    // the loop ends.
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos) end = name.size();
        if (name.compare(start, end - start, "..") == 0 && end - start == 2) return false;
        start = end + 1;
    }
    return true;
}

// The first of several materials with the same name wins. The pointer refers into the table and is
// invalid after the next successful LoadMaterials.
const Material* FindMaterial(const std::string& name) {
    for (const Material& m : g_loader.materialTable)
        if (m.name == name) return &m;
    return nullptr;
}

std::size_t MaterialCount() { return g_loader.materialTable.size(); }

// Expects the map chunk's header to be read already, and its percentage and file name to follow in
// that order. Whatever comes after the name is left to the caller's walk, which skips ids it does
// not know.
MaterialMap ReadTextureMap(SceneFile& file, const Chunk& mapChunk) {
    MaterialMap map;
    switch (mapChunk.id) {
        case Chunk_Mat_TextureMap: map.slot = TextureMap; break;
        case Chunk_Mat_TextureMap2: map.slot = TextureMap2; break;
        case Chunk_Mat_OpacityMap: map.slot = OpacityMap; break;
        case Chunk_Mat_SelfIlluminationMap: map.slot = SelfIlluminationMap; break;
        case Chunk_Mat_BumpMap: map.slot = BumpMap; break;
        case Chunk_Mat_ReflectionMap: map.slot = ReflectionMap; break;
        default:
            DataError(
                "ch.id == Chunk_Mat_TextureMap || ch.id == Chunk_Mat_TextureMap2 || "
                "ch.id == Chunk_Mat_OpacityMap || ch.id == Chunk_Mat_BumpMap || "
                "ch.id == Chunk_Mat_ReflectionMap || ch.id == Chunk_Mat_SelfIlluminationMap");
    }
    ReadPercentIn(file);  // the map's strength, not used
    Chunk chunk;
    if (!NextChunk(file, chunk) || chunk.id != Chunk_Map_FileName) DataError("chunk.id == Chunk_Map_FileName");
    map.fileName = ReadName(file);
    return map;
}

Material ReadMaterial(SceneFile& file, const Chunk& materialChunk) {
    if (materialChunk.id != Chunk_Edit_Material) DataError("ch.id == Chunk_Edit_Material");
    Material material;
    ReaderState& reader = LoaderReader();
    // The material's own header is already read and counts towards its length, hence the start at
    // 6.
    reader.filePosition = 6;
    while (reader.filePosition < materialChunk.length && !reader.eof) {
        Chunk chunk;
        if (!NextChunk(file, chunk)) break;
        switch (chunk.id) {
            case Chunk_Mat_Name: material.name = ReadName(file); break;
            case Chunk_Mat_Ambient: material.ambient = ReadColorIn(file); break;
            case Chunk_Mat_Diffuse: material.diffuse = ReadColorIn(file); break;
            case Chunk_Mat_Specular: material.specular = ReadColorIn(file); break;
            case Chunk_Mat_Shininess: {
                Percentage p = ReadPercentIn(file);
                material.power = static_cast<float>(p.percent);
                // A shininess of 0 leaves the switch as it was; 25 gives a power of 25 and turns
                // specular on.
                if (material.power > 0.0f) material.specularEnable = true;
                break;
            }
            case Chunk_Mat_ShininessStrength: {
                Percentage p = ReadPercentIn(file);
                // Scales the colour read so far, so it depends on the specular colour standing
                // earlier in the file; a later one would replace the scaled result.
                material.specular.r *= p.fraction;
                material.specular.g *= p.fraction;
                material.specular.b *= p.fraction;
                break;
            }
            // The file stores transparency: 30 percent gives an opacity of 0.7.
            case Chunk_Mat_Transparency: material.opacity = 1.0f - ReadPercentIn(file).fraction; break;
            case Chunk_Mat_SelfIllumination: material.emissive = Color(ReadPercentIn(file).fraction); break;
            case Chunk_Mat_TextureMap:
            case Chunk_Mat_TextureMap2:
            case Chunk_Mat_OpacityMap:
            case Chunk_Mat_SelfIlluminationMap:
            case Chunk_Mat_BumpMap:
            case Chunk_Mat_ReflectionMap: {
                MaterialMap map = ReadTextureMap(file, chunk);
                IDirect3DTexture8* texture = nullptr;
                TextureManager* textures = g_loader.context ? g_loader.context->GetTextureManager() : nullptr;
                if (textures && IsSafeMapName(map.fileName))
                    texture = textures->LoadTexture((g_loader.dataFolder + map.fileName).c_str());
                // Also reached with a null texture, when there is no texture manager or the name
                // was refused.
                material.SetTexture(texture, map.slot);
                break;
            }
            default: SkipChunk(file, chunk); break;
        }
    }
    return material;
}

// Replaces the material table with the materials of this file. It returns false without a main or
// edit chunk, and the old table then stays.
bool LoadMaterials(const std::string& fileName) {
    std::unique_ptr<SceneFile> file = OpenDataFile(fileName);
    Chunk chunk;
    if (!EnterMainChunk(*file)) return false;
    bool foundEdit = false;
    while (NextChunk(*file, chunk)) {
        if (chunk.id == Chunk_Edit) {
            foundEdit = true;
            break;
        }
        SkipChunk(*file, chunk);
    }
    if (!foundEdit) return false;

    // Filled aside and moved in at the end, so the table is not seen half built.
    std::vector<Material> table;
    while (!LoaderReader().eof) {
        if (!NextChunk(*file, chunk)) break;
        if (chunk.id == Chunk_Edit_Material)
            table.push_back(ReadMaterial(*file, chunk));
        else
            SkipChunk(*file, chunk);
    }
    g_loader.materialTable = std::move(table);
    return true;
}

// Position and colour stand directly in the light chunk, ahead of its sub-chunks, so they are read
// before the walk. `code` tells ReadObject which kind was made.
std::unique_ptr<Light> ReadLight(SceneFile& file, const Chunk& objectChunk, const std::string& name, int& code) {
    Vector3 position = ReadPoint(file);
    Color color = ReadColorIn(file);
    bool spot = false;
    Vector3 target;
    float hotspot = 0.0f, falloff = 0.0f, multiplier = 1.0f;
    bool castsShadows = false;
    ReaderState& reader = LoaderReader();
    while (reader.filePosition < objectChunk.length && !reader.eof) {
        Chunk chunk;
        if (!NextChunk(file, chunk)) break;
        switch (chunk.id) {
            case Chunk_Light_Spot:
                spot = true;
                target = ReadPoint(file);
                // Degrees become fractions of 180: 45 gives 0.25.
                hotspot = ReadChunkFloat(file) * kAngleScale;
                falloff = ReadChunkFloat(file) * kAngleScale;
                break;
            case Chunk_Light_Attenuate: break;
            case Chunk_Light_Shadowed: castsShadows = true; break;
            // Read only to move past the value.
            case Chunk_Light_OuterRange: ReadChunkFloat(file); break;
            case Chunk_Light_Multiplier: multiplier = ReadChunkFloat(file); break;
            default: SkipChunk(file, chunk); break;
        }
    }
    // The kind is known only after the whole walk, since a plain light and a spot light begin
    // alike.
    std::unique_ptr<Light> light;
    if (spot) {
        light = std::make_unique<TargetSpotLight>(position, target, hotspot, falloff, kLightRange, 1.0f, 0.0f, 0.0f);
        code = LoadedSpotLight;
    } else {
        light = std::make_unique<PointLight>(position, kLightRange, 1.0f, 0.0f, 0.0f);
        code = LoadedPointLight;
    }
    light->SetColor(color);
    light->SetCastsShadows(castsShadows);
    light->SetMultiplier(multiplier);
    light->name = name;
    return light;
}

std::unique_ptr<Camera> ReadCamera(SceneFile& file, const std::string& name) {
    // Two points of 12 bytes and two floats of 4; checked once, so the reads below need no tests
    // of their own.
    RequireBytes(file, 32);
    Vector3 position = ReadVector(file, true);
    Vector3 target = ReadVector(file, true);
    float bank = ReadFloat(file);
    float lens = ReadFloat(file);
    Vector3 up(0.0f, 1.0f, 0.0f);
    // The file gives the bank in degrees. A camera without bank keeps (0, 1, 0) exactly, even
    // one whose target is its position.
    if (bank != 0.0f) up.RotateAboutAxis((target - position).Normalized(), bank * kDegreesToRadians);
    auto camera = std::make_unique<Camera>();
    camera->SetPositionTargetUp(position, target, up);
    camera->name = name;
    // The same fraction of 180 as the light angles: a lens of 48 gives 4800 / 48 = 100, stored as
    // about 0.556.
    camera->fov = kAngleScale / lens * 2400.0f * 2.0f;
    return camera;
}

// Reads one object chunk whose header the caller has just taken through NextChunk. The result is
// owned by `item`, and the returned code says which member holds it.
int ReadObject(SceneFile& file, const Chunk& objectChunk, LoadedItem& item) {
    if (!g_loader.context) return LoadedNothing;
    ReaderState& reader = LoaderReader();
    reader.filePosition = 6;
    std::string name = ReadName(file);
    // A name cut off by the end of the file looks finished, because the missing byte reads as
    // zero; only eof tells.
    if (reader.eof) DataError("!eof");
    // An object with nothing after its name: the next header would be the one of whatever
    // follows the object, which would then be lost.
    if (objectChunk.length - reader.filePosition < 6) {
        // ReadName stayed inside the chunk, so the difference cannot wrap. A chunk of 11 named
        // "box" has used 10 bytes, and the one left is skipped.
        Skip(file, objectChunk.length - reader.filePosition);
        return LoadedNothing;
    }
    Chunk chunk;
    if (!NextChunk(file, chunk)) DataError("!eof");
    int code = LoadedNothing;
    switch (chunk.id) {
        case Chunk_Obj_Mesh: code = ReadMesh(file, objectChunk, name, item); break;
        case Chunk_Obj_Light: item.light = ReadLight(file, objectChunk, name, code); break;
        case Chunk_Obj_Camera:
            item.camera = ReadCamera(file, name);
            code = LoadedCamera;
            break;
        default: return LoadedNothing;
    }
    // An object cut off by the end of the file in its last field would be made of zeros.
    if (reader.eof) DataError("!eof");
    return code;
}

// Builds the scene aside and hands it over at the very end, so `sceneOut` is untouched when false
// is returned.
bool LoadScene(const std::string& fileName, std::unique_ptr<Scene>& sceneOut) {
    if (!g_loader.context) return false;
    // A full pass of its own, because ReadMesh looks materials up by name and needs the whole
    // table.
    if (!LoadMaterials(fileName)) return false;
    std::unique_ptr<SceneFile> file = OpenDataFile(fileName);
    g_loader.sceneFileName = fileName;
    auto scene = std::make_unique<Scene>(g_loader.context);

    Chunk chunk;
    if (!EnterMainChunk(*file)) return false;
    while (!LoaderReader().eof) {
        if (!NextChunk(*file, chunk)) break;
        switch (chunk.id) {
            case Chunk_Main:
            case Chunk_Edit: break;  // entered: its contents are the next headers
            case Chunk_Edit_AmbientLight: {
                Color c = ReadColorIn(*file);
                scene->SetAmbientColor(c.r, c.g, c.b, c.a);
                break;
            }
            case Chunk_Edit_Object: {
                LoadedItem item;
                switch (ReadObject(*file, chunk, item)) {
                    // release() hands the raw pointer to the scene; without it `item` would delete
                    // the object at the end of this case.
                    case LoadedMesh: scene->AddObject(item.object.release()); break;
                    case LoadedPointLight:
                    case LoadedSpotLight: {
                        // A scene keeps eight lights; one it cannot take is not kept either.
                        Light* light = item.light.get();
                        // `item` still owns the light during this call; ownership is let go only
                        // once the pointer is found in the scene's list.
                        scene->AddLight(light);
                        bool stored = false;
                        for (Light* held : scene->lights) stored = stored || held == light;
                        if (stored) item.light.release();
                        break;
                    }
                    case LoadedCamera: scene->AddCamera(item.camera.release()); break;
                    case LoadedPath: scene->AddPath(item.path.release()); break;
                    default: break;
                }
                break;
            }
            default:
                // Everything else, the fog chunk among them, is skipped whole.
                SkipChunk(*file, chunk);
                break;
        }
    }
    file.reset();

    const std::string cacheName = g_loader.sceneFileName + ".normals";
    std::string refusal;
    if (!ReadNormals(cacheName, *scene, &refusal)) {
        // An absent cache is the ordinary case; one that is there and unusable is worth a line.
        if (!refusal.empty())
            std::fprintf(stderr, "normals: %s: %s; the normals are computed\n", cacheName.c_str(), refusal.c_str());
        // Runs over every object, since a refused cache may already have overwritten the normals
        // of some meshes.
        for (Object* object : scene->Objects()) object->GetMesh()->ComputeNormals();
        // Written only after computing, so a cache that was accepted is not rewritten.
        if (g_loader.writeNormalsCache) WriteNormals(g_loader.sceneFileName + ".normals", *scene);
    }
    sceneOut = std::move(scene);
    return true;
}

// Walks the file as LoadScene does, but stops at the first mesh with this name. Other objects are
// read in full and dropped with `item`, so broken data ahead of the wanted one is still fatal. The
// normals are computed here, without the cache.
bool LoadObject(const std::string& fileName, const std::string& name, std::unique_ptr<Object>& objectOut) {
    if (!g_loader.context) return false;
    if (!LoadMaterials(fileName)) return false;
    std::unique_ptr<SceneFile> file = OpenDataFile(fileName);
    Chunk chunk;
    if (!EnterMainChunk(*file)) return false;
    while (!LoaderReader().eof) {
        if (!NextChunk(*file, chunk)) break;
        // Entered, not skipped: its contents are the next headers.
        if (chunk.id == Chunk_Edit) continue;
        if (chunk.id != Chunk_Edit_Object) {
            SkipChunk(*file, chunk);
            continue;
        }
        LoadedItem item;
        if (ReadObject(*file, chunk, item) == LoadedMesh && item.object->name == name) {
            item.object->GetMesh()->ComputeNormals();
            objectOut = std::move(item.object);
            return true;
        }
    }
    return false;
}

// Fills in vertex normals from a cache laid out as WriteNormals writes it. False with `refusal`
// untouched means there is no cache; false with a reason means one is there but does not match.
// Unlike the scene readers it does not stop the program, as the normals can be computed instead.
bool ReadNormals(const std::string& fileName, Scene& scene, std::string* refusal) {
    auto refuse = [refusal](std::string why) {
        if (refusal) *refusal = std::move(why);
        return false;
    };
    std::string problem;
    bool absent = false;
    std::unique_ptr<SceneFile> file = SceneFile::Open(fileName, &problem, &absent);
    // No cache at all is the ordinary case; anything else there (a pipe, a folder, a device, a
    // huge file) is one that cannot be used.
    if (!file) return absent ? false : refuse(problem);
    ReaderState& reader = LoaderReader();
    reader.eof = false;
    // Counted from the start of the file here, so it can be compared with the file's size to find
    // the end.
    reader.filePosition = 0;
    const std::uint64_t size = file->Size();

    dword count = ReadDword(*file);
    if (reader.eof) return refuse(size == 0 ? "empty file" : "shorter than its object count");
    if (count != scene.Objects().size())
        return refuse("holds " + std::to_string(count) + " objects, the scene has " +
                      std::to_string(scene.Objects().size()));
    if (reader.filePosition >= size) return true;
    for (;;) {
        std::string name = ReadString(*file);
        dword vertexCount = ReadDword(*file);
        // A record cut short by the end of the file does not fit, whatever it says.
        if (reader.eof) return refuse("ends inside a record");
        Object* object = scene.FindObject(name);
        if (!object) return refuse("names an object the scene lacks (" + PrintableName(name) + ")");
        TriMesh* mesh = object->GetMesh();
        if (vertexCount != mesh->VertexCount(0))
            return refuse("gives " + std::to_string(vertexCount) + " normals for " + PrintableName(name) +
                          ", which has " + std::to_string(mesh->VertexCount(0)) + " vertices");
        // Twelve bytes a normal, multiplied in 64 bits. Tested before EditVertices, so a record
        // that is too short changes nothing in its own mesh.
        if (file->Remaining() < 12ull * vertexCount) return refuse("ends inside the normals of " + PrintableName(name));
        Vertex* vertices = mesh->EditVertices();
        // No axis swap: the cache holds the engine's own axes.
        for (dword i = 0; i < vertexCount; ++i) vertices[i].normal = ReadVector(*file, false);
        if (reader.filePosition >= size) return true;
    }
}

// Layout: the object count, then for each object its name with a closing zero, its vertex count
// and three floats a vertex. One object "box" with 8 vertices takes 4 + 4 + 4 + 96 = 108 bytes.
// ReadNormals depends on this order.
bool WriteNormals(const std::string& fileName, const Scene& scene) {
    std::unique_ptr<OutputFile> file = OutputFile::Create(fileName);
    if (!file) return false;
    WriteDword(*file, static_cast<dword>(scene.Objects().size()));
    for (Object* object : scene.Objects()) {
        TriMesh* mesh = object->GetMesh();
        WriteString(*file, object->name);
        dword vertexCount = mesh->VertexCount(0);
        WriteDword(*file, vertexCount);
        const Vertex* vertices = mesh->Vertices(0);
        for (dword i = 0; i < vertexCount; ++i) {
            WriteFloat(*file, vertices[i].normal.x);
            WriteFloat(*file, vertices[i].normal.y);
            WriteFloat(*file, vertices[i].normal.z);
        }
    }
    // The writes above are not tested one by one; Close returns false if any of them failed.
    return file->Close();
}

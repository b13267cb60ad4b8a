// Writes the fuzzers' seed corpora, one folder each, so mutations start from inside each format
// instead of outside it: scene files that reach every chunk the loader reads (and a few it
// skips), configuration files, normals caches, pictures of every kind the image layer decodes
// and a module from our XM writer.
//
//   fuzz_seeds FOLDER   (writes FOLDER/loader, config, normals, image, module)
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "tests/platform/d3dx/ImageEncode.h"
#include "tests/support/XmFixture.h"
#include "tools/3ds/SceneWriter.h"

namespace {

// A unit box moved along x by offset. The bits of i pick the corner: bit 0 is x, bit 1 is y, bit 2
// is z, so corner 5 is (offset + 1, 0, 1).
MeshDesc Box(const std::string& name, float offset) {
    MeshDesc mesh;
    mesh.name = name;
    for (int i = 0; i < 8; ++i)
        mesh.vertices.push_back({offset + float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1)});
    // Corner numbers follow the bit scheme above. The eight triangles cover the two z sides and
    // the two y sides; the x sides stay open.
    mesh.faces = std::vector<std::array<std::uint16_t, 3>>{{0, 1, 3}, {0, 3, 2}, {4, 6, 7}, {4, 7, 5},
                                                           {0, 4, 5}, {0, 5, 1}, {2, 3, 7}, {2, 7, 6}};
    // One pair per vertex, taken from x and y alone, so corners 4 to 7 repeat the pairs of corners
    // 0 to 3.
    for (int i = 0; i < 8; ++i) mesh.mapCoords.push_back({float(i & 1), float((i >> 1) & 1)});
    // Three unit axes, then a fourth row that moves by the same offset as the vertices.
    mesh.localAxes = std::array<std::array<float, 3>, 4>{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {offset, 0, 0}}};
    // Indices into the eight faces above, split with no overlap. The names must match Red() and
    // Chrome(); a scene that lists only Red() leaves faces 4 to 7 naming a material it does not
    // describe.
    mesh.faceMaterials = {{"Red", {0, 1, 2, 3}}, {"Chrome", {4, 5, 6, 7}}};
    return mesh;
}

MaterialDesc Red() {
    MaterialDesc m;
    m.name = "Red";
    m.ambient = Rgb{0.2f, 0.0f, 0.0f};
    m.diffuse = Rgb{0.8f, 0.1f, 0.1f};
    m.specular = Rgb{0.8f, 0.6f, 0.4f};
    m.shininess = 25;
    m.shininessStrength = 50;
    m.transparency = 30;
    m.selfIllumination = 40;
    m.maps = {{0xA200, "WOOD.JPG", 100}, {0xA210, "mask.png", 50}};
    return m;
}

// Ambient, specular and the percentages stay at the defaults of MaterialDesc, and colours are
// asked for as bytes, unlike Red(). The map ids differ from those of Red(), so the two materials
// together reach six kinds of map.
MaterialDesc Chrome() {
    MaterialDesc m;
    m.name = "Chrome";
    m.byteColors = true;
    m.diffuse = Rgb{0.5f, 0.5f, 0.5f};
    m.maps = {
        {0xA220, "env.jpg", 100}, {0xA33A, "detail.png", 100}, {0xA33D, "glow.png", 100}, {0xA230, "bump.png", 100}};
    return m;
}

// Four points and nothing else: faces, mapping and materials are never set, which makes this an
// object that is only a line of vertices.
MeshDesc Path(const std::string& name) {
    MeshDesc path;
    path.name = name;
    path.vertices = {{0, 0, 0}, {10, 0, 5}, {20, 10, 5}, {30, 10, 0}};
    return path;
}

// Sets the spot fields as well as the plain ones, with the hotspot angle inside the falloff angle.
// Omni() leaves them at their defaults, so the pair gives a light with and without the spot part.
LightDesc Spot() {
    LightDesc light;
    light.name = "Spot01";
    light.position = {1, 2, 3};
    light.color = Rgb{1.0f, 0.9f, 0.8f};
    light.spot = true;
    light.target = {4, 5, 6};
    light.hotspot = 45.0f;
    light.falloff = 90.0f;
    light.shadowed = true;
    light.multiplier = 2.0f;
    return light;
}

LightDesc Omni() {
    LightDesc light;
    light.name = "Omni01";
    light.position = {-5, 0, 10};
    return light;
}

CameraDesc Cam() {
    CameraDesc camera;
    camera.name = "Camera01";
    camera.position = {0, -50, 10};
    camera.target = {0, 0, 0};
    camera.bank = 15.0f;
    camera.lens = 35.0f;
    return camera;
}

// Everything, in the order modelling tools write it, with chunks the loader skips: fog in the
// editor chunk, smoothing groups after the faces, a keyframer section after the editor chunk.
ChunkWriter FullScene() {
    // Begin and End nest like brackets: each End closes the chunk opened last, so a missing or
    // extra one would move everything after it to another level.
    ChunkWriter w;
    w.Begin(0x4D4D);
    w.Begin(0x0002);
    w.Dword(3);
    w.End();
    w.Begin(0x3D3D);
    w.Begin(0x3D3E);
    w.Dword(3);
    w.End();
    WriteMaterial(w, Red());
    WriteMaterial(w, Chrome());
    w.Begin(0x2100);
    WriteColorChunk(w, Rgb{0.1f, 0.1f, 0.2f}, false);
    w.End();
    w.Begin(0x2200);  // fog: near, near density, far, far density, then a colour
    w.Float(1);
    w.Float(0);
    w.Float(100);
    w.Float(1);
    WriteColorChunk(w, Rgb{0.5f, 0.5f, 0.5f}, false);
    w.End();
    // Box01 spans x from 0 to 1 and Box02 from 3 to 4, so the two do not touch.
    WriteMeshObject(w, Box("Box01", 0.0f));
    WriteMeshObject(w, Box("Box02", 3.0f));
    WriteMeshObject(w, Path("Path01"));
    WriteLightObject(w, Spot());
    WriteLightObject(w, Omni());
    WriteCameraObject(w, Cam());
    // Closes 0x3D3D. The keyframer section that follows is therefore its sibling inside 0x4D4D,
    // not its child.
    w.End();
    w.Begin(0xB000);  // keyframer: a header and one object node
    w.Begin(0xB00A);
    w.Word(5);
    w.String("MAXSCENE");
    w.Dword(100);
    w.End();
    w.Begin(0xB002);
    w.Begin(0xB010);
    // The node refers to a mesh by name, so this has to stay the name of a box written above.
    w.String("Box01");
    w.Word(0);
    w.Word(0);
    w.Word(0xFFFF);
    w.End();
    w.End();
    w.End();
    w.End();
    return w;
}

// Reports a failure and returns instead of exiting, so the caller can still write its other seeds.
bool Save(const std::string& folder, const std::string& name, const ChunkWriter& w) {
    if (w.Save(folder + "/" + name)) return true;
    std::fprintf(stderr, "fuzz_seeds: cannot write %s/%s\n", folder.c_str(), name.c_str());
    return false;
}

// A file that cannot be opened ends in the error message too: the failed open marks the stream,
// the write then does nothing and good() is false.
bool SaveBytes(const std::string& folder, const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(folder + "/" + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (out.good()) return true;
    std::fprintf(stderr, "fuzz_seeds: cannot write %s/%s\n", folder.c_str(), name.c_str());
    return false;
}

// Writes the characters alone, without a terminating zero, so a text that lacks its last newline
// reaches the reader that way.
bool SaveText(const std::string& folder, const std::string& name, const std::string& text) {
    return SaveBytes(folder, name, std::vector<std::uint8_t>(text.begin(), text.end()));
}

bool LoaderSeeds(const std::string& folder) {
    bool ok = Save(folder, "full.3ds", FullScene());

    SceneDesc one;
    one.meshes = {Box("Box01", 0.0f)};
    one.materials = {Red()};
    // The call stands before "&& ok" on purpose. With ok in front, one failed file would
    // short-circuit the expression and the later files would not be written.
    ok = Save(folder, "mesh.3ds", WriteScene(one)) && ok;

    SceneDesc placed;
    placed.ambient = Rgb{0.2f, 0.2f, 0.2f};
    placed.lights = {Spot(), Omni()};
    placed.cameras = {Cam()};
    placed.meshes = {Path("PPath01"), Path("TargPath")};
    ok = Save(folder, "lights_cameras_paths.3ds", WriteScene(placed)) && ok;

    SceneDesc empty;
    MeshDesc noFaces = Box("Box01", 0.0f);
    // Assigns an empty face list, where Path() never sets one. The material groups have to go as
    // well, since their indices would point at faces that no longer exist.
    noFaces.faces = std::vector<std::array<std::uint16_t, 3>>{};
    noFaces.faceMaterials.clear();
    empty.meshes = {noFaces};
    ok = Save(folder, "zero_faces.3ds", WriteScene(empty)) && ok;
    return ok;
}

bool ConfigSeeds(const std::string& folder) {
    bool ok = SaveText(folder, "show.conf",
                       "; display settings\n"
                       "resolution = 800x600\nbpp = 32\nrefresh = 60\nzbufferdepth = 24\ndevice = hal\n"
                       "tnl = true\nfullscreen = false\nantialiasing = none\nflipchain = double\nvsync = true\n"
                       "dontcareabout = bpp, refresh, zbufferdepth, tnl, aamode, flipchain, vsync\n");
    // Input off the usual path: mixed line ends, a resolution with one number, a repeated key,
    // empty list entries and no final newline. The refresh value is -(2^32 + 1), beyond 32 bits;
    // cut to its low 32 bits it would read as -1.
    ok = SaveText(folder, "odd.conf",
                  "resolution = 1024\r\n bpp = 16\n\tdevice = ref\ndevice = ref\nantialiasing = quality\n"
                  "flipchain = triplebuffering\ndontcareabout = bpp ,refresh,,alpha,\nfullscreen=true\n"
                  "refresh = -4294967297\nvsync = true") &&
         ok;
    return ok;
}

// The cache format: an object count, then per object its name, vertex count and normals.
struct NormalsWriter {
    std::vector<std::uint8_t> bytes;
    void Dword(std::uint32_t v) {
        // Low byte first, whatever the machine: 0x01020304 is stored as 04 03 02 01.
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void Float(float f) {
        std::uint32_t v;
        // Copies the bit pattern without converting the number, so 1.0f goes out as 0x3F800000, in
        // bytes 00 00 80 3F.
        std::memcpy(&v, &f, 4);
        Dword(v);
    }
    // The name ends with a zero byte, then come the count and three floats per vertex. "Box01"
    // with 8 vertices takes 6 + 4 + 96 = 106 bytes; with 0 vertices the record ends after the
    // count.
    void Record(const std::string& name, std::uint32_t vertices) {
        bytes.insert(bytes.end(), name.begin(), name.end());
        bytes.push_back(0);
        Dword(vertices);
        for (std::uint32_t i = 0; i < vertices; ++i) {
            Float(0.0f);
            Float(1.0f);
            Float(0.0f);
        }
    }
};

// Matches the scene the normals fuzzer reads into: Box01 (8 vertices), Heart (6), a second
// Box01 (3), Empty (0).
bool NormalsSeeds(const std::string& folder) {
    // Same names, counts and order as the scene, so a mutation of it starts from a cache that
    // fits.
    NormalsWriter fits;
    fits.Dword(4);
    fits.Record("Box01", 8);
    fits.Record("Heart", 6);
    fits.Record("Box01", 3);
    fits.Record("Empty", 0);
    // The objects come in another order and Box01 appears once. The header still says four, so the
    // data ends where a fourth record would start.
    NormalsWriter reordered;
    reordered.Dword(4);
    reordered.Record("Empty", 0);
    reordered.Record("Heart", 6);
    reordered.Record("Box01", 8);
    // Four bytes in all: the header announces four objects and the file stops there.
    NormalsWriter countOnly;
    countOnly.Dword(4);
    bool ok = SaveBytes(folder, "fits.normals", fits.bytes);
    ok = SaveBytes(folder, "reordered.normals", reordered.bytes) && ok;
    ok = SaveBytes(folder, "count_only.normals", countOnly.bytes) && ok;
    return ok;
}

bool ImageSeeds(const std::string& folder) {
    bool ok = true;
    std::vector<std::uint8_t> grey(16 * 16);
    std::vector<std::uint8_t> rgb(16 * 16 * 3);
    // The product wraps at 256, which gives a repeating ramp: pixel 36 is 252 and pixel 37 is 3.
    for (std::size_t i = 0; i < grey.size(); ++i) grey[i] = static_cast<std::uint8_t>(i * 7);
    for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<std::uint8_t>(i * 13);
    ok = SaveBytes(folder, "grey.jpg", EncodeJpeg(16, 16, 1, grey, 90, false)) && ok;
    ok = SaveBytes(folder, "colour.jpg", EncodeJpeg(16, 16, 3, rgb, 75, false)) && ok;
    ok = SaveBytes(folder, "progressive.jpg", EncodeJpeg(16, 16, 3, rgb, 75, true)) && ok;

    const struct {
        const char* name;
        int colorType;
        int bitDepth;
        bool interlaced;
    } pngs[] = {
        {"rgb.png", PNG_COLOR_TYPE_RGB, 8, false},         {"rgba16.png", PNG_COLOR_TYPE_RGB_ALPHA, 16, false},
        {"grey2.png", PNG_COLOR_TYPE_GRAY, 2, false},      {"grey_alpha.png", PNG_COLOR_TYPE_GRAY_ALPHA, 8, true},
        {"palette4.png", PNG_COLOR_TYPE_PALETTE, 4, true},
    };
    for (const auto& p : pngs) {
        PngPicture picture;
        picture.width = 9;
        picture.height = 7;
        picture.colorType = p.colorType;
        picture.bitDepth = p.bitDepth;
        picture.interlaced = p.interlaced;
        // The size depends on the width, colour type and bit depth, so those are set first. Rows
        // are packed: nine pixels of 2 bits need 18 bits, which rounds up to 3 bytes.
        picture.rows.resize(std::size_t{PngRowBytes(picture)} * picture.height);
        for (std::size_t i = 0; i < picture.rows.size(); ++i) picture.rows[i] = static_cast<std::uint8_t>(i * 29);
        if (p.colorType == PNG_COLOR_TYPE_PALETTE) {
            // A 4-bit pixel can hold any index from 0 to 15, and the rows are filled with
            // arbitrary bytes, so the palette needs all 16 entries.
            for (int i = 0; i < 16; ++i)
                picture.palette.push_back(png_color{std::uint8_t(i * 16), std::uint8_t(255 - i * 16), 7});
            // Shorter than the palette, which PNG allows: entries 3 to 15 count as opaque.
            picture.paletteAlpha = {0, 128, 255};
        }
        ok = SaveBytes(folder, p.name, EncodePng(picture)) && ok;
    }
    return ok;
}

bool ModuleSeeds(const std::string& folder) {
    return SaveBytes(folder, "fixture.xm", lumare::test::FixtureModuleBytes(16));
}

}  // namespace

// Exit code 2 means wrong usage, 1 that at least one seed could not be written, 0 that all were.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    // The result is ignored because the folder may exist from an earlier run. If it really cannot
    // be made, the writes below fail and report it. mkdir creates one level only, so this must
    // come before the subfolders.
    mkdir(folder.c_str(), 0755);
    const struct {
        const char* name;
        bool (*write)(const std::string&);
    } kinds[] = {{"loader", LoaderSeeds},
                 {"config", ConfigSeeds},
                 {"normals", NormalsSeeds},
                 {"image", ImageSeeds},
                 {"module", ModuleSeeds}};
    bool ok = true;
    for (const auto& kind : kinds) {
        const std::string sub = folder + "/" + kind.name;
        mkdir(sub.c_str(), 0755);
        // The writer runs first, so a failure in one kind does not keep the others from being
        // written.
        ok = kind.write(sub) && ok;
    }
    return ok ? 0 : 1;
}

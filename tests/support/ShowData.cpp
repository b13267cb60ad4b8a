/*
 * Builds two scenes in memory, turns each into a 3DS file with WriteScene, and saves them with
 * flat grey pictures and a module under data/. Each scene item is checked with Left before it is
 * added, so a name in the list never reaches its scene, while the pictures and the module are
 * written whatever the list says. Paths are relative, so the caller must already be in the folder
 * it wants filled.
 */
#include "tests/support/ShowData.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "tests/platform/d3dx/ImageEncode.h"
#include "tests/support/XmFixture.h"
#include "tools/3ds/SceneWriter.h"

namespace {

// True when the item is to be omitted. Names must match exactly, and one that matches nothing has
// no effect.
bool Left(const std::vector<std::string>& without, const std::string& name) {
    return std::find(without.begin(), without.end(), name) != without.end();
}

MeshDesc Triangle(const std::string& name, float size) {
    MeshDesc mesh;
    mesh.name = name;
    // Lies in the plane y = 0, with size as half the width: 50 gives corners from -50 to 50 in x
    // and z.
    mesh.vertices = {{-size, 0, -size}, {size, 0, -size}, {0, 0, size}};
    mesh.faces = std::vector<std::array<std::uint16_t, 3>>{{0, 1, 2}};
    mesh.mapCoords = {{0, 0}, {1, 0}, {0.5f, 1}};
    return mesh;
}

// Only vertices are filled in: they are the path's keys in order, and there are no faces.
MeshDesc PathOf(const std::string& name, std::vector<std::array<float, 3>> keys) {
    MeshDesc path;
    path.name = name;
    path.vertices = std::move(keys);
    return path;
}

void Save(const std::string& file, const std::vector<std::uint8_t>& bytes) {
    // The temporary stream closes at the end of this statement, so the file is complete on return.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> Jpeg(std::uint8_t grey) {
    return EncodeJpeg(8, 8, 1, std::vector<std::uint8_t>(8 * 8, grey), 90, false);
}

std::vector<std::uint8_t> Png(std::uint8_t grey) {
    PngPicture picture;
    picture.width = 8;
    picture.height = 8;
    picture.rows.assign(8 * 8 * 3, grey);
    return EncodePng(picture);
}

}  // namespace

void WriteShowData(const std::vector<std::string>& without) {
    std::filesystem::create_directories("data");

    SceneDesc day;
    day.ambient = Rgb{0.9f, 0.9f, 0.9f};
    for (const char* name : {"Sphere", "Heart", "Text"}) {
        if (!Left(without, name)) day.meshes.push_back(Triangle(name, 50.0f));
    }
    const std::vector<std::pair<const char*, std::vector<std::array<float, 3>>>> paths = {
        {"Path01", {{-800, -600, 100}, {-700, -500, 120}, {0, -900, 200}, {600, -300, 150}, {800, 400, 100}}},
        {"TargPath", {{0, 0, 50}, {10, 0, 60}, {40, 20, 80}, {0, 0, 100}}},
        {"CPath2", {{800, 400, 100}, {500, 200, 400}, {0, 0, 900}}},
        {"CTarg2", {{0, 0, 100}, {0, 0, 600}, {0, 0, 2000}}},
        {"PPath01", {{900, 0, 0}, {900, 0, 300}, {900, 0, 700}}},
        {"PPath02", {{0, 900, 0}, {0, 900, 300}, {0, 900, 700}}},
        {"PPath03", {{-900, 0, 0}, {-900, 0, 300}, {-900, 0, 700}}},
        {"PPath04", {{0, -900, 0}, {0, -900, 300}, {0, -900, 700}}},
    };
    for (const auto& [name, keys] : paths) {
        if (!Left(without, name)) day.meshes.push_back(PathOf(name, keys));
    }
    // The list says "camera" here, not the object's name Camera01.
    if (!Left(without, "camera"))
        day.cameras.push_back(CameraDesc{"Camera01", {0, -1200, 200}, {0, 0, 100}, 0.0f, 35.0f});
    WriteScene(day).Save("data/tourta.3ds");

    SceneDesc night;
    for (const char* name : {"Plane01", "Orvennia", "Starfield"}) {
        if (!Left(without, name)) night.meshes.push_back(Triangle(name, 8.0f));
    }
    WriteScene(night).Save("data/orvennia.3ds");

    Save("data/star.jpg", Jpeg(200));
    Save("data/loading.jpg", Jpeg(128));
    Save("data/scroller.png", Png(255));
    Save("data/scroller_falloff.png", Png(180));
    // 64 rows of 0.12 s give 7.68 s of music.
    Save("data/ZEP-MOON.XM", lumare::test::FixtureModuleBytes(64));
}

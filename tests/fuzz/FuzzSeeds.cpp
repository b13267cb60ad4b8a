// Writes the fuzzer's seed corpus: small scene files that reach every chunk the loader reads
// (and a few it skips), so mutations start from inside the format instead of outside it.
//
//   fuzz_seeds FOLDER
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tools/3ds/SceneWriter.h"

namespace {

MeshDesc Box(const std::string& name, float offset) {
    MeshDesc mesh;
    mesh.name = name;
    for (int i = 0; i < 8; ++i)
        mesh.vertices.push_back({offset + float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1)});
    mesh.faces = std::vector<std::array<std::uint16_t, 3>>{{0, 1, 3}, {0, 3, 2}, {4, 6, 7}, {4, 7, 5},
                                                            {0, 4, 5}, {0, 5, 1}, {2, 3, 7}, {2, 7, 6}};
    for (int i = 0; i < 8; ++i) mesh.mapCoords.push_back({float(i & 1), float((i >> 1) & 1)});
    mesh.localAxes = std::array<std::array<float, 3>, 4>{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {offset, 0, 0}}};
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

MaterialDesc Chrome() {
    MaterialDesc m;
    m.name = "Chrome";
    m.byteColors = true;
    m.diffuse = Rgb{0.5f, 0.5f, 0.5f};
    m.maps = {{0xA220, "env.jpg", 100}, {0xA33A, "detail.png", 100}, {0xA33D, "glow.png", 100},
              {0xA230, "bump.png", 100}};
    return m;
}

MeshDesc Path(const std::string& name) {
    MeshDesc path;
    path.name = name;
    path.vertices = {{0, 0, 0}, {10, 0, 5}, {20, 10, 5}, {30, 10, 0}};
    return path;
}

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
    WriteMeshObject(w, Box("Box01", 0.0f));
    WriteMeshObject(w, Box("Box02", 3.0f));
    WriteMeshObject(w, Path("Path01"));
    WriteLightObject(w, Spot());
    WriteLightObject(w, Omni());
    WriteCameraObject(w, Cam());
    w.End();
    w.Begin(0xB000);  // keyframer: a header and one object node
    w.Begin(0xB00A);
    w.Word(5);
    w.String("MAXSCENE");
    w.Dword(100);
    w.End();
    w.Begin(0xB002);
    w.Begin(0xB010);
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

bool Save(const std::string& folder, const std::string& name, const ChunkWriter& w) {
    if (w.Save(folder + "/" + name)) return true;
    std::fprintf(stderr, "fuzz_seeds: cannot write %s/%s\n", folder.c_str(), name.c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    mkdir(folder.c_str(), 0755);

    bool ok = Save(folder, "full.3ds", FullScene());

    SceneDesc one;
    one.meshes = {Box("Box01", 0.0f)};
    one.materials = {Red()};
    ok = Save(folder, "mesh.3ds", WriteScene(one)) && ok;

    SceneDesc placed;
    placed.ambient = Rgb{0.2f, 0.2f, 0.2f};
    placed.lights = {Spot(), Omni()};
    placed.cameras = {Cam()};
    placed.meshes = {Path("PPath01"), Path("TargPath")};
    ok = Save(folder, "lights_cameras_paths.3ds", WriteScene(placed)) && ok;

    SceneDesc empty;
    MeshDesc noFaces = Box("Box01", 0.0f);
    noFaces.faces = std::vector<std::array<std::uint16_t, 3>>{};
    noFaces.faceMaterials.clear();
    empty.meshes = {noFaces};
    ok = Save(folder, "zero_faces.3ds", WriteScene(empty)) && ok;

    return ok ? 0 : 1;
}

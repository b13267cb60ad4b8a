#pragma once
// The fixture scene of the viewer's tests, in the file's own Z-up coordinates: a floor of
// 16 x 16 at height 0, a box of 4 x 4 x 3 floating 3 above its middle, one point light high
// above that casts shadows, and a camera looking down at 45 degrees from the front.
#include <array>
#include <cstdint>
#include <vector>

#include "3deng_dx8/math/Matrix.h"
#include "3deng_dx8/math/Vector.h"
#include "3deng_dx8/objects/Camera.h"
#include "tools/3ds/SceneWriter.h"

namespace boxfloor {

inline constexpr Rgb kAmbient{0.25f, 0.25f, 0.25f};
inline constexpr Rgb kLight{0.6f, 0.6f, 0.6f};
inline constexpr Rgb kFloor{0.9f, 0.7f, 0.5f};
inline constexpr Rgb kBox{0.3f, 0.5f, 0.9f};
inline constexpr float kLightHeight = 400.0f;
inline constexpr float kFloorHalf = 8.0f;
inline constexpr float kBoxHalf = 2.0f, kBoxBottom = 3.0f, kBoxTop = 6.0f;

inline SceneDesc Fixture() {
    SceneDesc scene;
    scene.ambient = kAmbient;
    MaterialDesc floor, box;
    floor.name = "Floor";
    floor.ambient = floor.diffuse = kFloor;
    box.name = "Box";
    box.ambient = box.diffuse = kBox;
    scene.materials = {floor, box};

    MeshDesc floorMesh;
    floorMesh.name = "Floor";
    const float f = kFloorHalf;
    floorMesh.vertices = {{-f, -f, 0}, {f, -f, 0}, {f, f, 0}, {-f, f, 0}};
    // Counter-clockwise seen from outside, as modelling tools write them.
    floorMesh.faces = std::vector<std::array<std::uint16_t, 3>>{{0, 1, 2}, {0, 2, 3}};
    floorMesh.faceMaterials = {{"Floor", {0, 1}}};

    // The corners are shared by the faces, so the silhouette is found by vertex index.
    MeshDesc boxMesh;
    boxMesh.name = "Box";
    const float h = kBoxHalf, b = kBoxBottom, t = kBoxTop;
    boxMesh.vertices = {{-h, -h, b}, {h, -h, b}, {h, h, b}, {-h, h, b}, {-h, -h, t}, {h, -h, t}, {h, h, t}, {-h, h, t}};
    boxMesh.faces = std::vector<std::array<std::uint16_t, 3>>{
        {0, 2, 1}, {0, 3, 2},  // bottom
        {4, 5, 6}, {4, 6, 7},  // top
        {0, 1, 5}, {0, 5, 4},  // front (-y)
        {1, 2, 6}, {1, 6, 5},  // right (+x)
        {2, 3, 7}, {2, 7, 6},  // back (+y)
        {3, 0, 4}, {3, 4, 7},  // left (-x)
    };
    boxMesh.faceMaterials = {{"Box", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}}};
    scene.meshes = {floorMesh, boxMesh};

    LightDesc light;
    light.name = "Sun";
    light.position = {0.0f, 0.0f, kLightHeight};
    light.color = kLight;
    light.shadowed = true;
    scene.lights = {light};

    CameraDesc camera;
    camera.name = "Camera01";
    camera.position = {0.0f, -25.0f, 25.0f};
    camera.target = {0.0f, 0.0f, 0.0f};
    scene.cameras = {camera};
    return scene;
}

// The engine's place for a point given in the file's coordinates.
inline Vector3 EnginePoint(float x, float y, float z) { return Vector3(x, z, y); }

// The view-projection matrix a scene renders with from `camera` (whose view is current): the
// scene's projection is always 4:3.
inline Matrix4x4 ViewProjection(const Camera& camera) {
    Matrix4x4 projection;
    Perspective(projection, camera.fov, 4.0f / 3.0f, camera.near, camera.far);
    return camera.ViewMatrix().Multiply(projection);
}

// The pixel of a width x height picture where `point` (engine coordinates) is drawn.
inline void PixelOf(const Camera& camera, const Vector3& point, int width, int height, int& x, int& y) {
    Vector4 p(point.x, point.y, point.z, 1.0f);
    p.Transform(ViewProjection(camera));
    x = int((p.x / p.w * 0.5f + 0.5f) * float(width));
    y = int((0.5f - p.y / p.w * 0.5f) * float(height));
}

}  // namespace boxfloor

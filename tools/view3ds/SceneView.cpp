/*
 * Prepares a loaded scene for one picture and draws it. SceneBounds measures the vertices,
 * OrbitCamera turns that box into a viewpoint, and UseCamera hands the camera to the scene;
 * AddHeadlight then reads the active camera's position, so it must come after the camera is
 * chosen. KeepOnlyObject belongs before the measuring if the view is to fit the remaining object.
 */
#include "tools/view3ds/SceneView.h"

#include <algorithm>
#include <cmath>

#include "3deng_dx8/3dgeom/TriMesh.h"
#include "3deng_dx8/objects/Camera.h"
#include "3deng_dx8/objects/Object.h"
#include "3deng_dx8/objects/PointLight.h"
#include "3deng_dx8/objects/Scene.h"
#include "tools/inspect3ds/SceneReport.h"
#include "tools/view3ds/OffscreenContext.h"

namespace {
constexpr float kPi = 3.14159265f;
constexpr float kElevation = 25.0f * kPi / 180.0f;
}  // namespace

Bounds SceneBounds(const Scene& scene) {
    Bounds bounds;
    for (const Object* object : scene.Objects()) {
        const TriMesh& mesh = *object->mesh;
        const Matrix4x4 world = object->WorldMatrix();
        const Vertex* vertices = mesh.Vertices(0);
        for (std::uint32_t i = 0; i < mesh.VertexCount(0); ++i) {
            Vector3 p = vertices[i].position;
            p.TransformPoint(world);
            // The first vertex seeds both corners; otherwise the box would also take in whatever
            // point the corners started at.
            if (bounds.empty) {
                bounds.min = bounds.max = p;
                bounds.empty = false;
            }
            bounds.min = Vector3(std::min(bounds.min.x, p.x), std::min(bounds.min.y, p.y), std::min(bounds.min.z, p.z));
            bounds.max = Vector3(std::max(bounds.max.x, p.x), std::max(bounds.max.y, p.y), std::max(bounds.max.z, p.z));
        }
    }
    return bounds;
}

std::unique_ptr<Camera> OrbitCamera(const Bounds& bounds, float degrees) {
    Vector3 centre, half(1.0f, 1.0f, 1.0f);
    if (!bounds.empty) {
        centre = (bounds.min + bounds.max) * 0.5f;
        half = (bounds.max - bounds.min) * 0.5f;
    }
    // A flat or point-like scene still gets a view that holds it.
    const float radius = std::max(half.Length(), 1e-3f);

    auto camera = std::make_unique<Camera>();
    camera->name = "Orbit";
    // The view is 4:3 with camera->fov vertically, so fitting the sphere vertically fits it.
    const float distance = radius / std::sin(camera->fov * 0.5f) * 1.05f;
    const float azimuth = degrees * kPi / 180.0f;
    // Unit vector from the centre to the eye. At 0 degrees it is (0, sin 25, -cos 25), so the
    // camera sits on the -z side and looks along +z; at 90 it sits on the -x side.
    const Vector3 back(-std::sin(azimuth) * std::cos(kElevation), std::sin(kElevation),
                       -std::cos(azimuth) * std::cos(kElevation));
    camera->SetPositionTargetUp(centre + back * distance, centre, Vector3(0.0f, 1.0f, 0.0f));
    // The distance is at least 1.05 radii, so the near plane stays positive and in front of the
    // sphere. With a 60 degree view and radius 1, the distance is 1 / 0.5 * 1.05 = 2.1, near 0.55
    // and far 4.65.
    camera->near = (distance - radius) * 0.5f;
    camera->far = (distance + radius) * 1.5f;
    return camera;
}

bool KeepOnlyObject(Scene& scene, const std::string& name) {
    Object* kept = scene.FindObject(name);
    if (!kept) return false;
    // The list holds dangling pointers from here until assign replaces it, so nothing may walk the
    // scene in between.
    for (Object* object : scene.objects) {
        if (object != kept) delete object;
    }
    scene.objects.assign(1, kept);
    return true;
}

void UseCamera(Scene& scene, std::unique_ptr<Camera> camera) {
    // The pointer is listed before release, so if push_back throws, the unique_ptr still frees the
    // camera.
    scene.cameras.push_back(camera.get());
    scene.activeCamera = camera.release();
}

bool AddHeadlight(Scene& scene) {
    if (!scene.ActiveCamera()) return false;
    // A null slot is a free one. The light is allocated only once a slot is found, so a full scene
    // leaks nothing.
    for (Light* slot : scene.lights) {
        if (slot) continue;
        // The device skips a light beyond its range altogether; this one reaches any scene.
        scene.AddLight(new PointLight(scene.ActiveCamera()->position, 1e30f, 1.0f, 0.0f, 0.0f));
        return true;
    }
    return false;
}

void SwitchShadowsOn(Scene& scene) {
    scene.shadows = true;
    for (Object* object : scene.Objects()) object->castsShadows = true;
}

void RenderFrame(OffscreenContext& target, Scene& scene, D3DCOLOR background) {
    target.BeginFrame(background);
    scene.Render();
    target.EndFrame();
}

std::vector<std::string> MissingMaps(const std::string& fileName, Scene& scene) {
    std::vector<std::string> missing;
    for (const MaterialReport& material : MakeSceneReport(fileName, scene).materials) {
        for (const MapReport& map : material.maps) {
            // A map shared by several materials is listed once, at its first place; the linear
            // search keeps file order.
            if (!map.loaded && std::find(missing.begin(), missing.end(), map.fileName) == missing.end())
                missing.push_back(map.fileName);
        }
    }
    return missing;
}

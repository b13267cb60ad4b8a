#pragma once
// What a scene file becomes: its objects in drawing order, up to eight lights, its cameras and
// paths, and its ambient colour. The scene owns all of them. It renders itself with its first
// camera; the caller does what surrounds a frame (clear, present).
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "3deng_dx8/math/Color.h"
#include "3deng_dx8/objects/Camera.h"
#include "3deng_dx8/objects/Light.h"
#include "3deng_dx8/objects/Object.h"
#include "3deng_dx8/objects/Path.h"

class GraphicsContext;

class Scene {
public:
    static constexpr int MaxLights = 8;

    explicit Scene(GraphicsContext* context);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // Takes the first free slot; with all eight taken the light is not stored (the scene does
    // not own it then).
    void AddLight(Light* light);
    // The first camera added becomes the active one.
    void AddCamera(Camera* camera);
    // Objects opaque when added go to the front, transparent ones to the back, so every opaque
    // object draws before every transparent one. Later fading does not move an object.
    void AddObject(Object* object);
    void AddPath(Path* path);
    // Unclamped.
    void SetAmbientColor(float r, float g, float b, float a);

    Camera* ActiveCamera() const { return activeCamera; }
    const std::deque<Object*>& Objects() const { return objects; }
    // The first match in list order, compared byte for byte (case-sensitive), or null.
    Object* FindObject(const std::string& text) const;
    Path* FindPath(const std::string& text) const;

    // Applies the lights at device indices 0, 1, ... in slot order and disables the index just
    // after the last one.
    void ApplyLights();
    // Ambient, camera view and projection, lights, shadows (when on), every object, light
    // markers (when on). Without a camera only the ambient colour is set.
    void Render();
    // The stencil passes of every shadow-casting light (volumes must have been built).
    void RenderShadows();

    GraphicsContext* context;
    Light* lights[MaxLights] = {};
    std::vector<Camera*> cameras;
    std::deque<Object*> objects;
    std::vector<Path*> paths;
    Camera* activeCamera = nullptr;
    bool shadows = false;
    bool drawLights = false;
    float gizmoSize = 10.0f;
    Color ambient{0.0f, 0.0f, 0.0f, 1.0f};
};

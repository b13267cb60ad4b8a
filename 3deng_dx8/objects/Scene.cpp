/*
 * Draws a frame from the objects, lights and camera it holds. Render sets up the camera and
 * lights, then, with shadows on, has the objects build their volumes before RenderShadows counts
 * them in the stencil. RenderShadows leaves the stencil test on, so the object loop that follows
 * in Render adds the full lighting only to unshadowed pixels.
 */
#include "3deng_dx8/objects/Scene.h"

#include <bit>

#include "3deng_dx8/3dengine/GraphicsContext.h"
#include "3deng_dx8/math/Matrix.h"

namespace {
// 4/3 one unit in the last place low (bits 0x3FAAAAAA), whatever the screen's shape.
const float SceneAspect = std::bit_cast<float>(0x3FAAAAAAu);
}  // namespace

Scene::Scene(GraphicsContext* context_) : context(context_) {}

// Everything added must be heap-allocated, added once and deleted nowhere else. Empty light slots
// are null, which delete ignores.
Scene::~Scene() {
    for (Object* object : objects) delete object;
    for (Light* light : lights) delete light;
    for (Camera* camera : cameras) delete camera;
    for (Path* path : paths) delete path;
}

void Scene::AddLight(Light* light) {
    for (Light*& slot : lights) {
        if (!slot) {
            slot = light;
            return;
        }
    }
}

void Scene::AddCamera(Camera* camera) {
    cameras.push_back(camera);
    if (!activeCamera) activeCamera = camera;
}

// Opaque objects end up in reverse order of adding, transparent ones in order: opaque A and B,
// then transparent C and D, draw as B, A, C, D. FindObject searches in that same order.
void Scene::AddObject(Object* object) {
    if (object->material.opacity < 1.0f) {
        objects.push_back(object);
    } else {
        objects.push_front(object);
    }
}

void Scene::AddPath(Path* path) { paths.push_back(path); }

void Scene::SetAmbientColor(float r, float g, float b, float a) {
    ambient.r = r;
    ambient.g = g;
    ambient.b = b;
    ambient.a = a;
}

Object* Scene::FindObject(const std::string& text) const {
    for (Object* object : objects) {
        if (object->name == text) return object;
    }
    return nullptr;
}

Path* Scene::FindPath(const std::string& text) const {
    for (Path* path : paths) {
        if (path->name == text) return path;
    }
    return nullptr;
}

void Scene::ApplyLights() {
    DWORD index = 0;
    for (Light* light : lights) {
        if (light) light->Apply(index++, context);
    }
    context->GetDevice()->LightEnable(index, FALSE);
}

void Scene::Render() {
    context->SetAmbient(ambient);
    if (!activeCamera) return;

    activeCamera->UpdateView();
    context->SetViewMatrix(activeCamera->ViewMatrix());
    Matrix4x4 projection;
    Perspective(projection, activeCamera->fov, SceneAspect, activeCamera->near, activeCamera->far);
    context->SetProjectionMatrix(projection);
    ApplyLights();

    if (shadows) {
        Light* casters[MaxLights];
        std::uint32_t casterCount = 0;
        for (Light* light : lights) {
            // At most MaxLights entries, so the array cannot overflow. Slot order matters:
            // RenderShadows numbers the volumes by counting casters the same way.
            if (light && light->CastsShadows()) casters[casterCount++] = light;
        }
        for (Object* object : objects) {
            if (object->CastsShadows()) object->BuildShadowVolumes(casters, casterCount);
        }
        RenderShadows();
    }

    for (Object* object : objects) object->Render();

    if (shadows) {
        // Ends the test that RenderShadows left on; otherwise the light markers below would be cut
        // away in shadowed areas.
        context->SetStencilTest(false);
        context->SetStencilFunc(D3DCMP_ALWAYS);
    }
    if (drawLights) {
        for (Light* light : lights) {
            if (light) light->DrawGizmo(context, gizmoSize);
        }
    }
}

void Scene::RenderShadows() {
    IDirect3DDevice8* device = context->GetDevice();
    auto drawVolumes = [this](std::uint32_t k) {
        for (Object* object : objects) {
            TriMesh* volume = object->GetShadowVolume(k);
            if (!volume) continue;
            context->SetWorldMatrix(object->WorldMatrix(), 0);
            context->DrawPrimitives(volume->Vertices(0), volume->VertexCount(0));
        }
    };

    // `k` counts shadow casters only, while `i` is both slot and device index. The latter two
    // agree as long as the used slots have no gap before them, since ApplyLights skips empty ones.
    std::uint32_t k = 0;
    for (DWORD i = 0; i < MaxLights; ++i) {
        Light* light = lights[i];
        if (!light || !light->CastsShadows()) continue;

        // The whole scene as it looks where this light is blocked.
        context->SetAlphaBlending(true);
        device->LightEnable(i, FALSE);
        // Besides the colours, this draw lays down the depth that the volumes are tested against.
        // From the second caster on, the previous light's stencil test is still active, so only
        // pixels not yet shadowed are touched.
        for (Object* object : objects) object->Render();
        device->LightEnable(i, TRUE);
        context->SetAlphaBlending(false);

        // Count in the stencil how often each pixel's view ray enters and leaves the volumes.
        context->SetDepthWrite(false);
        // The volumes must leave no trace but their stencil counts, so neither colour nor depth is
        // written.
        context->SetColorWriteMask(false, false, false, false);
        context->SetLighting(false);
        context->SetStencilTest(true);
        context->SetStencilFunc(D3DCMP_ALWAYS);
        context->SetStencilOps(D3DSTENCILOP_KEEP, D3DSTENCILOP_KEEP, D3DSTENCILOP_INCR);
        drawVolumes(k);
        context->SetFrontFace(3);
        context->SetStencilOps(D3DSTENCILOP_KEEP, D3DSTENCILOP_KEEP, D3DSTENCILOP_DECR);
        // The second draw counts down. A surface inside one volume ends at 1 - 0 = 1, one behind
        // the whole volume at 1 - 1 = 0.
        drawVolumes(k);

        context->SetFrontFace(2);
        context->SetLighting(true);
        context->SetDepthWrite(true);
        context->SetColorWriteMask(true, true, true, true);
        context->SetStencilOps(D3DSTENCILOP_KEEP, D3DSTENCILOP_KEEP, D3DSTENCILOP_KEEP);
        // Only pixels with a count of 0 pass from here on. The counts are not cleared between
        // lights, so a pixel shadowed by an earlier light stays excluded.
        context->SetStencilFunc(D3DCMP_EQUAL);
        context->SetStencilRef(0);
        context->SetLighting(true);
        ++k;
    }
}

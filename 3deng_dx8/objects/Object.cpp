/*
 * Manages an object's mesh, its three transform factors and its shadow volumes. The volumes are
 * built from the world matrix at that moment, so moving the object or a light calls for another
 * build.
 */
#include "3deng_dx8/objects/Object.h"

#include "3deng_dx8/3dengine/GraphicsContext.h"
#include "3deng_dx8/objects/ShadowVolume.h"

Object::Object(GraphicsContext* context_, std::uint8_t copies)
    : context(context_), mesh(std::make_unique<TriMesh>(copies, context_)) {}

Object::~Object() {
    if (vertexShader != MeshVertexFormat && context) context->DeleteVertexShader(vertexShader);
}

void Object::MakePlane(float size, std::uint32_t subdivisions) {
    ::MakePlane(context, size, subdivisions, mesh, mesh->CopyCount());
}

void Object::ResetTransform() {
    translation.SetIdentity();
    rotation.SetIdentity();
    scale.SetIdentity();
}

// The left factor acts first: with scale 2, no rotation and translation (5, 0, 0), the point (1,
// 0, 0) goes to (7, 0, 0).
Matrix4x4 Object::WorldMatrix() const { return scale.Multiply(rotation).Multiply(translation); }

void Object::BuildShadowVolumes(Light* const* lights, std::uint32_t count) {
    // Destroys the old volumes, so pointers obtained earlier from GetShadowVolume become invalid.
    shadowVolumes.clear();
    const Matrix4x4 world = WorldMatrix();
    for (std::uint32_t i = 0; i < count; ++i) shadowVolumes.push_back(BuildShadowVolume(*mesh, *lights[i], world));
}

TriMesh* Object::GetShadowVolume(std::uint32_t k) {
    return k < shadowVolumes.size() ? shadowVolumes[k].get() : nullptr;
}

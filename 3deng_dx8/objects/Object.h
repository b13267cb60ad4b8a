#pragma once
// One drawable thing: a mesh (owned), a material, a transform kept as three separate factors,
// a name and the device states it sets when drawn. The world matrix is scale * rotation *
// translation: a vertex is scaled, then rotated, then moved, and each factor accumulates its
// own operations, so an object can spin in place while it travels.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "3deng_dx8/3dgeom/TriMesh.h"
#include "3deng_dx8/math/Matrix.h"
#include "3deng_dx8/objects/Material.h"
#include "platform/d3d8/d3d8.h"

class GraphicsContext;
class Light;

class Object {
public:
    // The context is not owned; the mesh starts empty with `copies` copies.
    explicit Object(GraphicsContext* context, std::uint8_t copies = 1);
    // Deletes the mesh, and the vertex shader when it is a created one (not MeshVertexFormat).
    ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    TriMesh* GetMesh() { return mesh.get(); }
    // Replaces the mesh with a square plane of the same copy count.
    void MakePlane(float size, std::uint32_t subdivisions);

    void ResetTransform();
    void ResetTranslation() { translation.SetIdentity(); }
    void ResetRotation() { rotation.SetIdentity(); }
    void Translate(float x, float y, float z) { translation.Translate(x, y, z); }
    void SetTranslation(float x, float y, float z) { translation.SetTranslation(x, y, z); }
    void RotateXYZ(float ax, float ay, float az) { rotation.RotateXYZ(ax, ay, az); }
    void MultiplyRotation(const Matrix4x4& m) { rotation.MultiplyInPlace(m); }
    void SetRotation(const Matrix4x4& m) { rotation = m; }
    void Scale(float x, float y, float z) { scale.Scale(x, y, z); }
    Matrix4x4 WorldMatrix() const;

    // Sends world matrix, material and the per-object states. Preparing an object whose
    // opacity is below 0.991 switches its depth writes off for good (with autoZWriteOff).
    void Prepare();
    // Draws copy 0 of the mesh from its device buffers.
    void DrawMesh();
    // Prepare, then the texture stages and blending chosen from the material's slots: a first
    // pass of base, second and reflection maps blended with the object's factors, and a second
    // pass multiplying a self-illumination map into the frame. Leaves blending off.
    void Render();

    // Replaces the shadow volumes with one per light, in the order given. The mesh's face
    // normals must be current.
    void BuildShadowVolumes(Light* const* lights, std::uint32_t count);
    // Volume k of the last build, or null.
    TriMesh* GetShadowVolume(std::uint32_t k);
    std::uint32_t ShadowVolumeCount() const { return static_cast<std::uint32_t>(shadowVolumes.size()); }
    bool CastsShadows() const { return castsShadows; }

    static constexpr float AutoZWriteOffOpacity = 0.991f;

    GraphicsContext* context;
    D3DSHADEMODE shadeMode = D3DSHADE_GOURAUD;
    DWORD vertexShader = MeshVertexFormat;
    DWORD pixelShader = 0;
    bool zWrite = true;
    D3DBLEND srcBlend = D3DBLEND_SRCALPHA;
    D3DBLEND destBlend = D3DBLEND_INVSRCALPHA;
    std::unique_ptr<TriMesh> mesh;
    std::vector<std::unique_ptr<TriMesh>> shadowVolumes;
    bool castsShadows = false;
    bool autoZWriteOff = true;
    std::string name;
    Material material;
    Matrix4x4 translation;
    Matrix4x4 rotation;
    Matrix4x4 scale;

private:
    // full: at least four texture stages, so the second texture has one.
    void RenderPasses(bool full);
};

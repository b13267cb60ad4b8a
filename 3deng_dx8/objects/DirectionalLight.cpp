/*
 * Turns a directional light into a device light record and draws a small pyramid as its marker.
 * Both uses combine the stored direction with directionMatrix. Drawing the marker changes context
 * state, so the order of setup, draw and reset matters.
 */
#include "3deng_dx8/objects/DirectionalLight.h"

#include "3deng_dx8/3dengine/GraphicsContext.h"
#include "3deng_dx8/3dgeom/Vertex.h"
#include "3deng_dx8/objects/Material.h"

Vector3 DirectionalLight::GetDirection() {
    Vector3 d = direction;
    // Works on a copy, so repeated calls do not accumulate the transform. The result is not
    // normalised.
    d.TransformPoint(directionMatrix);
    return d;
}

void DirectionalLight::Apply(DWORD index, GraphicsContext* context) {
    D3DLIGHT8 record = BaseRecord();
    record.Type = D3DLIGHT_DIRECTIONAL;
    const Vector3 d = GetDirection();
    record.Direction = {d.x, d.y, d.z};
    Send(index, context, record);
}

void DirectionalLight::DrawGizmo(GraphicsContext* context, float /*size*/) {
    const Vertex vertices[4] = {
        Vertex(Vector3(0.0f, 0.0f, 0.1f), 0.0f, 0.0f, 0x00FF0000),
        Vertex(Vector3(0.03f, 0.03f, 0.0f), 0.0f, 0.0f, 0x000000FF),
        Vertex(Vector3(-0.03f, 0.03f, 0.0f), 0.0f, 0.0f, 0x000000FF),
        Vertex(Vector3(0.0f, -0.03f, 0.0f), 0.0f, 0.0f, 0x000000FF),
    };
    // Three sides share the tip, vertex 0; the last triangle closes the base.
    const std::uint16_t indices[12] = {0, 1, 2, 0, 2, 3, 0, 3, 1, 1, 3, 2};

    context->SetMaterial(Material(0.9f, 0.8f, 0.3f, 1.0f).DeviceMaterial());
    context->SetTexture(0, nullptr);
    context->SetColorVertex(true);
    context->SetLighting(false);
    context->SetDepthTest(false);
    // The basis has direction as row 2, so the tip at (0, 0, 0.1) lands at 0.1 * direction before
    // directionMatrix applies.
    context->SetWorldMatrix(Matrix4x4(Matrix3x3::BasisFromDirection(direction)).Multiply(directionMatrix), 0);

    // The marker keeps its size on screen whatever scale the view carries.
    const Matrix4x4 saved = context->GetViewMatrix();
    Matrix4x4 view = saved;
    // A view row of (2, 0, 0, 0) becomes (1, 0, 0, 0), which removes the scale.
    for (int row = 0; row < 4; ++row) view.SetRow(row, view.GetRow(row).Normalized());
    context->SetViewMatrix(view);
    context->DrawIndexedPrimitives(vertices, indices, 4, 12);
    context->SetViewMatrix(saved);

    // Only the view is saved and put back; these states end at fixed values, whatever the caller
    // had set.
    context->SetDepthTest(true);
    context->SetLighting(true);
    context->SetColorVertex(false);
}

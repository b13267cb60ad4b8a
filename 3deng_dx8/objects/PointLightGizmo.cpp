// The marker of point and spot lights: an additive, camera-facing flare.
#include <cstdint>

#include "3deng_dx8/3dengine/GraphicsContext.h"
#include "3deng_dx8/3dgeom/Vertex.h"
#include "3deng_dx8/objects/PointLight.h"
#include "3deng_dx8/textureman/TextureManager.h"

void PointLight::DrawGizmo(GraphicsContext* context, float size) {
    // The quad is centred on the origin, so a size of 10 puts its corners at -5 and 5.
    const float h = size / 2.0f;
    const std::uint32_t argb = color.Scaled(multiplier).ToARGB();
    const Vertex vertices[4] = {
        Vertex(Vector3(-h, h, 0.0f), 0.0f, 0.0f, argb),
        Vertex(Vector3(h, h, 0.0f), 1.0f, 0.0f, argb),
        Vertex(Vector3(h, -h, 0.0f), 1.0f, 1.0f, argb),
        Vertex(Vector3(-h, -h, 0.0f), 0.0f, 1.0f, argb),
    };
    // Two triangles sharing the diagonal from corner 0 to corner 2.
    const std::uint16_t indices[6] = {0, 2, 1, 0, 3, 2};

    Matrix4x4 world;
    world.SetTranslation(position.x, position.y, position.z);

    context->SetTexture(0, context->GetTextureManager()->LoadTexture("STOCKTEX_BLOB"));
    context->SetColorOp(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT);
    context->SetTexture(1, nullptr);
    context->SetAlphaBlending(true);
    // Adding makes the black parts of the texture invisible, and with depth writes off the quad
    // cannot hide what is drawn later.
    context->SetBlendFactors(D3DBLEND_ONE, D3DBLEND_ONE);
    context->SetColorVertex(true);
    context->SetLighting(false);
    // Moving by `position` before PositionMatrix puts the quad's centre where GetPosition reports
    // the light.
    context->SetWorldMatrix(world.Multiply(PositionMatrix()), 0);
    context->SetDepthWrite(false);
    context->SetBillboard(true);
    context->DrawIndexedPrimitives(vertices, indices, 4, 6);
    // These go back to fixed values, not to whatever the caller had set before.
    context->SetBillboard(false);
    context->SetDepthWrite(true);
    context->SetAlphaBlending(false);
    context->SetLighting(true);
    context->SetColorVertex(false);
    context->SetTexture(0, nullptr);
}

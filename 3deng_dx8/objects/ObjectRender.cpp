// How an object draws itself with the fixed-function pipeline.
#include <cstdint>

#include "3deng_dx8/3dengine/GraphicsContext.h"
#include "3deng_dx8/objects/Object.h"

namespace {
// Maps a camera-space normal's x and y from [-1, 1] to u = 0.5x + 0.5, v = 0.5 - 0.5y.
const Matrix4x4 SphereMapMatrix(0.5f, 0.0f, 0.0f, 0.0f,   //
                                0.0f, -0.5f, 0.0f, 0.0f,  //
                                0.0f, 0.0f, 1.0f, 0.0f,   //
                                0.5f, 0.5f, 0.0f, 1.0f);

// Puts the opacity in all four channels, so the texture factor holds the same value whether a
// stage reads it as colour or as alpha.
std::uint32_t OpacityFactor(float o) { return Color(o, o, o, o).ToARGB(); }
}  // namespace

// Sends the transform, material and shaders that the draws in RenderPasses share. It can clear
// zWrite, so it has to run before RenderPasses tests that flag.
void Object::Prepare() {
    context->SetWorldMatrix(WorldMatrix(), 0);
    context->SetMaterial(material.DeviceMaterial());
    // Never set back: a faded object keeps drawing without depth writes.
    if (autoZWriteOff && material.opacity < AutoZWriteOffOpacity) zWrite = false;
    context->SetSpecular(material.specularEnable);
    context->SetVertexShader(vertexShader);
    context->SetPixelShader(pixelShader);
    context->SetShadeMode(shadeMode);
}

void Object::DrawMesh() { context->DrawBuffers(mesh->VertexBuffer(0), mesh->IndexBuffer(0)); }

void Object::Render() {
    // Devices with fewer than four stages have no room for the second texture.
    RenderPasses(context->textureStageCount >= 4);
}

void Object::RenderPasses(bool full) {
    Prepare();
    mesh->VertexBuffer(0);
    mesh->IndexBuffer(0);

    const Material m = material;
    int textureCount = 0;
    for (IDirect3DTexture8* texture : m.textures) {
        if (texture) ++textureCount;
    }
    const bool faded = m.opacity < 1.0f;

    if (!zWrite) context->SetDepthWrite(false);

    if (textureCount == 0) {
        context->SetTexture(0, nullptr);
        context->SetColorOp(0, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_TEXTURE);
        if (faded) {
            context->SetTextureFactor(OpacityFactor(m.opacity));
            // SELECTARG1 takes the opacity alone; the diffuse alpha named as second argument is
            // ignored.
            context->SetAlphaOp(0, D3DTOP_SELECTARG1, D3DTA_TFACTOR, D3DTA_DIFFUSE);
        } else {
            context->SetAlphaOp(0, D3DTOP_SELECTARG1, D3DTA_CURRENT, D3DTA_TEXTURE);
        }
        context->DisableStage(1);
        // Blending is on even at full opacity, so the object's own blend factors take effect
        // without any fading.
        context->SetAlphaBlending(true);
        context->SetBlendFactors(srcBlend, destBlend);
        DrawMesh();
    } else {
        // First pass: base, second and reflection maps, blended with the object's factors.
        DWORD s = 0;
        // `s` is the next free stage. The maps present are packed from stage 0 without gaps,
        // because the pipeline stops at the first disabled stage: a base and a reflection map with
        // no second map take stages 0 and 1, and stage 2 is disabled.
        if (IDirect3DTexture8* base = m.textures[TextureMap]) {
            context->SetTexture(0, base);
            context->SetColorOp(0, D3DTOP_MODULATE, D3DTA_CURRENT, D3DTA_TEXTURE);
            if (faded) {
                context->SetTextureFactor(OpacityFactor(m.opacity));
                // Fading scales the texture's own alpha: a texel of alpha 0.5 on an object of
                // opacity 0.5 blends with 0.25.
                context->SetAlphaOp(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_TFACTOR);
            } else {
                context->SetAlphaOp(0, D3DTOP_SELECTARG2, D3DTA_CURRENT, D3DTA_TEXTURE);
            }
            context->SetTexCoordIndex(0, 0);
            s = 1;
        }
        if (IDirect3DTexture8* second = m.textures[TextureMap2]; second && full) {
            context->SetTexture(s, second);
            // Added to the result of the stage before; at stage 0, when there is no base map,
            // CURRENT is the diffuse colour. The alpha is passed through, so this map does not
            // change how the object blends.
            context->SetColorOp(s, D3DTOP_ADD, D3DTA_CURRENT, D3DTA_TEXTURE);
            context->SetAlphaOp(s, D3DTOP_SELECTARG1, D3DTA_CURRENT, D3DTA_TEXTURE);
            context->SetTexCoordIndex(s, 1);
            ++s;
        }
        if (IDirect3DTexture8* reflection = m.textures[ReflectionMap]) {
            context->SetTexture(s, reflection);
            context->SetColorOp(s, D3DTOP_ADD, D3DTA_CURRENT, D3DTA_TEXTURE);
            context->SetAlphaOp(s, D3DTOP_SELECTARG1, D3DTA_CURRENT, D3DTA_TEXTURE);
            context->SetTextureMatrix(SphereMapMatrix, s);
            context->SetTextureTransformFlags(s, D3DTTFF_COUNT2);
            // Coordinates come from the camera-space normal instead of the mesh, so the reflection
            // shifts as the object or camera turns. A normal with x = y = 0 reads the centre of
            // the map, (0.5, 0.5).
            context->SetTexCoordIndex(s, D3DTSS_TCI_CAMERASPACENORMAL);
            ++s;
        }
        context->SetTexture(s, nullptr);
        context->DisableStage(s);
        if (s > 0) {
            context->SetAlphaBlending(true);
            context->SetBlendFactors(srcBlend, destBlend);
            DrawMesh();
            context->SetAlphaBlending(false);
            const Matrix4x4 identity;
            // The reflection map may have used stage 0, 1 or, when `full`, 2. Its transform flags
            // are not cleared here, so the identity matrix is what leaves later coordinates on
            // that stage unchanged.
            context->SetTextureMatrix(identity, 0);
            context->SetTextureMatrix(identity, 1);
            if (full) context->SetTextureMatrix(identity, 2);
            // The second pass multiplies its map into what the first drew.
            context->SetAlphaBlending(true);
            // Source times destination, plus nothing: a map value of 0.5 over a drawn 0.8 leaves
            // 0.4, and white leaves the picture as it was.
            context->SetBlendFactors(D3DBLEND_DESTCOLOR, D3DBLEND_ZERO);
        }

        // Second pass: the self-illumination map.
        s = 0;
        if (IDirect3DTexture8* glow = m.textures[SelfIlluminationMap]) {
            context->SetTexture(0, glow);
            context->SetColorOp(0, D3DTOP_SELECTARG2, D3DTA_CURRENT, D3DTA_TEXTURE);
            context->SetAlphaOp(0, D3DTOP_SELECTARG1, D3DTA_CURRENT, D3DTA_TEXTURE);
            context->SetTexCoordIndex(0, 1);
            s = 1;
        }
        context->SetTexture(s, nullptr);
        context->DisableStage(s);
        if (s > 0) DrawMesh();
    }

    context->SetAlphaBlending(false);
    // The next object relies on finding depth writes on, since it only switches them off for
    // itself.
    if (!zWrite) context->SetDepthWrite(true);
}

#include "3deng_dx8/objects/Material.h"

#include <type_traits>

namespace {
// Handed to the device field for field: the material's head is the device's record.
static_assert(std::is_standard_layout_v<Material>);
static_assert(offsetof(Material, diffuse) == offsetof(D3DMATERIAL8, Diffuse));
static_assert(offsetof(Material, ambient) == offsetof(D3DMATERIAL8, Ambient));
static_assert(offsetof(Material, specular) == offsetof(D3DMATERIAL8, Specular));
static_assert(offsetof(Material, emissive) == offsetof(D3DMATERIAL8, Emissive));
static_assert(offsetof(Material, power) == offsetof(D3DMATERIAL8, Power));

D3DCOLORVALUE ToDevice(const Color& c) { return {c.r, c.g, c.b, c.a}; }
}  // namespace

Material::Material(float r, float g, float b, float a)
    : diffuse(r, g, b, a), ambient(r, g, b, a), specular(1.0f, 1.0f, 1.0f, 0.0f), emissive(0.0f, 0.0f, 0.0f, 0.0f) {}

void Material::SetTexture(IDirect3DTexture8* texture, int slot) {
    // The scene loader picks slots from file data; a stray one must not write past the array.
    if (slot < 0 || slot >= TextureSlotCount) return;
    textures[slot] = texture;
}

D3DMATERIAL8 Material::DeviceMaterial() const {
    D3DMATERIAL8 record;
    record.Diffuse = ToDevice(diffuse);
    record.Ambient = ToDevice(ambient);
    record.Specular = ToDevice(specular);
    record.Emissive = ToDevice(emissive);
    record.Power = power;
    return record;
}

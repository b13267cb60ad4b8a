#pragma once
// Surface description of an object: the device's material record (its first five fields, in
// the device's order and layout), a name, seven texture slots, an opacity and the specular
// switch. Textures are not owned (the TextureManager owns them).
#include <cstddef>
#include <string>

#include "3deng_dx8/math/Color.h"
#include "platform/d3d8/d3d8.h"

// The slot each kind of scene-file map goes to. OpacityMap, BumpMap and slot 6 are kept but
// never drawn.
enum TextureSlot : int {
    TextureMap = 0,
    TextureMap2 = 1,
    OpacityMap = 2,
    SelfIlluminationMap = 3,
    BumpMap = 4,
    ReflectionMap = 5,
    TextureSlotCount = 7,
};

struct Material {
    Color diffuse{1.0f, 1.0f, 1.0f, 1.0f};
    Color ambient{1.0f, 1.0f, 1.0f, 1.0f};
    Color specular{1.0f, 1.0f, 1.0f, 0.0f};
    Color emissive{0.0f, 0.0f, 0.0f, 0.0f};
    float power = 0.0f;  // specular exponent
    std::string name;
    IDirect3DTexture8* textures[TextureSlotCount] = {};
    float opacity = 1.0f;  // below 1 the object blends and the scene draws it after opaque ones
    bool specularEnable = false;

    Material() = default;
    // Diffuse and ambient (r, g, b, a), clamped; specular (1, 1, 1, 0); opaque; the rest zero.
    Material(float r, float g, float b, float a);

    void SetOpacity(float value) { opacity = value; }
    // A slot outside the seven is ignored.
    void SetTexture(IDirect3DTexture8* texture, int slot);

    // The first five fields as the device's record.
    D3DMATERIAL8 DeviceMaterial() const;
};

/*
 * Holds the state common to the light kinds and the two steps their Apply builds on. BaseRecord
 * supplies the colours, the kind adds its type and geometry, and Send passes the finished record
 * to the device.
 */
#include "3deng_dx8/objects/Light.h"

#include "3deng_dx8/3dengine/GraphicsContext.h"

void Light::SetColor(const Color& c) { color = c; }
void Light::SetMultiplier(float m) { multiplier = m; }
void Light::SetCastsShadows(bool on) { castsShadows = on; }
const Color& Light::GetColor() { return color; }
float Light::GetMultiplier() { return multiplier; }
bool Light::CastsShadows() { return castsShadows; }

D3DLIGHT8 Light::BaseRecord() const {
    D3DLIGHT8 record{};
    record.Diffuse.r = color.r * multiplier;
    // A component of 0.5 with multiplier 3 is stored as 1.5.
    record.Diffuse.g = color.g * multiplier;
    record.Diffuse.b = color.b * multiplier;
    record.Diffuse.a = 0.0f;
    record.Specular = record.Diffuse;
    return record;
}

void Light::Send(DWORD index, GraphicsContext* context, const D3DLIGHT8& record) {
    IDirect3DDevice8* device = context->GetDevice();
    device->SetLight(index, &record);
    // SetLight only stores the properties; the slot stays dark until it is enabled.
    device->LightEnable(index, TRUE);
}

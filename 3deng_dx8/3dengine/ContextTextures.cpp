#include "3deng_dx8/3dengine/GraphicsContext.h"

// The context's texture manager. It is created right after the device, and its
// construction already uses the device (it generates the stock textures).
// TODO(textureman): create and destroy the TextureManager here once it exists.
void GraphicsContext::CreateTextureManager() { textureManager = nullptr; }

void GraphicsContext::DestroyTextureManager() { textureManager = nullptr; }

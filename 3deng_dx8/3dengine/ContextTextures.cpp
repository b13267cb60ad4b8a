#include "3deng_dx8/3dengine/GraphicsContext.h"
#include "3deng_dx8/textureman/TextureManager.h"

// The context's texture manager. It is created right after the device, and its
// construction already uses the device (it generates the stock textures).
void GraphicsContext::CreateTextureManager() { textureManager = new TextureManager(this); }

void GraphicsContext::DestroyTextureManager() {
    delete textureManager;
    textureManager = nullptr;
}

/*
 * Keeps a name-to-texture table in front of the device and the D3DX loader. A request looks in the
 * table first and creates a texture only on a miss, entering it once creation has succeeded.
 * Textures made empty bypass the table until AddTexture enters them.
 */
#include "3deng_dx8/textureman/TextureManager.h"

#include "3deng_dx8/FatalError.h"
#include "platform/d3dx/D3DXTexture.h"

TextureManager::TextureManager(IDirect3DDevice8* device_) : device(device_) {
    // Must come before the stock textures, since entering them already hashes their names.
    table.SetHashFunction(NameHash);
    CreateStockTextures();
}

TextureManager::~TextureManager() { table.ReleaseAll(); }

IDirect3DTexture8* TextureManager::LoadTexture(const char* fileName) {
    if (device == nullptr || fileName == nullptr) {
        return nullptr;
    }
    if (const TextureTable::Entry* entry = table.Find(fileName)) {
        return entry->texture;
    }
    IDirect3DTexture8* texture = nullptr;
    const HRESULT made = later ? D3DXCreateTextureFromFileLater(device, fileName, &texture)
                               : D3DXCreateTextureFromFileA(device, fileName, &texture);
    if (made != D3D_OK) {
        return nullptr;
    }
    table.Append(fileName, texture);
    return texture;
}

void TextureManager::CompleteLoads() { D3DXCompleteTextures(); }

IDirect3DTexture8* TextureManager::CreateEmptyTexture(std::uint32_t width, std::uint32_t height, std::uint32_t usage,
                                                      bool mipMaps, bool systemMemory) {
    if (device == nullptr) {
        return nullptr;
    }
    IDirect3DTexture8* texture = nullptr;
    // A level count of 0 asks Direct3D for the whole chain down to 1x1, which is 9 levels for a
    // 256x256 texture.
    const HRESULT hr = device->CreateTexture(width, height, mipMaps ? 0 : 1, usage, D3DFMT_A8R8G8B8,
                                             systemMemory ? D3DPOOL_SYSTEMMEM : D3DPOOL_DEFAULT, &texture);
    return hr == D3D_OK ? texture : nullptr;
}

void TextureManager::AddTexture(IDirect3DTexture8* texture, const char* name) {
    if (name == nullptr) {
        FatalError("name != 0", "textureman");
    }
    table.Append(name, texture);
}

void FilterTextureLevels(IDirect3DTexture8* texture) { D3DXFilterTexture(texture, nullptr, 0, D3DX_FILTER_BOX); }

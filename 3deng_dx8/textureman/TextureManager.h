#pragma once
// The one texture cache of the program, keyed by name, owned by the GraphicsContext. It needs
// only the device, so it sits below the context.
//
// A name is asked for with LoadTexture: the first time, the image file of that name is read
// (relative to the working directory) and the texture kept; every later request for exactly
// the same bytes returns the same texture without touching the file. Names are compared as
// they are: "data/a.jpg" and "DATA/a.jpg" are two entries (the file lookup itself forgives
// case; the cache does not). The four stock textures are entered at construction as
// "STOCKTEX_BLOB", "STOCKTEX_CHESSBOARD", "STOCKTEX_GRID" and "STOCKTEX_BLOFM", so they are
// asked for like files.
//
// Pointers handed out carry no reference of their own: the cache keeps every texture until the
// program ends, and callers never release them. Window thread only.
#include <cstdint>

#include "3deng_dx8/textureman/TextureTable.h"
#include "platform/d3d8/d3d8.h"

class TextureManager {
public:
    // Keeps the device (not owned, no reference taken: its owner outlives the manager),
    // prepares the table with NameHash, then makes the stock textures. A manager without a
    // device has no stock textures and fails every request.
    explicit TextureManager(IDirect3DDevice8* device);
    // Releases every cached texture. The program never destroys its manager; tests do.
    ~TextureManager();
    TextureManager(const TextureManager&) = delete;
    TextureManager& operator=(const TextureManager&) = delete;

    // The texture for that name, from the cache or from the file; null when there is no
    // device, the name is null, or the file is missing or cannot be read as an image. A failure
    // enters nothing, so the next request tries the file again.
    IDirect3DTexture8* LoadTexture(const char* fileName);

    // While on, a large picture's texture is made at once but its pixels are decoded beside
    // this thread, until CompleteLoads fills it: for start-up, which has other work meanwhile
    // and completes the loads before the first frame that shows them.
    void LoadLater(bool on) { later = on; }
    void CompleteLoads();

    // A new A8R8G8B8 texture, not cached, owned by the caller (one reference): a full mip chain
    // when mipMaps is set, otherwise one level; in system memory when systemMemory is set,
    // otherwise in the device's default pool. Null when there is no device or the device
    // refuses.
    IDirect3DTexture8* CreateEmptyTexture(std::uint32_t width, std::uint32_t height, std::uint32_t usage, bool mipMaps,
                                          bool systemMemory);

    // Enters a texture under a name and takes over the caller's reference. Neither the texture
    // nor an existing entry of the same name is checked; a later lookup finds the older entry.
    void AddTexture(IDirect3DTexture8* texture, const char* name);

    IDirect3DDevice8* GetDevice() const { return device; }
    const TextureTable& GetTable() const { return table; }

private:
    // The four procedural textures, in the order of their names above (StockTextures.cpp).
    void CreateStockTextures();

    IDirect3DDevice8* device = nullptr;
    TextureTable table;
    bool later = false;
};

// Rebuilds every level below level 0 of the texture from level 0, each level the 2x2 box
// average of the one above, channel by channel, alpha included. The generators call it after
// filling level 0. Any failure is ignored, as the texture is still usable at level 0.
void FilterTextureLevels(IDirect3DTexture8* texture);

/*
 * Turns each frame into a device texture in two stages: the pixels are written to a lockable
 * system-memory texture, then copied to one in the default pool whose smaller levels are filtered
 * on the device copy. The result array fills from the front, so the loop index is also the number
 * of finished textures, and every failure path relies on that to release exactly those.
 */
#include "3deng_dx8/texgen_wrap/TexturesFromFrames.h"

#include "3deng_dx8/3dengine/GraphicsContext.h"
#include "3deng_dx8/FatalError.h"
#include "3deng_dx8/math/Color.h"
#include "3deng_dx8/textureman/TextureManager.h"

namespace {

// Only the first count slots may be touched, since new[] leaves the later pointers uninitialised.
void ReleaseMade(IDirect3DTexture8** textures, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) {
        textures[i]->Release();
    }
    delete[] textures;
}

}  // namespace

std::uint32_t TexturesFromFrames(const FrameStackView& frames, GraphicsContext* context,
                                 IDirect3DTexture8**& textures) {
    textures = new IDirect3DTexture8*[frames.depth];
    // A null context is treated like a failed creation: the first frame returns 0, while depth 0
    // still succeeds.
    TextureManager* manager = context != nullptr ? context->GetTextureManager() : nullptr;
    for (std::uint32_t i = 0; i < frames.depth; ++i) {
        IDirect3DTexture8* staging =
            manager != nullptr ? manager->CreateEmptyTexture(frames.width, frames.height, 0, true, true) : nullptr;
        if (staging == nullptr) {
            ReleaseMade(textures, i);
            textures = nullptr;
            return 0;
        }
        IDirect3DSurface8* surf = nullptr;
        D3DLOCKED_RECT d3dlock{};
        if (staging->GetSurfaceLevel(0, &surf) != D3D_OK || surf->LockRect(&d3dlock, 0, 0) != D3D_OK) {
            // GetSurfaceLevel may have failed, leaving surf null. Everything is released before
            // FatalError ends the program.
            if (surf != nullptr) surf->Release();
            staging->Release();
            ReleaseMade(textures, i);
            textures = nullptr;
            FatalError("surf->LockRect(&d3dlock, 0, 0) == D3D_OK", "texgen_wrap");
        }
        // Widening to size_t before multiplying keeps large stacks from wrapping at 32 bits.
        const std::uint32_t* frame = frames.pixels + std::size_t{frames.planeSize} * i;
        for (std::uint32_t y = 0; y < frames.height; ++y) {
            // Pitch is in bytes and may exceed width * 4, so rows are found by byte address.
            auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(d3dlock.pBits) +
                                                         std::size_t{y} * static_cast<std::size_t>(d3dlock.Pitch));
            for (std::uint32_t x = 0; x < frames.width; ++x) {
                // A frame value of 0x00112280 keeps 0x80 and is written as 0x80FFFFFF.
                const auto a = static_cast<std::int32_t>(frame[x + std::size_t{y} * frames.width] & 0xFF);
                row[x] = Color(255, 255, 255, a).ToARGB();
            }
        }
        // The surface must be unlocked before UpdateTexture can read from it.
        surf->UnlockRect();
        surf->Release();

        IDirect3DTexture8* texture = manager->CreateEmptyTexture(frames.width, frames.height, 0, true, false);
        if (texture == nullptr) {
            staging->Release();
            ReleaseMade(textures, i);
            textures = nullptr;
            return 0;
        }
        context->GetDevice()->UpdateTexture(staging, texture);
        // Only level 0 of the staging texture was filled, so the smaller levels are built after
        // the copy.
        FilterTextureLevels(texture);
        staging->Release();
        textures[i] = texture;
    }
    return frames.depth;
}

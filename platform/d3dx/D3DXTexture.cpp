/*
 * Turns an image file into a managed A8R8G8B8 texture and fills its mip chain by repeated box
 * reduction. CreateTextureFromImageFile reads and decodes the file, copies the pixels into level 0
 * and has D3DXFilterTexture build the rest. D3DXCreateTextureFromFileA wraps it and prints the
 * error text.
 */
#include "platform/d3dx/D3DXTexture.h"

#include <cstdio>
#include <mutex>
#include <set>
#include <cstring>
#include <vector>

#include "platform/d3dx/BoxFilter.h"
#include "platform/d3dx/ImageDecode.h"
#include "platform/d3dx/ImageFile.h"

namespace {

std::string HexResult(HRESULT hr) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
    return text;
}

// Locks one whole level; `flags` as for LockRect.
struct LevelLock {
    IDirect3DTexture8* texture;
    UINT level;
    D3DLOCKED_RECT rect{};
    HRESULT result;
    LevelLock(IDirect3DTexture8* t, UINT l, DWORD flags) : texture(t), level(l) {
        // The lock can fail, so users must test result before touching rect.
        result = texture->LockRect(level, &rect, nullptr, flags);
    }
    ~LevelLock() {
        // Unlocking after a failed lock could end a lock that someone else holds.
        if (result == D3D_OK) {
            texture->UnlockRect(level);
        }
    }
    // A copy would unlock the level a second time.
    LevelLock(const LevelLock&) = delete;
    LevelLock& operator=(const LevelLock&) = delete;
};

}  // namespace

HRESULT CreateTextureFromImageFile(IDirect3DDevice8* device, const char* srcFile, IDirect3DTexture8** texture,
                                   std::string& error) {
    if (texture == nullptr || device == nullptr || srcFile == nullptr) {
        if (texture != nullptr) {
            *texture = nullptr;
        }
        error = "texture from file: no device, file name or result pointer";
        return D3DERR_INVALIDCALL;
    }
    *texture = nullptr;

    std::vector<std::uint8_t> bytes;
    if (!ReadImageFileBytes(srcFile, bytes, error)) {
        return D3DERR_NOTFOUND;
    }
    DecodedImage image;
    std::string reason;
    if (!DecodeImage(bytes, image, reason)) {
        error = std::string(srcFile) + ": " + reason;
        return D3DXERR_INVALIDDATA;
    }
    bytes = {};

    IDirect3DTexture8* made = nullptr;
    // The first 0 asks for the full mip chain, the second means no usage. A 300 x 200 image gets 9
    // levels.
    HRESULT hr = device->CreateTexture(image.width, image.height, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &made);
    if (hr != D3D_OK || made == nullptr) {
        error = std::string(srcFile) + ": the device refused a " + std::to_string(image.width) + " x " +
                std::to_string(image.height) + " texture (" + HexResult(hr) + ")";
        // A success code without a texture becomes an error, so D3D_OK is not returned with a null
        // result.
        return hr != D3D_OK ? hr : D3DERR_INVALIDCALL;
    }
    {
        // This scope ends the lock before D3DXFilterTexture locks level 0 again as its source.
        LevelLock lock(made, 0, 0);
        hr = lock.result;
        if (hr == D3D_OK) {
            const std::size_t rowBytes = std::size_t{image.width} * 4;
            auto* dst = static_cast<std::uint8_t*>(lock.rect.pBits);
            for (std::uint32_t y = 0; y < image.height; ++y) {
                // Rows are copied singly because the pitch may exceed the row's bytes. The source
                // offset counts pixels, the destination offset bytes.
                std::memcpy(dst + std::size_t{y} * static_cast<std::size_t>(lock.rect.Pitch),
                            image.pixels.data() + std::size_t{y} * image.width, rowBytes);
            }
        }
    }
    if (hr == D3D_OK) {
        hr = D3DXFilterTexture(made, nullptr, 0, D3DX_DEFAULT);
    }
    if (hr != D3D_OK) {
        // Drops the only reference; *texture is still null from the start.
        made->Release();
        error = std::string(srcFile) + ": cannot fill the texture's levels (" + HexResult(hr) + ")";
        return hr;
    }
    *texture = made;
    return D3D_OK;
}

HRESULT D3DXCreateTextureFromFileA(IDirect3DDevice8* device, const char* srcFile, IDirect3DTexture8** texture) {
    std::string error;
    const HRESULT hr = CreateTextureFromImageFile(device, srcFile, texture, error);
    if (hr != D3D_OK) {
        // A file that cannot be used is tried again at every request (seven fireworks ask for
        // one sprite); the reason is worth one line, not one per attempt.
        static std::mutex lock;
        // Keyed by the whole message, so a file that later fails for another reason is reported
        // again.
        static std::set<std::string> said;
        std::lock_guard guard(lock);
        if (said.insert(error).second) std::fprintf(stderr, "image: %s\n", error.c_str());
    }
    return hr;
}

HRESULT D3DXFilterTexture(IDirect3DBaseTexture8* baseTexture, const PALETTEENTRY*, UINT srcLevel, DWORD filter) {
    if (baseTexture == nullptr || baseTexture->GetType() != D3DRTYPE_TEXTURE) {
        return D3DERR_INVALIDCALL;
    }
    auto* texture = static_cast<IDirect3DTexture8*>(baseTexture);
    if (srcLevel == D3DX_DEFAULT) {
        srcLevel = 0;
    }
    // The default is tested before masking, which would turn it into 0xFFFF and have it refused.
    // Masking drops flags: 0x80005, box with dither, becomes 5.
    const DWORD kind = filter == D3DX_DEFAULT ? D3DX_FILTER_BOX : filter & 0xFFFF;
    if (kind == D3DX_FILTER_NONE) {
        return D3D_OK;
    }
    if (kind != D3DX_FILTER_BOX) {
        return D3DERR_NOTAVAILABLE;
    }
    const DWORD levels = texture->GetLevelCount();
    if (srcLevel >= levels) {
        return D3DERR_INVALIDCALL;
    }
    // Runs from large to small, since each level written is the next one's source. An error midway
    // leaves the levels already rebuilt in place.
    for (UINT level = srcLevel + 1; level < levels; ++level) {
        D3DSURFACE_DESC above{};
        HRESULT hr = texture->GetLevelDesc(level - 1, &above);
        if (hr != D3D_OK) {
            return hr;
        }
        // BoxFilterLevel averages four 8-bit channels per 4-byte pixel, so other layouts would be
        // garbled.
        if (above.Format != D3DFMT_A8R8G8B8 && above.Format != D3DFMT_X8R8G8B8) {
            return D3DERR_WRONGTEXTUREFORMAT;
        }
        D3DSURFACE_DESC below{};
        hr = texture->GetLevelDesc(level, &below);
        if (hr != D3D_OK) {
            return hr;
        }
        // BoxFilterLevel works out the destination size from the source, so a larger expected size
        // would write past the level. Below 5 x 3 it must be 2 x 1.
        if (below.Width != NextMipSize(above.Width) || below.Height != NextMipSize(above.Height) ||
            below.Format != above.Format) {
            return D3DERR_INVALIDCALL;
        }
        LevelLock src(texture, level - 1, D3DLOCK_READONLY);
        if (src.result != D3D_OK) {
            return src.result;
        }
        // Both locks end with each pass, freeing this level to be locked as the next source; an
        // early return releases src too.
        LevelLock dst(texture, level, 0);
        if (dst.result != D3D_OK) {
            return dst.result;
        }
        BoxFilterLevel(static_cast<const std::uint8_t*>(src.rect.pBits), above.Width, above.Height,
                       static_cast<std::size_t>(src.rect.Pitch), static_cast<std::uint8_t*>(dst.rect.pBits),
                       static_cast<std::size_t>(dst.rect.Pitch));
    }
    return D3D_OK;
}

// Textures whose pixels are decoded beside the window thread: a 2048 x 4096 PNG takes most of
// a hundred milliseconds to inflate, time that start-up otherwise spends with a core idle
// while the driver compiles on the other.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/d3dx/BoxFilter.h"
#include "platform/d3dx/D3DXTexture.h"
#include "platform/d3dx/ImageDecode.h"
#include "platform/d3dx/ImageFile.h"

namespace {

// Smaller pictures decode in a few milliseconds: not worth a thread.
constexpr std::uint64_t kLaterPixels = std::uint64_t{1} << 20;

struct LaterTexture {
    IDirect3DTexture8* texture = nullptr;  // one reference, given back at completion
    std::string file;
    std::vector<std::uint8_t> bytes;
    std::uint32_t width = 0, height = 0;
    std::vector<std::vector<std::uint32_t>> levels;  // level 0 and every one below, packed rows
    std::string error;
    std::thread worker;
};

// Never destroyed: a show that stops before completing leaves its threads and textures to the
// process's end, and every texture stays reachable for the leak check.
std::vector<std::unique_ptr<LaterTexture>>& Pending() {
    static auto* pending = new std::vector<std::unique_ptr<LaterTexture>>;
    return *pending;
}

std::uint32_t BigEndian32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// The size a PNG declares in its first chunk, without decoding anything.
bool PngSize(const std::vector<std::uint8_t>& bytes, std::uint32_t& width, std::uint32_t& height) {
    if (bytes.size() < 24 || DetectImageKind(bytes) != ImageKind::Png) return false;
    if (std::memcmp(bytes.data() + 12, "IHDR", 4) != 0) return false;
    width = BigEndian32(bytes.data() + 16);
    height = BigEndian32(bytes.data() + 20);
    std::string refused;
    return width > 0 && height > 0 && ImageSizeAcceptable(width, height, refused);
}

// The levels the texture will hold, as CreateTextureFromImageFile and D3DXFilterTexture make
// them: the picture, then each level the box reduction of the one above.
void Decode(LaterTexture& later) {
    DecodedImage image;
    std::string reason;
    if (!DecodeImage(later.bytes, image, reason)) {
        later.error = later.file + ": " + reason;
    } else if (image.width != later.width || image.height != later.height) {
        later.error = later.file + ": the picture is " + std::to_string(image.width) + " x " +
                      std::to_string(image.height) + ", not the size its header declares";
    } else {
        const std::uint32_t count = FullMipLevelCount(image.width, image.height);
        later.levels.reserve(count);
        later.levels.push_back(std::move(image.pixels));
        std::uint32_t w = later.width, h = later.height;
        for (std::uint32_t level = 1; level < count; ++level) {
            const std::uint32_t below = NextMipSize(w), belowHeight = NextMipSize(h);
            std::vector<std::uint32_t> next(std::size_t{below} * belowHeight);
            BoxFilterLevel(reinterpret_cast<const std::uint8_t*>(later.levels.back().data()), w, h, std::size_t{w} * 4,
                           reinterpret_cast<std::uint8_t*>(next.data()), std::size_t{below} * 4);
            later.levels.push_back(std::move(next));
            w = below, h = belowHeight;
        }
    }
    later.bytes = {};
}

bool Fill(LaterTexture& later) {
    if (!later.error.empty()) return false;
    if (later.levels.size() != later.texture->GetLevelCount()) {
        later.error = later.file + ": the texture has " + std::to_string(later.texture->GetLevelCount()) +
                      " levels, not the picture's " + std::to_string(later.levels.size());
        return false;
    }
    for (UINT level = 0; level < later.levels.size(); ++level) {
        D3DSURFACE_DESC desc{};
        D3DLOCKED_RECT rect{};
        if (later.texture->GetLevelDesc(level, &desc) != D3D_OK ||
            later.texture->LockRect(level, &rect, nullptr, 0) != D3D_OK) {
            later.error = later.file + ": cannot fill the texture's levels";
            return false;
        }
        const std::size_t rowBytes = std::size_t{desc.Width} * 4;
        for (UINT y = 0; y < desc.Height; ++y) {
            std::memcpy(static_cast<std::uint8_t*>(rect.pBits) + std::size_t{y} * static_cast<std::size_t>(rect.Pitch),
                        later.levels[level].data() + std::size_t{y} * desc.Width, rowBytes);
        }
        later.texture->UnlockRect(level);
    }
    return true;
}

}  // namespace

HRESULT D3DXCreateTextureFromFileLater(IDirect3DDevice8* device, const char* srcFile, IDirect3DTexture8** texture) {
    if (device == nullptr || srcFile == nullptr || texture == nullptr)
        return D3DXCreateTextureFromFileA(device, srcFile, texture);
    auto later = std::make_unique<LaterTexture>();
    std::string error;
    if (!ReadImageFileBytes(srcFile, later->bytes, error) || !PngSize(later->bytes, later->width, later->height) ||
        std::uint64_t{later->width} * later->height < kLaterPixels) {
        return D3DXCreateTextureFromFileA(device, srcFile, texture);
    }
    IDirect3DTexture8* made = nullptr;
    if (device->CreateTexture(later->width, later->height, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &made) != D3D_OK ||
        made == nullptr) {
        return D3DXCreateTextureFromFileA(device, srcFile, texture);  // which says what the device refused
    }
    later->texture = made;
    later->file = srcFile;
    LaterTexture* job = later.get();
    try {
        later->worker = std::thread([job] { Decode(*job); });
    } catch (const std::system_error&) {
        made->Release();
        return D3DXCreateTextureFromFileA(device, srcFile, texture);
    }
    made->AddRef();  // the caller's reference; the pending list keeps the first
    *texture = made;
    Pending().push_back(std::move(later));
    return D3D_OK;
}

std::size_t D3DXCompleteTextures() {
    std::size_t failed = 0;
    for (std::unique_ptr<LaterTexture>& later : Pending()) {
        later->worker.join();
        if (!Fill(*later)) {
            ++failed;
            std::fprintf(stderr, "image: %s\n", later->error.c_str());
        } else {
            later->texture->PreLoad();  // uploaded now, not by the first frame that draws with it
        }
        later->texture->Release();
    }
    Pending().clear();
    return failed;
}

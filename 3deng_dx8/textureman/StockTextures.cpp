// The four procedural textures every TextureManager starts with.
#include <bit>
#include <cmath>

#include "3deng_dx8/FatalError.h"
#include "3deng_dx8/math/Color.h"
#include "3deng_dx8/textureman/TextureManager.h"

namespace {

// Side length in pixels. The pixel functions get offsets from the pixel at (128, 128), so dx and
// dy run from -128 to 127.
constexpr std::uint32_t kStockSize = 256;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr std::uint32_t kBlack = 0xFF000000;

// 1.3333333 as the single-precision value the falloff was tuned with (one step below 4/3).
constexpr float kBlofmScale = std::bit_cast<float>(0x3FAAAAAAu);
static_assert(kBlofmScale == 1.3333333f);

// The spots store their value in all four channels, alpha included, through the clamping
// Color constructor, so the infinite centre of the blob becomes 1.
std::uint32_t SpotPixel(float v) { return Color(v, v, v, v).ToARGB(); }

// Inverse-square falloff. Every pixel within 10 of the centre reaches at least 1 and clamps to
// full, while at distance 20 the value is 100 / 400 = 0.25.
std::uint32_t BlobPixel(int dx, int dy) {
    const float d2 = static_cast<float>(dx * dx + dy * dy);
    return SpotPixel(100.0f / d2);
}

// White where both offsets have the same sign, so two opposite quadrants are lit. An offset of 0
// belongs to neither, which leaves row 128 and column 128 black.
std::uint32_t ChessboardPixel(int dx, int dy) { return (dx > 0 && dy > 0) || (dx < 0 && dy < 0) ? kWhite : kBlack; }

std::uint32_t GridPixel(int dx, int dy) {
    // Turns the offsets back into 0..255, so the test below picks out a white border one pixel
    // wide.
    const int x = dx + 128, y = dy + 128;
    return x == 0 || x == 255 || y == 0 || y == 255 ? kWhite : kBlack;
}

std::uint32_t BlofmPixel(int dx, int dy) {
    const float d = std::sqrt(static_cast<float>(dx * dx + dy * dy));
    if (d == 0.0f) {
        return SpotPixel(1.0f);
    }
    // Falls in a straight line from 1 at the centre to 0 at distance 256. The farthest corner is
    // about 181 away, so t stays above 0.29.
    const float t = (256.0f - d) * 0.00390625f;
    // Bends the line downwards: halfway, t = 0.5 gives 0.5 / (0.5 * 1.3333 + 1) = 0.3.
    return SpotPixel(t / ((1.0f - t) * kBlofmScale + 1.0f));
}

struct StockTexture {
    const char* name;
    std::uint32_t (*pixel)(int dx, int dy);
};

constexpr StockTexture kStockTextures[] = {
    {"STOCKTEX_BLOB", BlobPixel},
    {"STOCKTEX_CHESSBOARD", ChessboardPixel},
    {"STOCKTEX_GRID", GridPixel},
    {"STOCKTEX_BLOFM", BlofmPixel},
};

}  // namespace

void TextureManager::CreateStockTextures() {
    for (const StockTexture& stock : kStockTextures) {
        // The pixels are written to a system-memory texture because one in the default pool cannot
        // be locked. UpdateTexture below needs exactly this pairing of pools.
        IDirect3DTexture8* staging = CreateEmptyTexture(kStockSize, kStockSize, 0, true, true);
        if (staging == nullptr) {
            continue;  // without a device or memory the name stays unregistered
        }
        IDirect3DSurface8* surf = nullptr;
        D3DLOCKED_RECT d3dlock{};
        if (staging->GetSurfaceLevel(0, &surf) != D3D_OK || surf->LockRect(&d3dlock, 0, 0) != D3D_OK) {
            if (surf != nullptr) surf->Release();
            staging->Release();
            FatalError("surf->LockRect(&d3dlock, 0, 0) == D3D_OK", "textureman");
        }
        for (std::uint32_t y = 0; y < kStockSize; ++y) {
            // Pitch counts bytes and may exceed 256 * 4, so rows are stepped on a byte pointer.
            auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(d3dlock.pBits) +
                                                         std::size_t{y} * static_cast<std::size_t>(d3dlock.Pitch));
            for (std::uint32_t x = 0; x < kStockSize; ++x) {
                row[x] = stock.pixel(static_cast<int>(x) - 128, static_cast<int>(y) - 128);
            }
        }
        surf->UnlockRect();
        surf->Release();

        IDirect3DTexture8* texture = CreateEmptyTexture(kStockSize, kStockSize, 0, true, false);
        if (texture != nullptr) {
            device->UpdateTexture(staging, texture);
            // Only level 0 of the staging texture was filled, so the smaller levels are built
            // after the copy.
            FilterTextureLevels(texture);
            AddTexture(texture, stock.name);
        }
        staging->Release();
    }
}

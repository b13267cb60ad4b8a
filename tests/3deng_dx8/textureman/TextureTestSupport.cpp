/*
 * Sets up and tears down the recording device that the texture tests run on, and provides an
 * independent reference for mip filtering. SetUp starts the leak check before it creates Direct3D,
 * the device and the context, and TearDown releases them before it ends the check, so that order
 * has to be kept. ReadLevel copies a level into a plain pixel array, BoxReduce computes what the
 * next level should be, and ExpectBoxChain compares the two down the chain.
 */
#include "tests/3deng_dx8/textureman/TextureTestSupport.h"

#include <fstream>

#include "3deng_dx8/FatalError.h"
#include "3deng_dx8/textureman/TextureManager.h"
#include "platform/d3d8/record/RecordLog.h"

namespace fs = std::filesystem;

void TextureTest::SetUp() {
    leaks_.Start();
    SetFatalErrorHandler(ThrowingFatalErrorHandler);
    scratch_.Enter("textures");

    direct3d_ = Direct3DCreate8(D3D_SDK_VERSION);
    // A failed ASSERT leaves SetUp early; gtest then skips the test body but still runs TearDown,
    // which therefore has to cope with null members.
    ASSERT_NE(direct3d_, nullptr);
    D3DPRESENT_PARAMETERS presentation{};
    presentation.BackBufferWidth = 64;
    presentation.BackBufferHeight = 64;
    presentation.SwapEffect = D3DSWAPEFFECT_DISCARD;
    presentation.Windowed = TRUE;
    ASSERT_EQ(direct3d_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &presentation,
                                      &device),
              D3D_OK);
    context = new GraphicsContext();
    context->Attach(device, 0);  // the context now holds the creation reference
    // Drops the calls made while setting up, so a test's log starts with its own.
    RecordCalls().Clear();
}

void TextureTest::TearDown() {
    // Deleting a null context is harmless, which covers a SetUp that stopped early.
    delete context;  // releases the texture manager, its textures and the device
    if (direct3d_ != nullptr) {
        direct3d_->Release();
    }
    scratch_.Leave();
    SetFatalErrorHandler(nullptr);
    leaks_.ExpectNoLeaks();
    // Faults and pitch padding set by one test would otherwise carry over into the next.
    ResetRecordConfig();
}

void TextureTest::CreateManager() { context->CreateTextureManager(); }

LevelPixels ReadLevel(IDirect3DTexture8* texture, UINT level) {
    LevelPixels out;
    D3DSURFACE_DESC desc{};
    EXPECT_EQ(texture->GetLevelDesc(level, &desc), D3D_OK);
    D3DLOCKED_RECT locked{};
    // Direct3D 8 normally refuses to lock a default-pool texture that is not dynamic; the stock
    // texture tests rely on the recording device allowing it. On failure the result stays 0 x 0
    // with no pixels.
    if (texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY) != D3D_OK) {
        ADD_FAILURE() << "cannot lock level " << level;
        return out;
    }
    out.width = desc.Width;
    out.height = desc.Height;
    // Rows are copied one at a time because the pitch may exceed width * 4 bytes; the padding is
    // left out of the result.
    for (UINT y = 0; y < desc.Height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(
            static_cast<const std::uint8_t*>(locked.pBits) + std::size_t{y} * static_cast<std::size_t>(locked.Pitch));
        out.pixels.insert(out.pixels.end(), row, row + desc.Width);
    }
    texture->UnlockRect(level);
    return out;
}

LevelPixels BoxReduce(const LevelPixels& above) {
    LevelPixels out;
    // An odd side rounds down, so a width of 5 gives 2 and the fifth column is not read. A side of
    // 1 stays 1.
    out.width = above.width > 1 ? above.width / 2 : 1;
    out.height = above.height > 1 ? above.height / 2 : 1;
    for (std::uint32_t y = 0; y < out.height; ++y) {
        for (std::uint32_t x = 0; x < out.width; ++x) {
            // When a side is already 1, the same row or column is used twice, so the sum still has
            // four terms and the division by 4 holds: for a 12 x 1 level it is 2a + 2b.
            const std::uint32_t x0 = above.width > 1 ? 2 * x : x, x1 = above.width > 1 ? x0 + 1 : x0;
            const std::uint32_t y0 = above.height > 1 ? 2 * y : y, y1 = above.height > 1 ? y0 + 1 : y0;
            std::uint32_t pixel = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                const std::uint32_t sum = ((above.At(x0, y0) >> shift) & 0xFF) + ((above.At(x1, y0) >> shift) & 0xFF) +
                                          ((above.At(x0, y1) >> shift) & 0xFF) + ((above.At(x1, y1) >> shift) & 0xFF);
                // Adding 2 rounds to nearest, with halves going up: a sum of 510 gives 128. The
                // largest sum, 1020, gives 255, so no channel spills into the next.
                pixel |= ((sum + 2) / 4) << shift;
            }
            out.pixels.push_back(pixel);
        }
    }
    return out;
}

void ExpectBoxChain(IDirect3DTexture8* texture) {
    const DWORD levels = texture->GetLevelCount();
    LevelPixels above = ReadLevel(texture, 0);
    for (DWORD level = 1; level < levels; ++level) {
        SCOPED_TRACE(testing::Message() << "level " << level);
        const LevelPixels got = ReadLevel(texture, level);
        const LevelPixels expected = BoxReduce(above);
        // A failed ASSERT ends this function but not the calling test. For a texture with a single
        // level the loop does not run and nothing is compared.
        ASSERT_EQ(got.width, expected.width);
        ASSERT_EQ(got.height, expected.height);
        ASSERT_EQ(got.pixels, expected.pixels);
        above = got;
    }
}

void WriteFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    // A bare file name has an empty parent path, for which there is no directory to create.
    if (path.has_parent_path()) {
        fs::create_directories(path.parent_path());
    }
    // Binary mode keeps image bytes from being altered by newline translation. The stream is a
    // temporary, so the file is flushed and closed when the statement ends and can be loaded right
    // away.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

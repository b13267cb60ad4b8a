/*
 * Exercises texture creation from image files, later completion of large pictures and mip chain
 * rebuilding on a recording Direct3D 8 device. The fixture writes generated PNG files into a
 * scratch directory, calls the D3DX functions on them and reads the texels back through LockRect.
 * Expected texels come from running the image decoder and the box filter directly on the same
 * bytes. Row padding and injected faults live in the shared record configuration, which outlives a
 * single test and is therefore reset in TearDown. A texture that a test obtains has to be released
 * in its body, before the leak check runs.
 */
#include "platform/d3dx/D3DXTexture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/d3d8/record/RecordConfig.h"
#include "platform/d3d8/record/RecordLog.h"
#include "platform/d3dx/BoxFilter.h"
#include "platform/d3dx/ImageDecode.h"
#include "tests/support/RecordTestSupport.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/platform/d3dx/ImageEncode.h"

namespace fs = std::filesystem;

namespace {

// A recording device, an empty working directory, and a leak check at the end.
class D3DXTexture : public testing::Test {
protected:
    void SetUp() override {
        // The leak check starts before any Direct3D object exists, and TearDown asks for its
        // verdict after the device and the interface are released.
        leaks_.Start();
        scratch_.Enter("d3dx");
        direct3d_ = Direct3DCreate8(D3D_SDK_VERSION);
        ASSERT_NE(direct3d_, nullptr);
        D3DPRESENT_PARAMETERS presentation{};
        presentation.SwapEffect = D3DSWAPEFFECT_DISCARD;
        presentation.Windowed = TRUE;
        presentation.BackBufferWidth = presentation.BackBufferHeight = 16;
        // A fatal assertion here skips the test body, but googletest still runs TearDown, so both
        // pointers start as null and are tested before release.
        ASSERT_EQ(direct3d_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                          &presentation, &device),
                  D3D_OK);
    }
    void TearDown() override {
        if (device) device->Release();
        if (direct3d_) direct3d_->Release();
        scratch_.Leave();
        leaks_.ExpectNoLeaks();
        // The configuration is shared by the tests in this program, so padding or a fault set by
        // one test would otherwise reach the next.
        ResetRecordConfig();
    }

    // Creates missing folders first; a bare file name has no parent to create. The stream is a
    // temporary that closes at the end of the statement, so the bytes are on disk before the
    // caller reads them.
    static void Write(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
        if (path.has_parent_path()) fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // Returns one level as Width * Height packed 32-bit texels, top row first, with any row
    // padding left out. It reads rows as 32-bit values, so it suits formats of four bytes a texel
    // and not, for example, the R5G6B5 texture in FilterTexture.
    static std::vector<std::uint32_t> Level(IDirect3DTexture8* texture, UINT level) {
        D3DSURFACE_DESC desc{};
        texture->GetLevelDesc(level, &desc);
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        std::vector<std::uint32_t> out;
        for (UINT y = 0; y < desc.Height; ++y) {
            // Pitch counts bytes and may exceed Width * 4, so the step to row y is made on a byte
            // pointer and the cast to texels comes afterwards.
            const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(locked.pBits) +
                                                                     y * static_cast<std::size_t>(locked.Pitch));
            out.insert(out.end(), row, row + desc.Width);
        }
        texture->UnlockRect(level);
        return out;
    }

    // Makes an RGBA picture whose bytes run 7, 60, 113, 166, 219, 16 and so on, modulo 256. As 53
    // is odd, 256 bytes pass before a value repeats, so neighbouring pixels differ in all four
    // channels and a swapped channel or shifted row shows up in small pictures. The first pixel, R
    // 7, G 60, B 113, A 166, is 0xA6073C71 as A8R8G8B8.
    static std::vector<std::uint8_t> Png(std::uint32_t width, std::uint32_t height) {
        PngPicture p;
        p.width = width;
        p.height = height;
        p.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
        for (std::uint32_t i = 0; i < width * height * 4; ++i) p.rows.push_back(static_cast<std::uint8_t>(i * 53 + 7));
        return EncodePng(p);
    }

    IDirect3DDevice8* device = nullptr;

private:
    IDirect3D8* direct3d_ = nullptr;
    RecordLeakCheck leaks_;
    ScratchDirectory scratch_;
};

TEST_F(D3DXTexture, FromFileKeepsTheImageAndFillsTheChain) {
    // With rows longer than 6 * 4 = 24 bytes, a copy that ignores Pitch goes wrong from the second
    // row on.
    RecordConfig().pitchPadding = 8;
    const std::vector<std::uint8_t> file = Png(6, 5);
    // Written as Maps/Brick.png and asked for below as maps/BRICK.PNG, so the load also depends on
    // the lookup that ignores case.
    Write("Maps/Brick.png", file);
    DecodedImage image;
    std::string error;
    // Decoding the same bytes directly gives the texels that level 0 must hold.
    ASSERT_TRUE(DecodeImage(file, image, error));

    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileA(device, "maps/BRICK.PNG", &texture), D3D_OK);
    ASSERT_NE(texture, nullptr);
    ASSERT_EQ(texture->GetLevelCount(), 3u);  // 6x5, 3x2, 1x1
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Width, 6u);
    EXPECT_EQ(desc.Height, 5u);
    EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
    EXPECT_EQ(desc.Usage, 0u);
    EXPECT_EQ(Level(texture, 0), image.pixels);

    std::vector<std::uint32_t> expected(3 * 2);
    // The strides are bytes per packed row: 6 * 4 = 24 for the source and 3 * 4 = 12 for the
    // result. The odd height of 5 becomes 2.
    BoxFilterLevel(reinterpret_cast<const std::uint8_t*>(image.pixels.data()), 6, 5, 24,
                   reinterpret_cast<std::uint8_t*>(expected.data()), 12);
    EXPECT_EQ(Level(texture, 1), expected);
    std::uint32_t last = 0;
    // The 1x1 level is computed from the expected 3x2 level and not from the full image, because
    // the chain is built level by level and rounding would differ otherwise.
    BoxFilterLevel(reinterpret_cast<const std::uint8_t*>(expected.data()), 3, 2, 12,
                   reinterpret_cast<std::uint8_t*>(&last), 4);
    EXPECT_EQ(Level(texture, 2), std::vector<std::uint32_t>{last});
    texture->Release();
}

// Each failure must return its own code, null the caller's pointer, name the file in the message
// and leave no live texture behind.
TEST_F(D3DXTexture, FromFileFailures) {
    Write("data/text.png", {'n', 'o', 'p', 'e'});
    Write("data/big.png", Png(64, 64));
    struct Case {
        const char* label;
        const char* file;
        // An empty initialiser leaves op at None, which the loop takes as no fault to inject.
        RecordFault fault;
        HRESULT result;
        const char* message;
    };
    const Case cases[] = {
        {"missing file", "data/none.png", {}, D3DERR_NOTFOUND, "data/none.png: no such file"},
        {"not an image", "data/text.png", {}, D3DXERR_INVALIDDATA, "data/text.png: not a PNG or JPEG image"},
        {"device refuses the texture",
         "data/big.png",
         {RecordOp::CreateTexture, 0, 1, D3DERR_OUTOFVIDEOMEMORY},
         D3DERR_OUTOFVIDEOMEMORY,
         "data/big.png: the device refused a 64 x 64 texture"},
        {"level cannot be locked",
         "data/big.png",
         {RecordOp::LockRect, 0, 1, D3DERR_INVALIDCALL},
         D3DERR_INVALIDCALL,
         "data/big.png: cannot fill the texture's levels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Faults are cleared on each pass, or the refused CreateTexture of one case would hide the
        // LockRect failure meant for the next.
        RecordConfig().faults.clear();
        if (c.fault.op != RecordOp::None) RecordConfig().faults.push_back(c.fault);
        // A bogus non-null value, used for comparison and not dereferenced, proves that the call
        // itself writes null on failure.
        IDirect3DTexture8* texture = reinterpret_cast<IDirect3DTexture8*>(&device);
        std::string error;
        EXPECT_EQ(CreateTextureFromImageFile(device, c.file, &texture, error), c.result);
        EXPECT_EQ(texture, nullptr);
        // rfind with position 0 can match at the start alone, so this is a prefix test: the
        // message may carry further detail after the expected words.
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
        // This matters most for the LockRect case, where the texture already exists when filling
        // it fails and has to be released by the callee.
        EXPECT_EQ(RecordLive().textures, 0);
    }
}

// A file that cannot be used is tried anew at each request, but its reason is said once.
TEST_F(D3DXTexture, FromFileSaysEachReasonOnce) {
    // These are the first four of the eight PNG signature bytes, so the file breaks off before any
    // header.
    Write("data/cut.png", {0x89, 'P', 'N', 'G'});
    testing::internal::CaptureStderr();
    for (int i = 0; i < 3; ++i) {
        IDirect3DTexture8* texture = nullptr;
        EXPECT_NE(D3DXCreateTextureFromFileA(device, "data/once-missing.png", &texture), D3D_OK);
        EXPECT_NE(D3DXCreateTextureFromFileA(device, "data/cut.png", &texture), D3D_OK);
        EXPECT_EQ(texture, nullptr);
    }
    // Once the file appears, the same path must load, which shows that the earlier failure was not
    // remembered as an answer.
    Write("data/once-missing.png", Png(4, 4));
    IDirect3DTexture8* texture = nullptr;
    EXPECT_EQ(D3DXCreateTextureFromFileA(device, "data/once-missing.png", &texture), D3D_OK);
    if (texture) texture->Release();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.find("image: data/once-missing.png: no such file"), 0u) << said;
    // Six failed calls on two paths must give two lines. The successful load falls inside the
    // capture too, so it may not print one either.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 2) << said;
    EXPECT_NE(said.find("image: data/cut.png: "), std::string::npos) << said;
}

// A large picture made later holds, once completed, exactly what the texture made at once holds;
// one whose data breaks past its header is a blank texture and one line at completion; a small
// one is made at once.
TEST_F(D3DXTexture, LaterTexturesCompleteAsTheOnesMadeAtOnce) {
    const std::vector<std::uint8_t> big = Png(1024, 1024);
    Write("data/big.png", big);
    // The first half of the file keeps the header, so the size is known when the texture is made,
    // while the pixel data runs out during decoding.
    Write("data/cut.png",
          std::vector<std::uint8_t>(big.begin(), big.begin() + static_cast<std::ptrdiff_t>(big.size() / 2)));
    Write("data/small.png", Png(6, 5));

    IDirect3DTexture8 *now = nullptr, *later = nullptr, *cut = nullptr, *small = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileA(device, "data/big.png", &now), D3D_OK);
    ASSERT_EQ(D3DXCreateTextureFromFileLater(device, "data/big.png", &later), D3D_OK);
    ASSERT_EQ(D3DXCreateTextureFromFileLater(device, "data/cut.png", &cut), D3D_OK);
    ASSERT_EQ(D3DXCreateTextureFromFileLater(device, "data/small.png", &small), D3D_OK);
    // Checked before D3DXCompleteTextures is called, so the 6 * 5 = 30 texels must have been
    // filled by the creating call.
    EXPECT_NE(Level(small, 0), std::vector<std::uint32_t>(30, 0)) << "a small picture is filled at once";
    ASSERT_EQ(later->GetLevelCount(), now->GetLevelCount());

    // Capture begins after the creating calls, so the line about cut.png has to come from
    // completion.
    testing::internal::CaptureStderr();
    // Two textures were put off, but one completes and the other breaks, so the count is 1 and not
    // 2.
    EXPECT_EQ(D3DXCompleteTextures(), 1u);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.find("image: data/cut.png: "), 0u) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    for (UINT level = 0; level < now->GetLevelCount(); ++level)
        EXPECT_EQ(Level(later, level), Level(now, level)) << "level " << level;
    EXPECT_EQ(Level(cut, 0), std::vector<std::uint32_t>(1024 * 1024, 0));
    EXPECT_EQ(D3DXCompleteTextures(), 0u) << "nothing is left to complete";
    for (IDirect3DTexture8* t : {now, later, cut, small}) t->Release();
}

// Levels from srcLevel down are rebuilt; the ones above it and level srcLevel stay as they are.
TEST_F(D3DXTexture, FilterTexture) {
    IDirect3DTexture8* texture = nullptr;
    // A level count of 0 asks for the full chain: 8x8, 4x4, 2x2 and 1x1, the four levels filled
    // below.
    ASSERT_EQ(device->CreateTexture(8, 8, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    // Adds x + 16 * y to the base value so that texels within a level differ, and gives each level
    // its own base. Level 2 starts at 0x306090C0, far from what filtering level 1 around
    // 0x20406080 yields, so a level left unbuilt is noticed.
    auto fill = [&](UINT level, std::uint32_t value) {
        D3DSURFACE_DESC desc{};
        texture->GetLevelDesc(level, &desc);
        D3DLOCKED_RECT locked{};
        texture->LockRect(level, &locked, nullptr, 0);
        for (UINT y = 0; y < desc.Height; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(locked.pBits) + y * locked.Pitch);
            for (UINT x = 0; x < desc.Width; ++x) row[x] = value + x + 16 * y;
        }
        texture->UnlockRect(level);
    };
    for (UINT level = 0; level < 4; ++level) fill(level, 0x10203040 * (level + 1));
    const std::vector<std::uint32_t> level0 = Level(texture, 0), level1 = Level(texture, 1);

    EXPECT_EQ(D3DXFilterTexture(texture, nullptr, 1, D3DX_FILTER_BOX | D3DX_FILTER_DITHER), D3D_OK);
    EXPECT_EQ(Level(texture, 0), level0);
    EXPECT_EQ(Level(texture, 1), level1);
    std::vector<std::uint32_t> expected2(4);
    // Source rows take 4 * 4 = 16 bytes and result rows 2 * 4 = 8, giving the four texels of level
    // 2.
    BoxFilterLevel(reinterpret_cast<const std::uint8_t*>(level1.data()), 4, 4, 16,
                   reinterpret_cast<std::uint8_t*>(expected2.data()), 8);
    EXPECT_EQ(Level(texture, 2), expected2);

    const std::vector<std::uint32_t> before = Level(texture, 1);
    // With source level 0 a real filter would rewrite level 1; D3DX_FILTER_NONE must succeed and
    // leave it alone.
    EXPECT_EQ(D3DXFilterTexture(texture, nullptr, 0, D3DX_FILTER_NONE), D3D_OK);
    EXPECT_EQ(Level(texture, 1), before);
    EXPECT_EQ(D3DXFilterTexture(texture, nullptr, 0, D3DX_FILTER_POINT), D3DERR_NOTAVAILABLE);
    // Levels run from 0 to 3, so 4 is the first source level out of range.
    EXPECT_EQ(D3DXFilterTexture(texture, nullptr, 4, D3DX_FILTER_BOX), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXFilterTexture(nullptr, nullptr, 0, D3DX_FILTER_BOX), D3DERR_INVALIDCALL);
    // Refused calls must not have touched the texture on the way to their error.
    EXPECT_EQ(Level(texture, 1), before);
    texture->Release();

    IDirect3DTexture8* other = nullptr;
    // A 16-bit format is refused by its own error code, even with the default filter.
    ASSERT_EQ(device->CreateTexture(4, 4, 0, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED, &other), D3D_OK);
    EXPECT_EQ(D3DXFilterTexture(other, nullptr, 0, D3DX_DEFAULT), D3DERR_WRONGTEXTUREFORMAT);
    other->Release();
}

}  // namespace

/*
 * Exercises the texture manager's cache and its loading path: how names are hashed into buckets,
 * when a file is read, what is stored, who owns the textures and how mip levels are filled. Most
 * tests write small generated images into the fixture's scratch directory, create the manager,
 * then compare LoadTexture's pointers with the contents of the name table and the count of
 * recorded device calls. Creating the manager already makes the stock textures, so tests that
 * count calls take a baseline after CreateManager or clear the log.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "3deng_dx8/FatalError.h"
#include "3deng_dx8/textureman/TextureManager.h"
#include "platform/d3d8/record/RecordLog.h"
#include "platform/d3dx/ImageDecode.h"
#include "tests/3deng_dx8/textureman/TextureTestSupport.h"
#include "tests/platform/d3dx/ImageEncode.h"

namespace fs = std::filesystem;

namespace {

// The hash adds up to three characters as signed values, takes the sum as unsigned 32-bit and
// reduces it modulo the bucket count. "dat" gives 100 + 97 + 116 = 313, and 313 % 101 = 10. Other
// tests in the file rely on buckets 10 and 44, so a change to the hash breaks them too.
TEST(NameHash, FirstThreeSignedCharacters) {
    struct Case {
        const char* name;
        std::uint32_t bucket;
    };
    const Case cases[] = {
        {"data/star.jpg", 10},
        {"dat", 10},
        {"STOCKTEX_BLOB", 44},
        {"STOCKTEX_NOISE", 44},
        {"ab", 94},
        {"a", 97},
        {"", 0},
        {"\xFF\xFF\xFF", 65},     // -3 as unsigned is 4294967293
        {"\xFF\xFF\xFFxyz", 65},  // only three characters count
        {"a\x80", 37},            // 97 - 128 = -31, taken as 4294967265
        {"\x7F\x7F\x7F", 381 % 101},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.name)));
        EXPECT_EQ(NameHash(c.name, 101), c.bucket);
    }
}

// Builds a repeatable RGBA picture whose bytes step by 37 and wrap at 256: seed 11 gives 11, 48,
// 85, 122 and so on. Since 37 is odd, values repeat only after 256 bytes, so swapped channels or
// shifted rows show up, and alpha varies as well.
std::vector<std::uint8_t> SmallPng(std::uint32_t width, std::uint32_t height, std::uint8_t seed) {
    PngPicture p;
    p.width = width;
    p.height = height;
    p.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
    for (std::uint32_t i = 0; i < width * height * 4; ++i) {
        p.rows.push_back(static_cast<std::uint8_t>(seed + i * 37));
    }
    return EncodePng(p);
}

// JPEG is lossy, so the tests that use this picture compare sizes, pointers and call counts, not
// pixels.
std::vector<std::uint8_t> SmallJpeg() {
    std::vector<std::uint8_t> samples(16 * 16 * 3);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::uint8_t>(i * 5);
    return EncodeJpeg(16, 16, 3, samples, 90, false);
}

using TextureCache = TextureTest;

TEST_F(TextureCache, OneLoadPerName) {
    WriteFile("data/star.jpg", SmallJpeg());
    CreateManager();
    TextureManager& manager = *context->GetTextureManager();
    // Baseline: the stock textures were already created by CreateManager.
    const std::size_t stockCreates = RecordCalls().Count(RecordOp::CreateTexture);

    IDirect3DTexture8* first = manager.LoadTexture("data/star.jpg");
    ASSERT_NE(first, nullptr);
    const RecordedCall* create = RecordCalls().Last(RecordOp::CreateTexture);
    ASSERT_NE(create, nullptr);
    // width, height, full chain, no usage, A8R8G8B8, managed
    EXPECT_EQ(create->args[0], 16u);
    EXPECT_EQ(create->args[1], 16u);
    // Zero levels asks for the full mip chain.
    EXPECT_EQ(create->args[2], 0u);
    EXPECT_EQ(create->args[3], 0u);
    EXPECT_EQ(create->args[4], static_cast<DWORD>(D3DFMT_A8R8G8B8));
    EXPECT_EQ(create->args[5], static_cast<DWORD>(D3DPOOL_MANAGED));

    // Served from the cache: the file is not read again, even when it is gone.
    fs::remove("data/star.jpg");
    EXPECT_EQ(manager.LoadTexture("data/star.jpg"), first);
    // One creation for the file, with no staging texture as for the stock images: a managed
    // texture can be locked and filled directly.
    EXPECT_EQ(RecordCalls().Count(RecordOp::CreateTexture), stockCreates + 1);
    // "data/star.jpg" falls into bucket 10 through its first three characters, "dat".
    EXPECT_EQ(manager.GetTable().Bucket(10).size(), 1u);
}

// Names are keys as they are: another spelling is another entry, and another load of the file
// (which the lookup on disk finds whatever the case).
TEST_F(TextureCache, NamesAreCaseSensitiveKeys) {
    WriteFile("data/star.jpg", SmallJpeg());
    CreateManager();
    TextureManager& manager = *context->GetTextureManager();
    IDirect3DTexture8* lower = manager.LoadTexture("data/star.jpg");
    // All three spellings begin with "dat" and share bucket 10, so it is the comparison of the
    // full name that has to tell them apart.
    IDirect3DTexture8* mixed = manager.LoadTexture("data/Star.jpg");
    IDirect3DTexture8* doubled = manager.LoadTexture("data//star.jpg");
    ASSERT_NE(lower, nullptr);
    ASSERT_NE(mixed, nullptr);
    ASSERT_NE(doubled, nullptr);
    EXPECT_NE(lower, mixed);
    EXPECT_NE(lower, doubled);
    EXPECT_EQ(manager.LoadTexture("data/Star.jpg"), mixed);

    const std::list<TextureTable::Entry>& bucket = manager.GetTable().Bucket(10);
    ASSERT_EQ(bucket.size(), 3u);
    // New entries go to the back of the bucket, so the list shows the order of loading.
    auto it = bucket.begin();
    EXPECT_EQ(it->name, "data/star.jpg");
    EXPECT_EQ((++it)->name, "data/Star.jpg");
    EXPECT_EQ((++it)->name, "data//star.jpg");
}

TEST_F(TextureCache, NothingCachedForAFileThatCannotBeLoaded) {
    CreateManager();
    TextureManager& manager = *context->GetTextureManager();
    const std::size_t creates = RecordCalls().Count(RecordOp::CreateTexture);
    // A PNG signature with two bytes after it: the file is recognisable as a PNG but ends before
    // its header.
    WriteFile("data/broken.png", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0});
    // The missing name is asked for twice, so a failure remembered by the first request would show
    // up in the bucket check below.
    for (const char* name : {"data/missing.png", "data/broken.png", "data/missing.png"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(manager.LoadTexture(name), nullptr);
    }
    // Both failures must come before a device texture is requested, so that there is nothing to
    // release.
    EXPECT_EQ(RecordCalls().Count(RecordOp::CreateTexture), creates);
    EXPECT_TRUE(manager.GetTable().Bucket(10).empty());

    // The file appears: the next request loads it.
    WriteFile("data/missing.png", SmallPng(4, 4, 1));
    EXPECT_NE(manager.LoadTexture("data/missing.png"), nullptr);
    EXPECT_EQ(manager.GetTable().Bucket(10).size(), 1u);
}

TEST_F(TextureCache, StockNamesNeedNoFile) {
    CreateManager();  // the test's directory is empty
    TextureManager& manager = *context->GetTextureManager();
    const std::size_t calls = RecordCalls().Size();
    for (const char* name : {"STOCKTEX_BLOB", "STOCKTEX_CHESSBOARD", "STOCKTEX_GRID", "STOCKTEX_BLOFM"}) {
        SCOPED_TRACE(name);
        EXPECT_NE(manager.LoadTexture(name), nullptr);
    }
    // Serving a cached name makes no device call at all.
    EXPECT_EQ(RecordCalls().Size(), calls);
    // This name shares the prefix "STO", and so bucket 44, with the stock textures. It matches no
    // entry, and there is no file to fall back on.
    EXPECT_EQ(manager.LoadTexture("STOCKTEX_NOISE"), nullptr);

    // In the order they were made, all in one bucket.
    const std::list<TextureTable::Entry>& bucket = manager.GetTable().Bucket(44);
    std::vector<std::string> names;
    for (const TextureTable::Entry& e : bucket) names.push_back(e.name);
    EXPECT_EQ(names,
              (std::vector<std::string>{"STOCKTEX_BLOB", "STOCKTEX_CHESSBOARD", "STOCKTEX_GRID", "STOCKTEX_BLOFM"}));
}

TEST_F(TextureCache, NullNameOrNoContextTouchesNothing) {
    WriteFile("data/a.png", SmallPng(2, 2, 3));
    CreateManager();
    EXPECT_EQ(context->GetTextureManager()->LoadTexture(nullptr), nullptr);

    // Cleared before the orphan is constructed, so the zero count below covers its constructor as
    // well: without a context it must not try to make the stock textures.
    RecordCalls().Clear();
    TextureManager orphan(nullptr);
    EXPECT_EQ(orphan.LoadTexture("data/a.png"), nullptr);
    EXPECT_EQ(orphan.LoadTexture("STOCKTEX_BLOB"), nullptr);
    EXPECT_EQ(orphan.CreateEmptyTexture(16, 16, 0, true, true), nullptr);
    EXPECT_EQ(RecordCalls().Size(), 0u);
}

TEST_F(TextureCache, AddTextureKeepsTheOlderEntryFirst) {
    CreateManager();
    TextureManager& manager = *context->GetTextureManager();
    IDirect3DTexture8* older = manager.CreateEmptyTexture(4, 4, 0, false, false);
    IDirect3DTexture8* newer = manager.CreateEmptyTexture(4, 4, 0, false, false);
    ASSERT_NE(older, nullptr);
    ASSERT_NE(newer, nullptr);
    // AddTexture does not replace an entry of the same name. Both stay in the bucket, and the
    // lookup returns the first match.
    manager.AddTexture(older, "mine");
    manager.AddTexture(newer, "mine");
    EXPECT_EQ(manager.LoadTexture("mine"), older);
    EXPECT_EQ(manager.GetTable().Bucket(NameHash("mine", 101)).size(), 2u);
    // Both references now belong to the cache and are released with it (the leak check).
}

TEST_F(TextureCache, CreateEmptyTexture) {
    CreateManager();
    TextureManager& manager = *context->GetTextureManager();
    struct Case {
        std::uint32_t width, height, usage;
        bool mipMaps, systemMemory;
        DWORD levels;
        D3DPOOL pool;
    };
    // The chain runs until the larger side reaches 1: 128 x 32 goes 128, 64, 32, 16, 8, 4, 2, 1,
    // which is 8 levels. Without mipmaps there is just level 0.
    const Case cases[] = {
        {256, 256, 0, true, true, 9, D3DPOOL_SYSTEMMEM},
        {256, 256, 0, false, true, 1, D3DPOOL_SYSTEMMEM},
        {128, 32, 0, true, false, 8, D3DPOOL_DEFAULT},
        {64, 64, D3DUSAGE_RENDERTARGET, false, false, 1, D3DPOOL_DEFAULT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " mips " << c.mipMaps);
        IDirect3DTexture8* texture = manager.CreateEmptyTexture(c.width, c.height, c.usage, c.mipMaps, c.systemMemory);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->GetLevelCount(), c.levels);
        D3DSURFACE_DESC desc{};
        ASSERT_EQ(texture->GetLevelDesc(0, &desc), D3D_OK);
        EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
        EXPECT_EQ(desc.Pool, c.pool);
        EXPECT_EQ(desc.Usage, c.usage);
        EXPECT_EQ(desc.Width, c.width);
        // CreateEmptyTexture does not register the texture, so the caller owns the reference;
        // without this Release the fixture's leak check would fail.
        texture->Release();
    }
    // Creations made before the fault was added do not count: with zero calls to let through, the
    // very next one fails.
    RecordConfig().faults.push_back(RecordFault{RecordOp::CreateTexture, 0, 1, D3DERR_OUTOFVIDEOMEMORY});
    EXPECT_EQ(manager.CreateEmptyTexture(16, 16, 0, true, true), nullptr);
}

// A loaded image: level 0 is the picture, every level below its box reduction, whatever the
// size (sizes that are not powers of two are kept).
TEST_F(TextureCache, LoadedImageFillsEveryLevel) {
    // Makes rows longer than their pixels, so both the loader and the filter have to step by the
    // pitch.
    RecordConfig().pitchPadding = 12;
    struct Case {
        const char* name;
        std::uint32_t width, height;
        DWORD levels;
    };
    // Each side is halved, rounding down, and stops at 1: 5 x 3 goes to 2 x 1 and 1 x 1, giving 3
    // levels, and 12 x 1 goes through 6, 3 and 1, giving 4.
    const Case cases[] = {{"data/square.png", 8, 8, 4}, {"data/odd.png", 5, 3, 3}, {"data/wide.png", 12, 1, 4}};
    CreateManager();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> file = SmallPng(c.width, c.height, 11);
        WriteFile(c.name, file);
        DecodedImage image;
        std::string error;
        // The expected pixels come from decoding the same bytes, so this test covers the copy into
        // the texture and the filtering, not the decoder's own correctness.
        ASSERT_TRUE(DecodeImage(file, image, error)) << error;
        IDirect3DTexture8* texture = context->GetTextureManager()->LoadTexture(c.name);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->GetLevelCount(), c.levels);
        const LevelPixels top = ReadLevel(texture, 0);
        EXPECT_EQ(top.width, c.width);
        EXPECT_EQ(top.height, c.height);
        EXPECT_EQ(top.pixels, image.pixels);
        ExpectBoxChain(texture);
    }
}

using FilterTextureLevelsTest = TextureTest;

// A chessboard of one-pixel opaque white and black squares turns uniformly grey and stays
// opaque below level 0.
TEST_F(FilterTextureLevelsTest, OnePixelChessboardTurnsGrey) {
    CreateManager();
    // A system-memory texture can be locked, so the test can write level 0 itself.
    IDirect3DTexture8* texture = context->GetTextureManager()->CreateEmptyTexture(256, 256, 0, true, true);
    ASSERT_NE(texture, nullptr);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    for (int y = 0; y < 256; ++y) {
        // The pitch is in bytes, so the offset is added before the cast to 32-bit pixels.
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(locked.pBits) + y * locked.Pitch);
        for (int x = 0; x < 256; ++x) row[x] = (x + y) % 2 == 0 ? 0xFFFFFFFF : 0xFF000000;
    }
    texture->UnlockRect(0);
    // Has to follow the unlock: the filter reads level 0 and writes the levels below it.
    FilterTextureLevels(texture);
    ASSERT_EQ(texture->GetLevelCount(), 9u);
    for (UINT level = 1; level < 9; ++level) {
        SCOPED_TRACE(testing::Message() << "level " << level);
        const LevelPixels pixels = ReadLevel(texture, level);
        for (std::uint32_t p : pixels.pixels) {
            ASSERT_EQ(p >> 24, 0xFFu);
            const std::uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            // Each 2x2 block holds two white and two black pixels, so a channel averages 510 / 4 =
            // 127.5. Either rounding is accepted, and further levels average equal values and stay
            // the same.
            ASSERT_TRUE(r == 127 || r == 128) << std::hex << p;
            ASSERT_EQ(g, r);
            ASSERT_EQ(b, r);
        }
    }
    // The texture was never given to the cache, so it is released here.
    texture->Release();
}

// The exception comes from the handler that SetUp installs. The texture is null too, so the failed
// call leaves no reference to clean up.
TEST_F(TextureCache, AddTextureWithoutANameIsAContractError) {
    CreateManager();
    EXPECT_THROW(context->GetTextureManager()->AddTexture(nullptr, nullptr), FatalErrorException);
}

}  // namespace

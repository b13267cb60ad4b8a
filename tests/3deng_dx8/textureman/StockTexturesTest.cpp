/*
 * Checks the stock textures that the texture manager builds when it is created: their pixels, mip
 * levels, device calls and failure paths. The tests adjust the recording device's settings first
 * where they need to, then call CreateManager, because the images are made during that call and
 * later settings would come too late. Results are read back through LoadTexture and ReadLevel, or
 * from the log of recorded device calls.
 */
#include <gtest/gtest.h>

#include "3deng_dx8/FatalError.h"
#include "3deng_dx8/textureman/TextureManager.h"
#include "platform/d3d8/record/RecordLog.h"
#include "tests/3deng_dx8/textureman/TextureTestSupport.h"

namespace {

using StockTextures = TextureTest;

// The order matters: MadeThroughAStagingTexture pairs entry i with the i-th group of creation
// calls, so this list has to follow the order in which the manager makes the images.
const char* const kStockNames[] = {"STOCKTEX_BLOB", "STOCKTEX_CHESSBOARD", "STOCKTEX_GRID", "STOCKTEX_BLOFM"};

TEST_F(StockTextures, LevelZeroPixels) {
    // Set before CreateManager, since the images are written there. Code that stepped rows by
    // width * 4 instead of the pitch would put pixels in the wrong place.
    RecordConfig().pitchPadding = 20;  // rows further apart than 1024 bytes
    CreateManager();
    TextureManager& manager = *context->GetTextureManager();
    struct Case {
        const char* name;
        std::uint32_t x, y, expected;
    };
    // The BLOB values fit 25500 / distance² from (128, 128), cut to an integer and capped at 255:
    // 10 pixels away, as at (136, 134), gives 255; 20 gives 63.75, so 0x3F; 72 gives 4.9, so 4.
    // The chessboard samples pin the edge between quadrants: row and column 128 are black even at
    // (255, 128), while (127, 127) and (129, 129) are white.
    const Case cases[] = {
        {"STOCKTEX_BLOB", 128, 128, 0xFFFFFFFF},       {"STOCKTEX_BLOB", 138, 128, 0xFFFFFFFF},
        {"STOCKTEX_BLOB", 128, 118, 0xFFFFFFFF},       {"STOCKTEX_BLOB", 136, 134, 0xFFFFFFFF},
        {"STOCKTEX_BLOB", 148, 128, 0x3F3F3F3F},       {"STOCKTEX_BLOB", 200, 128, 0x04040404},
        {"STOCKTEX_BLOB", 128, 0, 0x01010101},         {"STOCKTEX_BLOB", 0, 0, 0x00000000},
        {"STOCKTEX_BLOB", 255, 255, 0x00000000},       {"STOCKTEX_BLOFM", 128, 128, 0xFFFFFFFF},
        {"STOCKTEX_BLOFM", 138, 128, 0xE8E8E8E8},      {"STOCKTEX_BLOFM", 148, 128, 0xD4D4D4D4},
        {"STOCKTEX_BLOFM", 200, 128, 0x85858585},      {"STOCKTEX_BLOFM", 128, 0, 0x4C4C4C4C},
        {"STOCKTEX_BLOFM", 0, 0, 0x26262626},          {"STOCKTEX_BLOFM", 255, 255, 0x27272727},
        {"STOCKTEX_CHESSBOARD", 0, 0, 0xFFFFFFFF},     {"STOCKTEX_CHESSBOARD", 127, 127, 0xFFFFFFFF},
        {"STOCKTEX_CHESSBOARD", 200, 200, 0xFFFFFFFF}, {"STOCKTEX_CHESSBOARD", 129, 129, 0xFFFFFFFF},
        {"STOCKTEX_CHESSBOARD", 200, 0, 0xFF000000},   {"STOCKTEX_CHESSBOARD", 0, 200, 0xFF000000},
        {"STOCKTEX_CHESSBOARD", 128, 0, 0xFF000000},   {"STOCKTEX_CHESSBOARD", 0, 128, 0xFF000000},
        {"STOCKTEX_CHESSBOARD", 128, 128, 0xFF000000}, {"STOCKTEX_CHESSBOARD", 255, 128, 0xFF000000},
        {"STOCKTEX_GRID", 0, 100, 0xFFFFFFFF},         {"STOCKTEX_GRID", 255, 7, 0xFFFFFFFF},
        {"STOCKTEX_GRID", 100, 255, 0xFFFFFFFF},       {"STOCKTEX_GRID", 100, 0, 0xFFFFFFFF},
        {"STOCKTEX_GRID", 1, 1, 0xFF000000},           {"STOCKTEX_GRID", 254, 254, 0xFF000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " (" << c.x << ", " << c.y << ")");
        IDirect3DTexture8* texture = manager.LoadTexture(c.name);
        ASSERT_NE(texture, nullptr);
        // The pixel is streamed again in hex because gtest prints the two integers in decimal.
        EXPECT_EQ(ReadLevel(texture, 0).At(c.x, c.y), c.expected) << std::hex << ReadLevel(texture, 0).At(c.x, c.y);
    }
}

// Every stock texture: nine levels of A8R8G8B8 in the default pool, each level the box
// reduction of the one above; the spots' values are the same in all four channels on
// every level.
TEST_F(StockTextures, NineBoxFilteredLevels) {
    CreateManager();
    for (const char* name : kStockNames) {
        SCOPED_TRACE(name);
        IDirect3DTexture8* texture = context->GetTextureManager()->LoadTexture(name);
        ASSERT_NE(texture, nullptr);
        ASSERT_EQ(texture->GetLevelCount(), 9u);
        // 256 >> 8 is 1, so level 8 is a single pixel and nine levels make the full chain.
        for (UINT level = 0; level < 9; ++level) {
            D3DSURFACE_DESC desc{};
            ASSERT_EQ(texture->GetLevelDesc(level, &desc), D3D_OK);
            EXPECT_EQ(desc.Width, 256u >> level);
            EXPECT_EQ(desc.Height, 256u >> level);
            EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
            EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT);
        }
        ExpectBoxChain(texture);
    }
    // The chessboard's quadrants average to a grey that stays opaque all the way down.
    const LevelPixels smallest = ReadLevel(context->GetTextureManager()->LoadTexture("STOCKTEX_CHESSBOARD"), 8);
    // Black and white squares both have alpha 0xFF, and the rounded average (4 * 255 + 2) / 4 is
    // 255 again.
    EXPECT_EQ(smallest.At(0, 0) >> 24, 0xFFu);
}

// Each image goes through a system-memory staging texture, one device copy, the box filter and
// the cache, and the staging texture is released.
TEST_F(StockTextures, MadeThroughAStagingTexture) {
    CreateManager();
    // SetUp clears the log once the device is attached, so what is left here comes from
    // CreateManager.
    const RecordLog::List calls = RecordCalls().Only({RecordOp::CreateTexture, RecordOp::UpdateTexture});
    // Four images with three calls each. This is an ASSERT because the loop below indexes up to
    // calls[11].
    ASSERT_EQ(calls.size(), 12u);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(kStockNames[i]);
        const RecordedCall& staging = calls[3 * i];
        const RecordedCall& target = calls[3 * i + 1];
        const RecordedCall& update = calls[3 * i + 2];
        EXPECT_EQ(staging.op, RecordOp::CreateTexture);
        EXPECT_EQ(target.op, RecordOp::CreateTexture);
        EXPECT_EQ(update.op, RecordOp::UpdateTexture);
        // width, height, levels, usage, format, pool
        const DWORD stagingArgs[] = {256, 256, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM};
        // A level count of 0 asks Direct3D for the full chain. The two textures differ in pool
        // alone, which UpdateTexture needs: it copies from system memory to the default pool.
        const DWORD targetArgs[] = {256, 256, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT};
        for (int a = 0; a < 6; ++a) {
            EXPECT_EQ(staging.args[a], stagingArgs[a]) << "argument " << a;
            EXPECT_EQ(target.args[a], targetArgs[a]) << "argument " << a;
        }
        EXPECT_EQ(update.objects[0], staging.created);
        EXPECT_EQ(update.objects[1], target.created);
        // The cache hands out the default-pool texture itself, not the staging one.
        EXPECT_EQ(context->GetTextureManager()->LoadTexture(kStockNames[i]), target.created);
    }
    // Eight textures were created; the four staging ones must be gone by now.
    EXPECT_EQ(RecordLive().textures, 4);
}

// A stock texture whose device texture cannot be made stays unregistered: asking for it looks
// for a file of that name, which fails. The others are made as usual.
TEST_F(StockTextures, RefusedTextureLeavesItsNameUnregistered) {
    // Each image takes two CreateTexture calls, staging then target. Letting three pass makes the
    // fourth fail, which is the target of the second image, STOCKTEX_CHESSBOARD.
    RecordConfig().faults.push_back(RecordFault{RecordOp::CreateTexture, 3, 1, D3DERR_OUTOFVIDEOMEMORY});
    CreateManager();
    TextureManager& manager = *context->GetTextureManager();
    EXPECT_NE(manager.LoadTexture("STOCKTEX_BLOB"), nullptr);
    EXPECT_EQ(manager.LoadTexture("STOCKTEX_CHESSBOARD"), nullptr);
    EXPECT_NE(manager.LoadTexture("STOCKTEX_GRID"), nullptr);
    EXPECT_NE(manager.LoadTexture("STOCKTEX_BLOFM"), nullptr);
    // Five textures were left after the refusal's seven successful creations minus... no staging
    // texture remains, including the one whose target was refused.
    EXPECT_EQ(RecordLive().textures, 3);
}

// The fixture's handler turns a fatal error into an exception, which is what makes this testable.
// TearDown still checks for leaks afterwards, so objects made before the failed lock must not stay
// alive.
TEST_F(StockTextures, FailedStagingLockIsFatal) {
    RecordConfig().faults.push_back(RecordFault{RecordOp::LockRect, 0, 1, D3DERR_INVALIDCALL});
    try {
        CreateManager();
        FAIL() << "no fatal error";
    } catch (const FatalErrorException& e) {
        const std::string message = e.what();
        // The message has to carry the text of the failed condition, so rewording that check in
        // the manager breaks this test.
        EXPECT_NE(message.find("surf->LockRect(&d3dlock, 0, 0) == D3D_OK"), std::string::npos) << message;
        EXPECT_NE(message.find("textureman"), std::string::npos) << message;
    }
}

}  // namespace

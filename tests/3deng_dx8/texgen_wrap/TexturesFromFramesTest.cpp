/*
 * Feeds hand-made frame stacks to TexturesFromFrames and reads the resulting textures back to
 * check pixels, mip chains and ownership. Each test first creates the texture manager, whose four
 * stock textures are the baseline for the live counts. A successful call hands over an array and
 * one reference per texture, which the test gives back through ReleaseAll. The failure tests plant
 * a fault in the recording device after the manager exists, so that it strikes the frame textures
 * and not the stock ones.
 */
#include <gtest/gtest.h>

#include <memory>

#include "3deng_dx8/FatalError.h"
#include "3deng_dx8/texgen_wrap/TexturesFromFrames.h"
#include "3deng_dx8/textureman/TextureManager.h"
#include "platform/d3d8/record/RecordLog.h"
#include "tests/3deng_dx8/textureman/TextureTestSupport.h"

namespace {

// A stack shaped like the cloud generator's: an owning pixel array.
struct OwningFrames {
    std::uint32_t width = 0, height = 0, planeSize = 0;
    std::uint16_t depth = 0;
    std::unique_ptr<std::uint32_t[]> pixels;
};

// The caller owns both the texture references and the new[] array that holds them, so both are
// given up here.
void ReleaseAll(IDirect3DTexture8** textures, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) textures[i]->Release();
    delete[] textures;
}

using TexturesFromFramesTest = TextureTest;

// White with the frame's low byte as alpha; frames are planeSize apart, which may leave
// elements between them unread.
TEST_F(TexturesFromFramesTest, AlphaFromTheLowByte) {
    CreateManager();
    const std::uint32_t width = 4, height = 2, planeSize = 10;
    // Each frame uses 4 x 2 = 8 of its 10 elements; the other two keep the 0xFFFFFFFF filler.
    std::vector<std::uint32_t> elements(planeSize * 3, 0xFFFFFFFF);
    const std::uint32_t frame0[8] = {0xFF808080, 0xFF000000, 0xFFFFFFFF, 0x00000001,
                                     0x12345678, 0xABCDEF00, 0x000000FE, 0xFF0000FF};
    // Only the low byte counts: 0x12345678 becomes 0x78FFFFFF, and 0xABCDEF00 becomes transparent
    // white whatever its upper bytes hold.
    const std::uint32_t expected0[8] = {0x80FFFFFF, 0x00FFFFFF, 0xFFFFFFFF, 0x01FFFFFF,
                                        0x78FFFFFF, 0x00FFFFFF, 0xFEFFFFFF, 0xFFFFFFFF};
    std::copy(frame0, frame0 + 8, elements.begin());
    for (std::uint32_t i = 0; i < 8; ++i) {
        // The largest value is 7 * 30 = 210, which still fits the low byte.
        elements[planeSize + i] = 0xFF000000 | (i * 30);
        elements[2 * planeSize + i] = 0x00000000;
    }
    FrameStackView frames{width, height, planeSize, 3, elements.data()};
    IDirect3DTexture8** textures = nullptr;
    ASSERT_EQ(TexturesFromFrames(frames, context, textures), 3u);
    ASSERT_NE(textures, nullptr);

    EXPECT_EQ(ReadLevel(textures[0], 0).pixels, std::vector<std::uint32_t>(expected0, expected0 + 8));
    for (std::uint32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(ReadLevel(textures[1], 0).pixels[i], ((i * 30) << 24) | 0x00FFFFFF);
        EXPECT_EQ(ReadLevel(textures[2], 0).pixels[i], 0x00FFFFFFu);
    }
    for (std::uint32_t f = 0; f < 3; ++f) {
        SCOPED_TRACE(testing::Message() << "frame " << f);
        // The chain runs 4 x 2, 2 x 1, 1 x 1.
        EXPECT_EQ(textures[f]->GetLevelCount(), 3u);
        D3DSURFACE_DESC desc{};
        textures[f]->GetLevelDesc(0, &desc);
        EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT);
        EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
        ExpectBoxChain(textures[f]);
    }
    ReleaseAll(textures, 3);
}

TEST_F(TexturesFromFramesTest, EveryAlphaValueIsExact) {
    CreateManager();
    std::vector<std::uint32_t> elements(256);
    for (std::uint32_t a = 0; a < 256; ++a) elements[a] = 0xFF000000 | (a << 8) | a;
    // One row of 256 elements holds each alpha value once, so the pixel's index is also the alpha
    // expected of it.
    FrameStackView frames{256, 1, 256, 1, elements.data()};
    IDirect3DTexture8** textures = nullptr;
    ASSERT_EQ(TexturesFromFrames(frames, context, textures), 1u);
    const LevelPixels level = ReadLevel(textures[0], 0);
    for (std::uint32_t a = 0; a < 256; ++a) {
        ASSERT_EQ(level.pixels[a], (a << 24) | 0x00FFFFFF) << a;
    }
    ReleaseAll(textures, 1);
}

// The show's stack: 200 frames of 128 x 128; frame i is read from elements 16384 i onwards.
TEST_F(TexturesFromFramesTest, TheShowsCloudStack) {
    CreateManager();
    RecordConfig().logging = false;
    OwningFrames frames;
    frames.width = frames.height = 128;
    frames.planeSize = 16384;
    frames.depth = 200;
    frames.pixels = std::make_unique<std::uint32_t[]>(16384 * 200);
    // The low byte carries the frame number, at most 199, so a texture built from the wrong frame
    // shows the wrong alpha.
    for (std::uint32_t i = 0; i < 16384u * 200; ++i) frames.pixels[i] = 0xFF000000 | (i / 16384);
    // Frame 5 starts at 5 * 16384 = 81920 and ends at 6 * 16384 - 1 = 98303; these two marks show
    // up an offset that is off by even one element.
    frames.pixels[81920] = 0xFF0000AA;  // first element of frame 5
    frames.pixels[98303] = 0xFF0000BB;  // last element of frame 5
    IDirect3DTexture8** textures = nullptr;
    ASSERT_EQ(TexturesFromFrames(frames, context, textures), 200u);
    EXPECT_EQ(RecordLive().textures, 4 + 200);  // the stock textures and the frames: no staging left
    for (std::uint32_t f : {0u, 5u, 199u}) {
        SCOPED_TRACE(testing::Message() << "frame " << f);
        EXPECT_EQ(textures[f]->GetLevelCount(), 8u);
        const LevelPixels level = ReadLevel(textures[f], 0);
        ASSERT_EQ(level.width, 128u);
        // The centre is well away from the marked corners, so frame 5 also shows its plain number
        // here.
        EXPECT_EQ(level.At(64, 64), (f << 24) | 0x00FFFFFF);
    }
    const LevelPixels frame5 = ReadLevel(textures[5], 0);
    EXPECT_EQ(frame5.At(0, 0), 0xAAFFFFFFu);
    EXPECT_EQ(frame5.At(127, 127), 0xBBFFFFFFu);
    ReleaseAll(textures, 200);
}

// With a depth of zero the null pixel pointer is acceptable, and the result is still a non-null
// array that the caller must delete.
TEST_F(TexturesFromFramesTest, NoFramesGiveAnEmptyArray) {
    CreateManager();
    FrameStackView frames{128, 128, 16384, 0, nullptr};
    IDirect3DTexture8** textures = nullptr;
    EXPECT_EQ(TexturesFromFrames(frames, context, textures), 0u);
    EXPECT_NE(textures, nullptr);
    delete[] textures;
}

// A texture that cannot be made means the frames cannot be shown: 0, no array, and nothing
// made so far left alive.
TEST_F(TexturesFromFramesTest, RefusedTextureIsReported) {
    CreateManager();
    std::vector<std::uint32_t> elements(16 * 16 * 4, 0xFF808080);
    FrameStackView frames{16, 16, 256, 4, elements.data()};
    for (UINT skip : {0u, 1u, 4u, 5u}) {  // staging or device texture, of the first or third frame
        SCOPED_TRACE(testing::Message() << "CreateTexture calls before the refusal: " << skip);
        // Each frame makes a staging and then a device texture, so skipping 4 or 5 calls lets two
        // whole frames succeed first; their textures must be released again. Assigning the list
        // drops the fault of the previous round.
        RecordConfig().faults = {RecordFault{RecordOp::CreateTexture, skip, 1, D3DERR_OUTOFVIDEOMEMORY}};
        IDirect3DTexture8* placeholder[1] = {};
        // Starting from a non-null pointer proves that the failing call itself writes the null.
        IDirect3DTexture8** textures = placeholder;
        EXPECT_EQ(TexturesFromFrames(frames, context, textures), 0u);
        EXPECT_EQ(textures, nullptr);
        EXPECT_EQ(RecordLive().textures, 4);
    }
}

TEST_F(TexturesFromFramesTest, FailedLockIsFatal) {
    CreateManager();
    std::vector<std::uint32_t> elements(4, 0);
    FrameStackView frames{2, 2, 4, 1, elements.data()};
    RecordConfig().faults = {RecordFault{RecordOp::LockRect, 0, 1, D3DERR_INVALIDCALL}};
    IDirect3DTexture8** textures = nullptr;
    // The fixture's handler turns a fatal error into an exception. FAIL does not throw but returns
    // from the test, so it cannot end up in the catch block.
    try {
        TexturesFromFrames(frames, context, textures);
        FAIL() << "no fatal error";
    } catch (const FatalErrorException& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("surf->LockRect(&d3dlock, 0, 0) == D3D_OK"), std::string::npos) << message;
        EXPECT_NE(message.find("texgen_wrap"), std::string::npos) << message;
    }
    EXPECT_EQ(textures, nullptr);
}

}  // namespace

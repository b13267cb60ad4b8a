// The cloud textures made on the recording device.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "3deng_dx8/3dengine/GraphicsContext.h"
#include "3deng_dx8/math/Random.h"
#include "3deng_dx8/textureman/TextureManager.h"
#include "parts/clouds/NoiseFrames.h"
#include "platform/d3d8/record/RecordConfig.h"

namespace {

// Each test gets a small windowed recording device, a context attached to it, an empty NoiseFrames
// and a known Rand state. NoiseFrames is a global whose textures nobody in the fixture owns, so
// TearDown releases them by hand before it compares the live object counts.
class NoiseFramesTest : public testing::Test {
protected:
    void SetUp() override {
        ResetRecordConfig();
        RecordConfig().logging = false;
        // Counted before the interface exists, so the comparison in TearDown covers the interface,
        // the device and the textures made from it.
        liveBefore = RecordLive();
        d3d = Direct3DCreate8(D3D_SDK_VERSION);
        ASSERT_NE(d3d, nullptr);
        D3DPRESENT_PARAMETERS pp{};
        pp.BackBufferWidth = 64;
        pp.BackBufferHeight = 64;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.BackBufferCount = 1;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.Windowed = TRUE;
        IDirect3DDevice8* device = nullptr;
        ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device),
                  D3D_OK);
        // No test code releases the device, so the leak check holds only if the context gives it
        // back when it is destroyed.
        context->Attach(device, 0);
        context->CreateTextureManager();
        NoiseFrames = NoiseFrameSet{};
        // The noise tables draw from Rand, so a fixed start state makes the frames repeatable.
        SetRandState();
    }

    void TearDown() override {
        // The show keeps its clouds to the end; a test gives them back.
        for (std::uint32_t i = 0; i < NoiseFrames.count; ++i) NoiseFrames.textures[i]->Release();
        delete[] NoiseFrames.textures;
        NoiseFrames = NoiseFrameSet{};
        // The context goes first because its device came from d3d; the interface is released after
        // it.
        context.reset();
        if (d3d != nullptr) d3d->Release();
        ResetRecordConfig();
        EXPECT_EQ(RecordLive(), liveBefore) << Describe(RecordLive());
    }

    std::unique_ptr<GraphicsContext> context = std::make_unique<GraphicsContext>();
    IDirect3D8* d3d = nullptr;
    RecordLiveCounts liveBefore;
};

TEST_F(NoiseFramesTest, TwoHundredTexturesCarryTheFramesAsAlpha) {
    std::string error;
    ASSERT_EQ(BuildNoiseFrames(context.get(), error), 200u) << error;
    ASSERT_EQ(NoiseFrames.count, 200u);
    ASSERT_NE(NoiseFrames.textures, nullptr);

    // Back to the state SetUp left, so this stack is built from the same table draws as the
    // textures above.
    SetRandState();
    FrameStack frames;
    ASSERT_TRUE(BuildNoiseFrameStack(frames, error));
    for (std::uint32_t f : {0u, 57u, 199u}) {
        SCOPED_TRACE(testing::Message() << "frame " << f);
        IDirect3DTexture8* texture = NoiseFrames.textures[f];
        // A full mip chain: 128, 64, 32, 16, 8, 4, 2, 1.
        EXPECT_EQ(texture->GetLevelCount(), 8u);
        D3DSURFACE_DESC desc{};
        ASSERT_EQ(texture->GetLevelDesc(0, &desc), D3D_OK);
        EXPECT_EQ(desc.Width, 128u);
        EXPECT_EQ(desc.Height, 128u);
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        int mismatches = 0;
        for (std::uint32_t y = 0; y < 128; ++y) {
            // Pitch is in bytes and may exceed 128 * 4, so rows are stepped as bytes and only then
            // read as pixels.
            const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const BYTE*>(locked.pBits) +
                                                                     y * static_cast<std::size_t>(locked.Pitch));
            for (std::uint32_t x = 0; x < 128; ++x) {
                const std::uint32_t value = frames.pixels[x + y * 128 + f * frames.planeSize] & 0xFF;
                // The low byte of the frame becomes alpha over white: 0xFF7F7F7F in the stack must
                // be 0x7FFFFFFF in the texture. Counting gives one failure per frame instead of up
                // to 16384.
                mismatches += row[x] != ((value << 24) | 0x00FFFFFFu);
            }
        }
        texture->UnlockRect(0);
        EXPECT_EQ(mismatches, 0);
    }
}

// Frames made ahead on another thread are the ones made in place from the Rand state at the
// time they are taken up, with the same draws taken; a draw in between means they are made anew.
TEST_F(NoiseFramesTest, FramesMadeAheadAreTheFramesMadeInPlace) {
    for (bool drawInBetween : {false, true}) {
        SCOPED_TRACE(drawInBetween ? "a draw in between" : "nothing in between");
        // The second round starts with the first round's textures still in the global; overwriting
        // it without releasing them would leak 200 textures.
        for (std::uint32_t i = 0; i < NoiseFrames.count; ++i) NoiseFrames.textures[i]->Release();
        delete[] NoiseFrames.textures;
        NoiseFrames = NoiseFrameSet{};

        SetRandState(7);
        PrepareNoiseFrames();
        EXPECT_EQ(RandState(), 7u) << "the tables' draws are put back until the frames are taken up";
        // Moves the state away from 7, so the frames made ahead no longer belong to the state at
        // which they are taken up.
        if (drawInBetween) Rand();
        // Read after the optional draw: this is the state the frames must correspond to in both
        // rounds, and the one the comparison stack is replayed from.
        const std::uint32_t atBuild = RandState();
        std::string error;
        ASSERT_EQ(BuildNoiseFrames(context.get(), error), 200u) << error;
        const std::uint32_t after = RandState();

        SetRandState(atBuild);
        FrameStack frames;
        ASSERT_TRUE(BuildNoiseFrameStack(frames, error));
        // Whichever way the frames were obtained, later users of Rand must see the same sequence,
        // so the draws taken have to match as well as the pixels.
        EXPECT_EQ(RandState(), after);
        int mismatches = 0;
        for (std::uint32_t f : {0u, 123u, 199u}) {
            D3DLOCKED_RECT locked{};
            ASSERT_EQ(NoiseFrames.textures[f]->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
            for (std::uint32_t y = 0; y < 128; ++y) {
                const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const BYTE*>(locked.pBits) +
                                                                         y * static_cast<std::size_t>(locked.Pitch));
                for (std::uint32_t x = 0; x < 128; ++x)
                    mismatches +=
                        row[x] != (((frames.pixels[x + y * 128 + f * frames.planeSize] & 0xFF) << 24) | 0x00FFFFFFu);
            }
            NoiseFrames.textures[f]->UnlockRect(0);
        }
        EXPECT_EQ(mismatches, 0);
    }
}

TEST_F(NoiseFramesTest, StopsWithAMessageWhenATextureCannotBeMade) {
    // Creation fails part-way through the 200 textures. NoiseFrames stays empty, so TearDown has
    // nothing to release, and its leak check passes only if BuildNoiseFrames gave back the
    // textures it had already made.
    RecordConfig().faults = {RecordFault{RecordOp::CreateTexture, 151}};
    std::string error;
    EXPECT_EQ(BuildNoiseFrames(context.get(), error), 0u);
    EXPECT_NE(error.find("cloud textures"), std::string::npos) << error;
    EXPECT_EQ(NoiseFrames.count, 0u);
    EXPECT_EQ(NoiseFrames.textures, nullptr);
}

}  // namespace

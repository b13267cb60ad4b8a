#pragma once
// A recording device, a context around it and helpers to read texture levels back.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "3deng_dx8/3dengine/GraphicsContext.h"
#include "platform/d3d8/d3d8.h"
#include "platform/d3d8/record/RecordConfig.h"
#include "tests/support/RecordTestSupport.h"
#include "tests/support/ScratchDirectory.h"

// Every test gets a fresh recording device inside a GraphicsContext (no texture manager yet),
// runs in an empty directory of its own, has fatal errors thrown, and must leave no device
// object alive that it did not have before.
class TextureTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Gives the context its texture manager, as device creation does.
    void CreateManager();

    GraphicsContext* context = nullptr;
    IDirect3DDevice8* device = nullptr;

private:
    IDirect3D8* direct3d_ = nullptr;
    RecordLeakCheck leaks_;
    ScratchDirectory scratch_;
};

struct LevelPixels {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint32_t> pixels;  // rows top to bottom, no padding
    std::uint32_t At(std::uint32_t x, std::uint32_t y) const { return pixels[std::size_t{y} * width + x]; }
};

// Reads one level through a read-only lock.
LevelPixels ReadLevel(IDirect3DTexture8* texture, UINT level);

// The 2x2 box reduction of a level, channel by channel with rounding, as the reference.
LevelPixels BoxReduce(const LevelPixels& above);

// Expects every level below level 0 to be the box reduction of the one above it.
void ExpectBoxChain(IDirect3DTexture8* texture);

void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

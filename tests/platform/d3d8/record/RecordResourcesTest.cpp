// Reference counts, lifetimes, and real memory behind locks, mip levels and copies.
#include <cstring>

#include "tests/platform/d3d8/record/RecordFixture.h"

namespace {

// Sets each pixel byte of one level, row by row, leaving any padding between rows alone. The four
// bytes per pixel limit it to 32-bit formats. A failed ASSERT leaves only this helper, and the
// calling test goes on.
void Fill(IDirect3DTexture8* texture, UINT level, BYTE value) {
    D3DLOCKED_RECT locked{};
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(texture->GetLevelDesc(level, &desc), D3D_OK);
    ASSERT_EQ(texture->LockRect(level, &locked, nullptr, 0), D3D_OK);
    for (UINT y = 0; y < desc.Height; ++y) {
        std::memset(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch, value, desc.Width * 4);
    }
    ASSERT_EQ(texture->UnlockRect(level), D3D_OK);
}

// One byte stands for the whole level, because Fill writes a single value throughout. It uses
// EXPECT because gtest's ASSERT macros can't be used in a function that returns a value.
BYTE FirstByte(IDirect3DTexture8* texture, UINT level) {
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    const BYTE value = static_cast<const BYTE*>(locked.pBits)[0];
    EXPECT_EQ(texture->UnlockRect(level), D3D_OK);
    return value;
}

}  // namespace

TEST_F(RecordTest, LevelSurfacesAndBindingsHoldTheirTexture) {
    IDirect3DDevice8* device = MakeDevice();
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture), D3D_OK);

    IDirect3DSurface8* level0 = nullptr;
    ASSERT_EQ(texture->GetSurfaceLevel(0, &level0), D3D_OK);
    // A level surface holds a reference on its texture.
    EXPECT_EQ(texture->AddRef(), 3u);  // creation, surface, this AddRef
    EXPECT_EQ(texture->Release(), 2u);
    ASSERT_EQ(device->SetTexture(0, texture), D3D_OK);
    // Gives up the creator's reference. The raw pointer remains usable only because the surface
    // and the binding still hold the texture.
    EXPECT_EQ(texture->Release(), 2u);  // surface and binding keep it
    // The surface reports the texture's count, so the 1 left over is the binding at stage 0.
    EXPECT_EQ(level0->Release(), 1u);
    EXPECT_EQ(RecordLive().textures, 1);

    // Unbinding drops the last reference and destroys the texture, so the pointer must not be used
    // after this.
    ASSERT_EQ(device->SetTexture(0, nullptr), D3D_OK);
    EXPECT_EQ(RecordLive().textures, 0);
}

TEST_F(RecordTest, MipLevelsAreSeparateRealMemory) {
    // Set before the texture is created, so that rows are wider than their pixels and code that
    // ignores the pitch goes wrong.
    RecordConfig().pitchPadding = 12;
    IDirect3DDevice8* device = MakeDevice();
    IDirect3DTexture8* texture = nullptr;
    // A level count of 0 asks for the full chain. Width 256 takes nine levels to reach 1, while
    // height 64 gets there at level 6 and stays at 1.
    ASSERT_EQ(device->CreateTexture(256, 64, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &texture), D3D_OK);
    ASSERT_EQ(texture->GetLevelCount(), 9u);
    D3DSURFACE_DESC last{};
    ASSERT_EQ(texture->GetLevelDesc(8, &last), D3D_OK);
    EXPECT_EQ(last.Width, 1u);
    EXPECT_EQ(last.Height, 1u);

    // All levels are filled before any is read, so levels that shared memory would show a later
    // value.
    for (UINT level = 0; level < 9; ++level) {
        Fill(texture, level, static_cast<BYTE>(level + 1));
    }
    for (UINT level = 0; level < 9; ++level) {
        EXPECT_EQ(FirstByte(texture, level), level + 1) << "level " << level;
    }

    D3DLOCKED_RECT whole{};
    D3DLOCKED_RECT part{};
    const RECT rect{3, 2, 5, 4};
    ASSERT_EQ(texture->LockRect(0, &whole, nullptr, 0), D3D_OK);
    EXPECT_EQ(whole.Pitch, 256 * 4 + 12);
    EXPECT_EQ(texture->LockRect(0, &part, nullptr, 0), D3DERR_INVALIDCALL) << "already locked";
    ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
    EXPECT_EQ(texture->UnlockRect(0), D3DERR_INVALIDCALL) << "not locked";
    ASSERT_EQ(texture->LockRect(0, &part, &rect, 0), D3D_OK);
    // The pointer is that of the rectangle's corner at x = 3, y = 2: two rows of 1036 bytes plus
    // three pixels of 4, or 2084 bytes. It is measured from the earlier lock's address, so the
    // memory must stay put between locks.
    EXPECT_EQ(static_cast<BYTE*>(part.pBits) - static_cast<BYTE*>(whole.pBits), 2 * whole.Pitch + 3 * 4);
    ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
    // The right edge of 257 is one past the width.
    const RECT outside{250, 0, 257, 1};
    EXPECT_EQ(texture->LockRect(0, &part, &outside, 0), D3DERR_INVALIDCALL);
    texture->Release();
}

TEST_F(RecordTest, UpdateTextureCopiesLevelsFromTheSmallestEnd) {
    IDirect3DDevice8* device = MakeDevice();
    IDirect3DTexture8* staging = nullptr;
    IDirect3DTexture8* small = nullptr;
    IDirect3DTexture8* full = nullptr;
    IDirect3DTexture8* managed = nullptr;
    ASSERT_EQ(device->CreateTexture(32, 16, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &staging), D3D_OK);
    ASSERT_EQ(device->CreateTexture(4, 2, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed), D3D_OK);
    ASSERT_EQ(device->CreateTexture(4, 2, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &small), D3D_OK);
    ASSERT_EQ(device->CreateTexture(32, 16, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &full), D3D_OK);
    ASSERT_EQ(staging->GetLevelCount(), 6u);
    ASSERT_EQ(small->GetLevelCount(), 3u);
    for (UINT level = 0; level < 6; ++level) {
        Fill(staging, level, static_cast<BYTE>(0x10 + level));
    }

    // Levels are matched from the 1x1 end. The source has six and the destination three, so the
    // first three are skipped and 4x2 gets source level 3, filled with 0x13.
    ASSERT_EQ(device->UpdateTexture(staging, small), D3D_OK);
    for (UINT level = 0; level < 3; ++level) {
        EXPECT_EQ(FirstByte(small, level), 0x13 + level) << "level " << level;
    }
    // With equal sizes nothing is skipped and level 0 is copied to level 0.
    ASSERT_EQ(device->UpdateTexture(staging, full), D3D_OK);
    EXPECT_EQ(FirstByte(full, 0), 0x10);

    struct Case {
        const char* name;
        IDirect3DTexture8* source;
        IDirect3DTexture8* destination;
    };
    // Source and destination pairs that UpdateTexture must refuse, by level count, memory pool or
    // a null source.
    const Case refused[] = {
        {"source with fewer levels", small, full},
        {"source not in system memory", full, small},
        {"destination not in the default pool", staging, managed},
        {"no source", nullptr, full},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(device->UpdateTexture(c.source, c.destination), D3DERR_INVALIDCALL);
    }
    staging->Release();
    managed->Release();
    small->Release();
    full->Release();
}

TEST_F(RecordTest, BufferLocksStayInsideTheBuffer) {
    IDirect3DDevice8* device = MakeDevice();
    IDirect3DIndexBuffer8* buffer = nullptr;
    ASSERT_EQ(device->CreateIndexBuffer(12, D3DUSAGE_DYNAMIC, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &buffer), D3D_OK);
    D3DINDEXBUFFER_DESC desc{};
    ASSERT_EQ(buffer->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Size, 12u);
    EXPECT_EQ(desc.Usage, D3DUSAGE_DYNAMIC);
    EXPECT_EQ(desc.Format, D3DFMT_INDEX16);

    BYTE* whole = nullptr;
    BYTE* tail = nullptr;
    // A size of 0 locks from the offset to the end of the buffer.
    ASSERT_EQ(buffer->Lock(0, 0, &whole, D3DLOCK_DISCARD | D3DLOCK_NOOVERWRITE), D3D_OK);
    // Unlike a texture level, a buffer may be locked again while it is locked. Each lock then
    // needs its own Unlock, so the third one below is refused.
    ASSERT_EQ(buffer->Lock(8, 0, &tail, 0), D3D_OK);
    EXPECT_EQ(tail - whole, 8);
    std::memset(whole, 0xAB, 12);
    EXPECT_EQ(buffer->Unlock(), D3D_OK);
    EXPECT_EQ(buffer->Unlock(), D3D_OK);
    EXPECT_EQ(buffer->Unlock(), D3DERR_INVALIDCALL);
    // Bytes 8 to 16 run past the end at 12. The refusal also clears the output pointer, which
    // still held the earlier lock's address.
    EXPECT_EQ(buffer->Lock(8, 8, &tail, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(tail, nullptr);
    EXPECT_EQ(static_cast<RecordIndexBuffer*>(buffer)->Bytes()[11], 0xAB);
    buffer->Release();
}

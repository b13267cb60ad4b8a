/*
 * Borrows back buffer 0, locks it read-only and packs its rows into the caller's vector; once a
 * surface was obtained, success and failure both end in its release.
 */
#include "platform/d3d8/d3d8readback.h"

#include <cstring>

bool D3D8ReadBackBuffer(IDirect3DDevice8* device, std::vector<std::uint8_t>& out, int& width, int& height,
                        std::string& error) {
    IDirect3DSurface8* surface = nullptr;
    if (device == nullptr || device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &surface) != D3D_OK ||
        surface == nullptr) {
        error = "the device gave no back buffer to read";
        return false;
    }
    D3DSURFACE_DESC desc{};
    D3DLOCKED_RECT locked{};
    bool ok = surface->GetDesc(&desc) == D3D_OK && (desc.Format == D3DFMT_X8R8G8B8 || desc.Format == D3DFMT_A8R8G8B8);
    if (!ok) {
        error = "the back buffer is not a 32-bit picture";
    } else if (surface->LockRect(&locked, nullptr, D3DLOCK_READONLY) != D3D_OK) {
        error = "the back buffer could not be read";
        ok = false;
    } else {
        // Outputs change only after the lock succeeds, so a failed call leaves the caller's size
        // and pixels alone.
        width = static_cast<int>(desc.Width);
        height = static_cast<int>(desc.Height);
        const std::size_t row = static_cast<std::size_t>(width) * 4;
        out.resize(row * height);
        for (int y = 0; y < height; ++y) {
            // Pitch may exceed the pixel bytes: 100 pixels copy 400 bytes even if Pitch is 512, so
            // source and destination step differently.
            std::memcpy(out.data() + row * y, static_cast<const std::uint8_t*>(locked.pBits) + locked.Pitch * y, row);
        }
        surface->UnlockRect();
    }
    // GetBackBuffer added a reference; keeping it would make a later device Reset fail.
    surface->Release();
    return ok;
}

/*
 * Locks and unlocks whole Direct3D 8 buffers, with one template serving both buffer kinds by
 * reading the buffer's own description to choose the lock flags.
 */
#include "3deng_dx8/3dengine/Buffers.h"

namespace {

// Both buffer kinds lock alike: the whole buffer, with the flags their usage asks for.
template <class Buffer, class Desc>
bool LockWhole(Buffer* buffer, void** data) {
    Desc desc{};
    buffer->GetDesc(&desc);
    const DWORD flags = (desc.Usage & D3DUSAGE_DYNAMIC) ? D3DLOCK_DISCARD | D3DLOCK_NOOVERWRITE : 0;
    // Stays null if Lock writes no pointer, so the caller's variable is set whatever the result.
    BYTE* bytes = nullptr;
    // An offset and a size of zero mean the entire buffer to Direct3D.
    const HRESULT result = buffer->Lock(0, 0, &bytes, flags);
    *data = bytes;
    return result == D3D_OK;
}

}  // namespace

bool LockVertexBuffer(IDirect3DVertexBuffer8* buffer, void** data) {
    return LockWhole<IDirect3DVertexBuffer8, D3DVERTEXBUFFER_DESC>(buffer, data);
}

bool LockIndexBuffer(IDirect3DIndexBuffer8* buffer, void** data) {
    return LockWhole<IDirect3DIndexBuffer8, D3DINDEXBUFFER_DESC>(buffer, data);
}

HRESULT UnlockBuffer(IDirect3DVertexBuffer8* buffer) { return buffer->Unlock(); }
HRESULT UnlockBuffer(IDirect3DIndexBuffer8* buffer) { return buffer->Unlock(); }

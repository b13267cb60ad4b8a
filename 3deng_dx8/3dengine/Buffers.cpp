#include "3deng_dx8/3dengine/Buffers.h"

namespace {

DWORD LockFlags(DWORD usage) { return (usage & D3DUSAGE_DYNAMIC) ? D3DLOCK_DISCARD | D3DLOCK_NOOVERWRITE : 0; }

}  // namespace

bool LockVertexBuffer(IDirect3DVertexBuffer8* buffer, void** data) {
    D3DVERTEXBUFFER_DESC desc{};
    buffer->GetDesc(&desc);
    BYTE* bytes = nullptr;
    const HRESULT result = buffer->Lock(0, 0, &bytes, LockFlags(desc.Usage));
    *data = bytes;
    return result == D3D_OK;
}

bool LockIndexBuffer(IDirect3DIndexBuffer8* buffer, void** data) {
    D3DINDEXBUFFER_DESC desc{};
    buffer->GetDesc(&desc);
    BYTE* bytes = nullptr;
    const HRESULT result = buffer->Lock(0, 0, &bytes, LockFlags(desc.Usage));
    *data = bytes;
    return result == D3D_OK;
}

HRESULT UnlockBuffer(IDirect3DVertexBuffer8* buffer) { return buffer->Unlock(); }
HRESULT UnlockBuffer(IDirect3DIndexBuffer8* buffer) { return buffer->Unlock(); }

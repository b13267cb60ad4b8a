#pragma once
// Locking the engine's vertex and index buffers. The whole buffer is always locked; a
// dynamic buffer (D3DUSAGE_DYNAMIC) is locked with D3DLOCK_DISCARD | D3DLOCK_NOOVERWRITE, any
// other with no flags. True when the device's Lock returns D3D_OK.
#include "platform/d3d8/d3d8.h"

bool LockVertexBuffer(IDirect3DVertexBuffer8* buffer, void** data);
bool LockIndexBuffer(IDirect3DIndexBuffer8* buffer, void** data);

// Typed forms: `Vertex* v; LockVertexBuffer(buffer, &v);`
template <typename T>
bool LockVertexBuffer(IDirect3DVertexBuffer8* buffer, T** data) {
    void* raw = nullptr;
    const bool locked = LockVertexBuffer(buffer, &raw);
    *data = static_cast<T*>(raw);
    return locked;
}
template <typename T>
bool LockIndexBuffer(IDirect3DIndexBuffer8* buffer, T** data) {
    void* raw = nullptr;
    const bool locked = LockIndexBuffer(buffer, &raw);
    *data = static_cast<T*>(raw);
    return locked;
}

// The device's result of Unlock.
HRESULT UnlockBuffer(IDirect3DVertexBuffer8* buffer);
HRESULT UnlockBuffer(IDirect3DIndexBuffer8* buffer);

// The device mirror of a mesh: one vertex and one 16-bit index buffer per copy.
#include <cstring>

#include "3deng_dx8/3dengine/GraphicsContext.h"
#include "3deng_dx8/3dgeom/TriMesh.h"

// Drops the copy's reference on each buffer it holds and nulls the pointers, so a second call does
// nothing and the next FillBuffers makes both anew.
void TriMesh::ReleaseBuffers(Copy& copy) {
    if (copy.vertexBuffer) copy.vertexBuffer->Release();
    if (copy.indexBuffer) copy.indexBuffer->Release();
    copy.vertexBuffer = nullptr;
    copy.indexBuffer = nullptr;
    copy.buffersValid = false;
}

// Uploads the copy whole, vertices first and then indices, stopping at the first step that fails.
// It needs a context, since the device comes from there.
bool TriMesh::FillBuffers(std::uint8_t k) {
    if (!context_ || k >= copies_.size()) return false;
    Copy& copy = copies_[k];
    const std::uint32_t vertexCount = static_cast<std::uint32_t>(copy.vertices.size());
    const std::uint32_t triangleCount = static_cast<std::uint32_t>(copy.triangles.size());

    // Buffers are kept across refills and only remade when their size no longer fits.
    if (copy.vertexBuffer) {
        D3DVERTEXBUFFER_DESC desc{};
        copy.vertexBuffer->GetDesc(&desc);
        // The buffer's size in bytes gives its record count: at 68 bytes a vertex, 6800 bytes hold
        // 100 vertices and fit only a copy of exactly 100.
        if (desc.Size / sizeof(Vertex) != vertexCount) {
            copy.vertexBuffer->Release();
            copy.vertexBuffer = nullptr;
        }
    }
    if (!copy.vertexBuffer && !context_->CreateVertexBuffer(vertexCount, 0, &copy.vertexBuffer)) {
        copy.vertexBuffer = nullptr;
        return false;
    }
    BYTE* data = nullptr;
    if (!LockVertexBuffer(copy.vertexBuffer, &data)) return false;
    std::memcpy(data, copy.vertices.data(), vertexCount * sizeof(Vertex));
    UnlockBuffer(copy.vertexBuffer);

    if (copy.indexBuffer) {
        D3DINDEXBUFFER_DESC desc{};
        copy.indexBuffer->GetDesc(&desc);
        // Two bytes an index and three indices a triangle: 12 triangles need 72 bytes, which is 36
        // indices.
        if (desc.Size / 2 != 3 * triangleCount) {
            copy.indexBuffer->Release();
            copy.indexBuffer = nullptr;
        }
    }
    if (!copy.indexBuffer && context_->GetDevice()->CreateIndexBuffer(triangleCount * 6, 0, D3DFMT_INDEX16,
                                                                      D3DPOOL_DEFAULT, &copy.indexBuffer) != D3D_OK) {
        // Left null so that the next call tries to make it again.
        copy.indexBuffer = nullptr;
        return false;
    }
    if (!LockIndexBuffer(copy.indexBuffer, &data)) return false;
    auto* indices = reinterpret_cast<std::uint16_t*>(data);
    // Copied index by index because a Triangle also carries its face normal, which the device must
    // not receive.
    for (const Triangle& t : copy.triangles) {
        *indices++ = t.indices[0];
        *indices++ = t.indices[1];
        *indices++ = t.indices[2];
    }
    UnlockBuffer(copy.indexBuffer);

    // Set only once both uploads are done, so a failure on the way does not mark the copy as
    // current.
    copy.buffersValid = true;
    return true;
}

IDirect3DVertexBuffer8* TriMesh::VertexBuffer(std::uint8_t k) {
    if (k >= copies_.size()) return nullptr;
    if (!copies_[k].buffersValid) FillBuffers(k);
    return copies_[k].vertexBuffer;
}

IDirect3DIndexBuffer8* TriMesh::IndexBuffer(std::uint8_t k) {
    if (k >= copies_.size()) return nullptr;
    if (!copies_[k].buffersValid) FillBuffers(k);
    return copies_[k].indexBuffer;
}

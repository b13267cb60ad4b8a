/*
 * Exercises the device buffers behind a TriMesh on a recording Direct3D 8 context, checking both
 * the calls made and the bytes stored. SetData fills the buffers of each copy at once; a later
 * request returns the buffer already held, refilling it first if vertices were edited or the
 * previous fill failed. The log is read from mark onward, so Mark() has to come just before the
 * step being measured.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "3deng_dx8/3dgeom/TriMesh.h"
#include "tests/support/RecordContext.h"

namespace {

class MeshBuffers : public RecordContextTest {
protected:
    // Gives each vertex its own x and its own low colour bits, so a short or shifted copy shows up
    // when bytes are compared. The points lie on a line, which is enough because no normals are
    // computed here.
    static std::vector<Vertex> Square(std::uint32_t count) {
        std::vector<Vertex> v;
        for (std::uint32_t i = 0; i < count; ++i) v.emplace_back(Vector3(float(i), 0, 0), 0.5f, 0.25f, 0xFF000000u | i);
        return v;
    }
    // Asks the buffer itself for its size in bytes, independently of what the log says was
    // requested at creation.
    static std::uint32_t Size(IDirect3DVertexBuffer8* b) {
        D3DVERTEXBUFFER_DESC d{};
        b->GetDesc(&d);
        return d.Size;
    }
    static std::uint32_t Size(IDirect3DIndexBuffer8* b) {
        D3DINDEXBUFFER_DESC d{};
        b->GetDesc(&d);
        return d.Size;
    }
};

TEST_F(MeshBuffers, FilledOnDemandWithTheCopysRecords) {
    TriMesh mesh(1, context.get());
    const std::vector<Vertex> v = Square(4);
    const Triangle t[] = {Triangle(0, 1, 3), Triangle(0, 3, 2)};
    mesh.SetData(v.data(), t, 4, 2);

    IDirect3DVertexBuffer8* vb = mesh.VertexBuffer(0);
    IDirect3DIndexBuffer8* ib = mesh.IndexBuffer(0);
    ASSERT_NE(vb, nullptr);
    ASSERT_NE(ib, nullptr);
    EXPECT_EQ(Size(vb), 272u);
    EXPECT_EQ(Size(ib), 12u);
    // One create of each kind is logged although SetData and both getters have run, so nothing was
    // made twice. Each buffer is locked right after its creation, vertices before indices. The
    // sizes are 4 records of 68 bytes, 272, and 2 triangles of 3 two-byte indices, 12.
    EXPECT_EQ(RecordCalls().Only({RecordOp::CreateVertexBuffer, RecordOp::CreateIndexBuffer, RecordOp::Lock}, mark),
              (RecordLog::List{rec::CreateVertexBuffer(272, 0, 0x1458, D3DPOOL_DEFAULT), rec::Lock(0, 0, 0),
                               rec::CreateIndexBuffer(12, 0, D3DFMT_INDEX16, D3DPOOL_DEFAULT), rec::Lock(0, 0, 0)}));

    BYTE* data = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, &data, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(std::memcmp(data, v.data(), 272), 0);
    vb->Unlock();
    ASSERT_EQ(ib->Lock(0, 0, &data, D3DLOCK_READONLY), D3D_OK);
    // The index buffer holds bare 16-bit indices, while a Triangle also carries a normal, so the
    // bytes cannot be compared with t directly.
    std::uint16_t indices[6];
    std::memcpy(indices, data, sizeof indices);
    ib->Unlock();
    EXPECT_EQ(std::vector<std::uint16_t>(indices, indices + 6), (std::vector<std::uint16_t>{0, 1, 3, 0, 3, 2}));

    // Valid buffers are handed out without touching the device again.
    Mark();
    EXPECT_EQ(mesh.VertexBuffer(0), vb);
    EXPECT_EQ(mesh.IndexBuffer(0), ib);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(MeshBuffers, ReusedWhileTheCountsFit) {
    TriMesh mesh(1, context.get());
    const Triangle t[] = {Triangle(0, 1, 2), Triangle(0, 2, 3)};
    mesh.SetData(Square(4).data(), t, 4, 2);
    IDirect3DVertexBuffer8* vb = mesh.VertexBuffer(0);
    IDirect3DIndexBuffer8* ib = mesh.IndexBuffer(0);

    Mark();
    // The vector is a temporary that dies at the end of this statement, so the mesh must not keep
    // the pointer.
    mesh.SetData(Square(4).data(), t, 4, 2);
    EXPECT_EQ(mesh.VertexBuffer(0), vb);
    EXPECT_EQ(mesh.IndexBuffer(0), ib);
    EXPECT_TRUE(RecordCalls().Only({RecordOp::CreateVertexBuffer, RecordOp::CreateIndexBuffer}, mark).empty());

    // More vertices, same triangles: only the vertex buffer is made anew.
    Mark();
    mesh.SetData(Square(5).data(), t, 5, 2);
    // The log is read before any getter is called, so the larger buffer was already made inside
    // SetData. Its size is 5 records of 68 bytes, 340.
    EXPECT_EQ(RecordCalls().Only({RecordOp::CreateVertexBuffer, RecordOp::CreateIndexBuffer}, mark),
              (RecordLog::List{rec::CreateVertexBuffer(340, 0, 0x1458, D3DPOOL_DEFAULT)}));
    EXPECT_EQ(Size(mesh.VertexBuffer(0)), 340u);
    EXPECT_EQ(mesh.IndexBuffer(0), ib);

    // Edited vertices are copied again on the next request, into the same buffer.
    IDirect3DVertexBuffer8* current = mesh.VertexBuffer(0);
    // EditVertices marks the device data out of date; without that the next request would return
    // the buffer with the old position.
    mesh.EditVertices()[0].position = Vector3(9, 9, 9);
    Mark();
    EXPECT_EQ(mesh.VertexBuffer(0), current);
    // Two locks without a create mean that the refill writes the index buffer as well, even though
    // only a vertex changed.
    EXPECT_EQ(RecordCalls().Only({RecordOp::CreateVertexBuffer, RecordOp::CreateIndexBuffer, RecordOp::Lock}, mark),
              (RecordLog::List{rec::Lock(0, 0, 0), rec::Lock(0, 0, 0)}));
    BYTE* data = nullptr;
    ASSERT_EQ(current->Lock(0, 0, &data, D3DLOCK_READONLY), D3D_OK);
    Vector3 first;
    std::memcpy(&first, data, sizeof first);
    current->Unlock();
    EXPECT_EQ(first, Vector3(9, 9, 9));
}

TEST_F(MeshBuffers, EveryCopyHasItsOwnBuffers) {
    TriMesh mesh(3, context.get());
    const Triangle t[] = {Triangle(0, 1, 2)};
    mesh.SetData(Square(3).data(), t, 3, 1);
    // SetData brings every copy up to date at once.
    EXPECT_EQ(RecordCalls().Count(RecordOp::CreateVertexBuffer), 3u);
    Mark();
    EXPECT_NE(mesh.VertexBuffer(1), mesh.VertexBuffer(2));
    EXPECT_NE(mesh.IndexBuffer(0), mesh.IndexBuffer(2));
    EXPECT_TRUE(Sent().empty());
}

TEST_F(MeshBuffers, AFailedFillIsTriedAgain) {
    TriMesh mesh(1, context.get());
    const Triangle t[] = {Triangle(0, 1, 2)};
    // The fault makes one index buffer creation fail and is then used up, which is why the second
    // attempt can succeed without clearing it.
    RecordConfig().faults.push_back({RecordOp::CreateIndexBuffer});
    mesh.SetData(Square(3).data(), t, 3, 1);
    // SetData's fill failed; the next request tries again and succeeds.
    EXPECT_NE(mesh.IndexBuffer(0), nullptr);
    const RecordLog::List creates = RecordCalls().Only({RecordOp::CreateIndexBuffer}, mark);
    ASSERT_EQ(creates.size(), 2u);
    EXPECT_NE(creates[0].result, D3D_OK);

    RecordConfig().faults.push_back({RecordOp::Lock});
    // Called only for its side effect: the buffers are valid at this point, and marking them stale
    // gives the next fill a reason to lock. The first FillBuffers then meets the fault and reports
    // false, and the second shows that the failure did not leave the copy marked as valid.
    mesh.EditVertices();
    EXPECT_FALSE(mesh.FillBuffers(0));
    EXPECT_TRUE(mesh.FillBuffers(0));
}

}  // namespace

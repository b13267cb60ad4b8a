#pragma once
// The engine's one vertex record. It is byte for byte the vertex the device reads under the
// flexible format 0x1458, so mesh data reaches the device by a plain copy.
#include <cstddef>
#include <cstdint>

#include "3deng_dx8/3dengine/VertexFormat.h"
#include "3deng_dx8/math/Vector.h"

struct Vertex {
    Vector3 position;
    // Vertex blending is never switched on: the device ignores these and nothing writes them.
    float blendWeight = 0.0f;
    std::uint8_t blendIndices[4] = {0, 0, 0, 0};
    Vector3 normal;
    std::uint32_t color = 0x00FFFFFF;  // A8R8G8B8; white with alpha 0 by default
    Vector2 tex[4];

    Vertex() = default;
    // Normal zero; every texture set gets (u, v).
    Vertex(const Vector3& position, float u, float v, std::uint32_t color);
};

static_assert(sizeof(Vertex) == MeshVertexStride, "Vertex must be the device's vertex of MeshVertexFormat");
static_assert(offsetof(Vertex, position) == 0);
static_assert(offsetof(Vertex, blendWeight) == 12);
static_assert(offsetof(Vertex, blendIndices) == 16);
static_assert(offsetof(Vertex, normal) == 20);
static_assert(offsetof(Vertex, color) == 32);
static_assert(offsetof(Vertex, tex) == 36);

inline Vertex::Vertex(const Vector3& p, float u, float v, std::uint32_t c) : position(p), color(c) {
    for (Vector2& t : tex) {
        t.x = u;
        t.y = v;
    }
}

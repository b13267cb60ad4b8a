/*
 * Builds triangle meshes by growing two parallel arrays, positions and texture coordinates, and a
 * list of faces that index them. Each shape generator adds its points through Vertex and joins
 * them through Triangle, using the 16-bit numbers Vertex hands back or a base number noted
 * beforehand, so several shapes can share one builder. Build then copies the arrays into the
 * description the scene writer takes. Corner order decides which side a face shows, so the
 * generators keep to one winding rule.
 */
#include "tools/mkdata/Geometry.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

// Right-handed: X cross Y gives Z. For two edges of a triangle the length of the result is twice
// its area, which Triangle uses to find flat faces.
V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float Length(V3 a) { return std::sqrt(Dot(a, a)); }
V3 Unit(V3 a) {
    const float l = Length(a);
    // A zero vector comes back unchanged instead of being divided by zero.
    return l > 0 ? a * (1.0f / l) : a;
}

std::uint16_t MeshBuilder::Vertex(V3 p, float u, float v) {
    // The last vertex accepted is number 65534, which makes the count 65535, the largest 16 bits
    // can hold. Stopping here also keeps the returned index from wrapping round to an earlier
    // vertex.
    if (positions_.size() >= 0xFFFF) {
        std::fprintf(stderr, "mkdata: mesh \"%s\" has more vertices than a 3DS file can count\n", name_.c_str());
        std::exit(1);
    }
    positions_.push_back(p);
    uvs_.push_back({u, v});
    return static_cast<std::uint16_t>(positions_.size() - 1);
}

void MeshBuilder::Triangle(std::uint16_t a, std::uint16_t b, std::uint16_t c) {
    // Grids and lathes close up in points (a lathe's axis, a pole): the triangles that fold
    // flat there cover nothing, and they would only cost the budget and give outside tools
    // faces without a normal.
    const V3 ab = positions_[b] - positions_[a], ac = positions_[c] - positions_[a];
    // Twice the area is compared with the squared edge lengths, so the test doesn't depend on the
    // mesh's scale. Legs of 1 and 1 at a right angle give 1 against 0.000002 and stay. The
    // comparison includes equality so that three corners in one place, 0 against 0, are dropped
    // too.
    if (Length(Cross(ab, ac)) <= 1e-6f * (Dot(ab, ab) + Dot(ac, ac))) return;
    faces_.push_back({a, b, c});
}

void MeshBuilder::Append(const MeshBuilder& other) {
    // Taken before any vertex is added: with 10 vertices already here, the other mesh's face 0, 1,
    // 2 becomes 10, 11, 12. The other mesh's origin isn't carried over either.
    const auto base = static_cast<std::uint16_t>(positions_.size());
    for (std::size_t i = 0; i < other.positions_.size(); ++i)
        Vertex(other.positions_[i], other.uvs_[i][0], other.uvs_[i][1]);
    for (const auto& f : other.faces_)
        Triangle(static_cast<std::uint16_t>(f[0] + base), static_cast<std::uint16_t>(f[1] + base),
                 static_cast<std::uint16_t>(f[2] + base));
}

void MeshBuilder::Grid(int columns, int rows, const std::function<void(int, int, V3&, float&, float&)>& at,
                       bool wrapColumns) {
    // A wrapped grid stores one column fewer, because its closing column is column 0 again.
    const int stored = wrapColumns ? columns : columns + 1;
    const auto base = static_cast<std::uint16_t>(positions_.size());
    for (int j = 0; j <= rows; ++j) {
        for (int i = 0; i < stored; ++i) {
            V3 p;
            float u = 0, v = 0;
            at(i, j, p, u, v);
            Vertex(p, u, v);
        }
    }
    // Must match the row-by-row order of the loop above. With 4 wrapped columns, point (4, 1) is
    // base + 4 + 0, the same vertex as (0, 1). Unwrapped, i stays below stored and the modulo
    // changes nothing.
    auto index = [&](int i, int j) { return static_cast<std::uint16_t>(base + j * stored + (i % stored)); };
    for (int j = 0; j < rows; ++j) {
        for (int i = 0; i < columns; ++i) {
            // Both halves of the cell share the diagonal from (i, j) to (i + 1, j + 1) and turn
            // the same way, from the i direction towards the j direction.
            Triangle(index(i, j), index(i + 1, j), index(i + 1, j + 1));
            Triangle(index(i, j), index(i + 1, j + 1), index(i, j + 1));
        }
    }
}

// Columns run around the axis and rows up the profile, so around cross up points away from the
// axis; a profile listed from top to bottom would turn the surface inside out. A textured lathe
// keeps a separate closing column, because the seam needs both u = 0 and u = uRepeat.
void MeshBuilder::Lathe(V3 centre, const std::vector<std::array<float, 3>>& profile, int segments, float uRepeat) {
    Grid(
        segments, static_cast<int>(profile.size()) - 1,
        [&](int i, int j, V3& p, float& u, float& v) {
            const float phi = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(segments);
            const float r = profile[j][0];
            p = centre + V3{r * std::cos(phi), r * std::sin(phi), profile[j][1]};
            u = uRepeat * static_cast<float>(i) / static_cast<float>(segments);
            v = profile[j][2];
        },
        !textured_);
}

void MeshBuilder::Torus(V3 centre, V3 ax, V3 ay, float major, int majorSegments, int minorSegments,
                        const std::function<float(float, float)>& minorRadius) {
    const V3 az = Cross(ax, ay);
    const auto base = static_cast<std::uint16_t>(positions_.size());
    for (int i = 0; i < majorSegments; ++i) {
        const float phi = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(majorSegments);
        const V3 radial = ax * std::cos(phi) + ay * std::sin(phi);
        for (int j = 0; j < minorSegments; ++j) {
            const float psi = 2.0f * kPi * static_cast<float>(j) / static_cast<float>(minorSegments);
            const float r = minorRadius(phi, psi);
            // psi = 0 is the outer rim and half a turn the inner one: with major 3 and a tube
            // radius of 1 they lie 4 and 2 from the centre.
            const V3 p = centre + radial * (major + r * std::cos(psi)) + az * (r * std::sin(psi));
            Vertex(p, static_cast<float>(i) / static_cast<float>(majorSegments),
                   static_cast<float>(j) / static_cast<float>(minorSegments));
        }
    }
    // Both directions wrap, so no seam vertices are stored. With 6 by 4 segments the numbers run
    // from base to base + 23, and (6, 4) is base again.
    auto index = [&](int i, int j) {
        return static_cast<std::uint16_t>(base + (i % majorSegments) * minorSegments + (j % minorSegments));
    };
    // dP/dphi x dP/dpsi points out of the tube when the plane's normal az follows ax x ay.
    for (int i = 0; i < majorSegments; ++i) {
        for (int j = 0; j < minorSegments; ++j) {
            Triangle(index(i, j), index(i + 1, j), index(i + 1, j + 1));
            Triangle(index(i, j), index(i + 1, j + 1), index(i, j + 1));
        }
    }
}

void MeshBuilder::Sphere(V3 centre, float radius, int segments, int rings) {
    StarShaped(centre, segments, rings, [radius](float, float) { return radius; });
}

// Replaces whatever coordinates the vertices were given before. The size must not be zero.
void MeshBuilder::PlanarUv(std::size_t first, float size) {
    for (std::size_t i = first; i < positions_.size(); ++i) uvs_[i] = {positions_[i].x / size, positions_[i].y / size};
}

void MeshBuilder::Facet(V3 a, V3 b, V3 c, float uvSize) {
    // Noted before the three corners are added, so that only their coordinates are projected.
    const std::size_t first = positions_.size();
    Triangle(Vertex(a), Vertex(b), Vertex(c));
    PlanarUv(first, uvSize);
}

// Makes two poles and rings - 1 circles between them, so rings must be at least 2. With 8 segments
// and 4 rings that is 26 vertices and up to 48 faces.
void MeshBuilder::StarShaped(V3 centre, int segments, int rings, const std::function<float(float, float)>& radius) {
    auto point = [&](float theta, float phi) {
        const float r = radius(theta, phi);
        return centre +
               V3{r * std::sin(theta) * std::cos(phi), r * std::sin(theta) * std::sin(phi), r * std::cos(theta)};
    };
    const auto top = Vertex(point(0.0f, 0.0f), 0.5f, 1.0f);
    // Taken after the top pole, so that circle 1 starts exactly at base; index subtracts 1 from j
    // for the same reason.
    const auto base = static_cast<std::uint16_t>(positions_.size());
    for (int j = 1; j < rings; ++j) {
        const float theta = kPi * static_cast<float>(j) / static_cast<float>(rings);
        for (int i = 0; i < segments; ++i) {
            const float phi = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(segments);
            Vertex(point(theta, phi));
        }
    }
    const auto bottom = Vertex(point(kPi, 0.0f), 0.5f, 0.0f);
    auto index = [&](int i, int j) { return static_cast<std::uint16_t>(base + (j - 1) * segments + (i % segments)); };
    for (int i = 0; i < segments; ++i) {
        Triangle(top, index(i, 1), index(i + 1, 1));
        for (int j = 1; j < rings - 1; ++j) {
            // Here j runs downwards from the top, so the corners go down first and then around to
            // face outwards, the reverse of Grid's order.
            Triangle(index(i, j), index(i, j + 1), index(i + 1, j + 1));
            Triangle(index(i, j), index(i + 1, j + 1), index(i + 1, j));
        }
        Triangle(bottom, index(i + 1, rings - 1), index(i, rings - 1));
    }
}

MeshDesc MeshBuilder::Build() const {
    // Vertex already limits the vertices; faces are counted nowhere else, and their numbers must
    // fit 16 bits for the material list below.
    if (positions_.size() > 0xFFFF || faces_.size() > 0xFFFF) {
        std::fprintf(stderr, "mkdata: mesh \"%s\" exceeds the 3DS file's 16-bit counts\n", name_.c_str());
        std::exit(1);
    }
    MeshDesc mesh;
    mesh.name = name_;
    for (const V3& p : positions_) mesh.vertices.push_back({p.x, p.y, p.z});
    if (textured_) mesh.mapCoords = uvs_;
    mesh.faces = faces_;
    if (!material_.empty()) {
        FaceMaterialDesc fm{material_, {}};
        // The one material covers the whole mesh, so each face number is listed.
        for (std::size_t f = 0; f < faces_.size(); ++f) fm.faces.push_back(static_cast<std::uint16_t>(f));
        mesh.faceMaterials.push_back(std::move(fm));
    }
    // Unturned axes with the origin as the fourth row; the vertices themselves aren't shifted.
    if (hasOrigin_) mesh.localAxes = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {origin_.x, origin_.y, origin_.z}}};
    return mesh;
}

// Leaves the faces unset, whereas Build assigns them even when its list is empty.
MeshDesc PathMesh(const std::string& name, const std::vector<V3>& keys) {
    MeshDesc mesh;
    mesh.name = name;
    for (const V3& k : keys) mesh.vertices.push_back({k.x, k.y, k.z});
    return mesh;
}

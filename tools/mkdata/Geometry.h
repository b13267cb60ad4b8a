#pragma once
// Procedural meshes in the scene file's own coordinates (Z up, right-handed). A triangle is
// written counter-clockwise as seen from the side its surface faces, the way modellers write
// them; the loader's axis swap and winding reversal then make it front-facing in the show.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/3ds/SceneWriter.h"

struct V3 {
    float x = 0, y = 0, z = 0;
};
inline V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V3 operator*(V3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
V3 Cross(V3 a, V3 b);
float Dot(V3 a, V3 b);
float Length(V3 a);
V3 Unit(V3 a);

constexpr float kPi = 3.14159265358979f;

class MeshBuilder {
public:
    explicit MeshBuilder(std::string name, bool textured = true) : name_(std::move(name)), textured_(textured) {}

    std::uint16_t Vertex(V3 p, float u = 0, float v = 0);
    // A face; one with no area (two corners in one place, or all three on a line) is left out.
    void Triangle(std::uint16_t a, std::uint16_t b, std::uint16_t c);
    // Appends another mesh's vertices and faces (its name and material are dropped).
    void Append(const MeshBuilder& other);

    // A grid of (columns + 1) x (rows + 1) points; point (i, j) comes from `at`. The surface faces
    // the side that dP/di x dP/dj points to. With `wrapColumns` the last column reuses the first
    // one's vertices (a closed ring with no seam in its normals: for untextured surfaces).
    void Grid(int columns, int rows, const std::function<void(int i, int j, V3& p, float& u, float& v)>& at,
              bool wrapColumns = false);

    // A surface of revolution about the Z axis through `centre`: profile points (radius, height,
    // texture v) from bottom to top along the outside, `segments` around; texture u runs
    // uRepeat times around.
    void Lathe(V3 centre, const std::vector<std::array<float, 3>>& profile, int segments, float uRepeat = 1);
    // A torus in the plane through `centre` spanned by the unit vectors ax and ay.
    void Torus(V3 centre, V3 ax, V3 ay, float major, int majorSegments, int minorSegments,
               const std::function<float(float phi, float psi)>& minorRadius);
    void Sphere(V3 centre, float radius, int segments, int rings);
    // A closed surface seen from `centre`: the point at polar angle theta (0 = +Z) and azimuth
    // phi lies radius(theta, phi) away. One vertex at each pole, shared seam: smooth all over.
    void StarShaped(V3 centre, int segments, int rings, const std::function<float(float theta, float phi)>& radius);
    // Texture coordinates from the vertices' X and Y (top-down projection), for vertices from
    // `first` on: one repeat every `size` units.
    void PlanarUv(std::size_t first, float size);
    // A triangle with vertices of its own (a flat facet), texture from a top-down projection.
    void Facet(V3 a, V3 b, V3 c, float uvSize);

    std::size_t VertexCount() const { return positions_.size(); }
    std::size_t TriangleCount() const { return faces_.size(); }
    const std::vector<V3>& Positions() const { return positions_; }

    void SetMaterial(std::string material) { material_ = std::move(material); }
    void SetOrigin(V3 origin) {
        origin_ = origin;
        hasOrigin_ = true;
    }
    // The mesh as the writer takes it; ends the program with a message when the mesh exceeds
    // the file's 16-bit counts.
    MeshDesc Build() const;

private:
    std::string name_, material_;
    bool textured_;
    std::vector<V3> positions_;
    std::vector<std::array<float, 2>> uvs_;
    std::vector<std::array<std::uint16_t, 3>> faces_;
    V3 origin_;
    bool hasOrigin_ = false;
};

// A path object: vertices and no faces.
MeshDesc PathMesh(const std::string& name, const std::vector<V3>& keys);

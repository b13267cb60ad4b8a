/*
 * Draws a mesh into an image with a small software rasteriser. HeartIcon finds the heart and its
 * material, turns the vertices, and fits them to a sample grid finer than the icon. Each triangle
 * is then projected without perspective, and every sample it covers keeps the nearest depth and a
 * blended normal. Lighting comes last, once per covered sample, and the samples are averaged into
 * pixels whose alpha is the share covered.
 */
#include "tools/mkdata/Icon.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tools/mkdata/Geometry.h"
#include "tools/mkdata/Scenes.h"

namespace {

// Each pixel is the mean of kSamples x kSamples samples: smooth edges on the ground's alpha.
constexpr int kSamples = 4;

// Doesn't return, which is why HeartIcon can use its pointers after each check without a further
// test.
[[noreturn]] void NoHeart(const char* why) {
    std::fprintf(stderr, "mkdata: cannot draw the icon: %s\n", why);
    std::exit(1);
}

V3 ToV3(const std::array<float, 3>& v) { return {v[0], v[1], v[2]}; }
// A colour the material leaves out gets the fallback. The alpha of 1 isn't read by the lighting,
// which takes its alpha from coverage.
Rgba ToRgba(const std::optional<Rgb>& c, Rgb fallback) {
    const Rgb v = c.value_or(fallback);
    return {v.r, v.g, v.b, 1.0f};
}

// A quarter turn of the spin and a slight look from above: both lobes show, and the light
// models the depth of the heart rather than flattening it.
V3 Turned(V3 p) {
    // Radians, about 24 and 13 degrees. The yaw about Z comes first, then the pitch about X;
    // swapping them gives another view.
    const float yaw = 0.42f, pitch = 0.22f;
    const V3 a{p.x * std::cos(yaw) - p.y * std::sin(yaw), p.x * std::sin(yaw) + p.y * std::cos(yaw), p.z};
    return {a.x, a.y * std::cos(pitch) + a.z * std::sin(pitch), -a.y * std::sin(pitch) + a.z * std::cos(pitch)};
}

}  // namespace

Image HeartIcon(const SceneDesc& scene, int size) {
    const MeshDesc* heart = nullptr;
    // The search doesn't stop at a match, so the last fitting mesh wins. A mesh of that name
    // without faces, such as a path, is passed over.
    for (const MeshDesc& mesh : scene.meshes)
        if (mesh.name == "Heart" && mesh.faces) heart = &mesh;
    if (!heart) NoHeart("the day scene has no mesh named Heart");
    if (heart->faceMaterials.empty()) NoHeart("the day scene's Heart has no material");
    // The first face material colours the whole heart, whatever others the mesh lists.
    const MaterialDesc* material = nullptr;
    for (const MaterialDesc& m : scene.materials)
        if (m.name == heart->faceMaterials.front().material) material = &m;
    if (!material) NoHeart("the day scene's Heart names a material the scene lacks");

    // Scene coordinates are Z up; the view looks along +Y, so screen x is X and screen up is Z.
    std::vector<V3> points;
    for (const auto& v : heart->vertices) points.push_back(Turned(ToV3(v)));
    // Starts inside out, so the first point replaces both bounds.
    V3 low{1e30f, 1e30f, 1e30f}, high{-1e30f, -1e30f, -1e30f};
    for (const V3& p : points) {
        low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
        high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
    }
    const int grid = size * kSamples;
    // The longer side fills nine tenths of the grid. At 256 pixels the grid is 1024 samples wide,
    // the heart spans about 922 of them, and some 13 pixels stay free at each end.
    const float scale = 0.9f * static_cast<float>(grid) / std::max(high.x - low.x, high.z - low.z);
    const float midX = 0.5f * (low.x + high.x), midZ = 0.5f * (low.z + high.z);

    // Smooth normals, as the show's loader computes them for the heart.
    const auto& faces = *heart->faces;
    std::vector<V3> normals(points.size());
    for (const auto& f : faces) {
        // Left at its full length, so a large triangle weighs more than a small one in the normals
        // of its corners. It is taken from the turned points, so the normals are already in the
        // view's directions.
        const V3 n = Cross(points[f[1]] - points[f[0]], points[f[2]] - points[f[0]]);
        for (std::uint16_t i : f) normals[i] = normals[i] + n;
    }
    for (V3& n : normals) n = Unit(n);

    struct Sample {
        // Depth is the turned Y, and smaller is nearer; the huge start value lets the first
        // triangle in.
        float depth = 1e30f;
        V3 normal;
        bool covered = false;
    };
    std::vector<Sample> samples(static_cast<std::size_t>(grid) * grid);
    auto screen = [&](const V3& p) {
        // Z is subtracted from the middle because image rows count downwards.
        return std::array<float, 3>{(p.x - midX) * scale + 0.5f * grid, (midZ - p.z) * scale + 0.5f * grid, p.y};
    };
    for (const auto& f : faces) {
        const std::array<float, 3> a = screen(points[f[0]]), b = screen(points[f[1]]), c = screen(points[f[2]]);
        // Twice the signed area on the screen. Triangles facing away have the other sign and are
        // drawn too; the depth test hides them behind nearer ones.
        const float area = (b[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (b[1] - a[1]);
        if (std::fabs(area) < 1e-12f) continue;
        const int x0 = std::max(0, static_cast<int>(std::floor(std::min({a[0], b[0], c[0]}))));
        const int x1 = std::min(grid - 1, static_cast<int>(std::ceil(std::max({a[0], b[0], c[0]}))));
        const int y0 = std::max(0, static_cast<int>(std::floor(std::min({a[1], b[1], c[1]}))));
        const int y1 = std::min(grid - 1, static_cast<int>(std::ceil(std::max({a[1], b[1], c[1]}))));
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
                // Weights of the corners at the sample's centre. For corners (0, 0), (4, 0) and
                // (0, 4) the area is 16, and the sample at (0.5, 0.5) gets 0.75, 0.125 and 0.125.
                // Dividing by the signed area makes the weights positive inside for either
                // winding.
                const float wa = ((b[0] - px) * (c[1] - py) - (c[0] - px) * (b[1] - py)) / area;
                const float wb = ((c[0] - px) * (a[1] - py) - (a[0] - px) * (c[1] - py)) / area;
                const float wc = 1.0f - wa - wb;
                // A weight of exactly zero still counts, so a sample on a shared edge isn't lost
                // between two triangles.
                if (wa < 0 || wb < 0 || wc < 0) continue;
                const float depth = wa * a[2] + wb * b[2] + wc * c[2];
                Sample& s = samples[static_cast<std::size_t>(y) * grid + x];
                if (depth >= s.depth) continue;
                s.depth = depth;
                // Blending shortens the normal, so the lighting makes it unit length again.
                s.normal = normals[f[0]] * wa + normals[f[1]] * wb + normals[f[2]] * wc;
                s.covered = true;
            }
        }
    }

    // The material lit by one white light from the upper left, in front of the heart.
    const Rgba ambient = ToRgba(material->ambient, {0.2f, 0.2f, 0.2f});
    const Rgba diffuse = ToRgba(material->diffuse, {0.8f, 0.8f, 0.8f});
    const Rgba specular = ToRgba(material->specular, {0, 0, 0});
    const float shininess = 1.0f + static_cast<float>(material->shininess.value_or(30));
    const float strength = static_cast<float>(material->shininessStrength.value_or(100)) / 100.0f;
    // Both vectors point away from the surface: negative X is left, negative Y towards the viewer,
    // positive Z up. Neither changes across the picture, so one halfway vector serves all samples.
    const V3 light = Unit({-0.45f, -0.75f, 0.55f}), eye{0, -1, 0};
    const V3 halfway = Unit(light + eye);

    Image icon(size, size, Rgba{0, 0, 0, 0});
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            Rgba sum{0, 0, 0, 0};
            int covered = 0;
            for (int j = 0; j < kSamples; ++j) {
                for (int i = 0; i < kSamples; ++i) {
                    const Sample& s = samples[static_cast<std::size_t>(y * kSamples + j) * grid + x * kSamples + i];
                    if (!s.covered) continue;
                    const V3 n = Unit(s.normal);
                    const float lambert = std::max(0.0f, Dot(n, light));
                    const float shine = strength * std::pow(std::max(0.0f, Dot(n, halfway)), shininess);
                    sum.r += ambient.r + diffuse.r * lambert + specular.r * shine;
                    sum.g += ambient.g + diffuse.g * lambert + specular.g * shine;
                    sum.b += ambient.b + diffuse.b * lambert + specular.b * shine;
                    ++covered;
                }
            }
            if (covered == 0) continue;
            const float n = static_cast<float>(covered);
            // Colour is divided by the covered samples only, so edges fade without darkening: 4
            // covered out of 16 give their mean colour at alpha 0.25. Sums above 1 are left for
            // the PNG writer to clamp.
            icon.At(x, y) = {sum.r / n, sum.g / n, sum.b / n, n / (kSamples * kSamples)};
        }
    }
    return icon;
}

// The kind must be Rgba, or the transparent ground would be lost.
void MakeIcon(const std::string& path) { WritePng(HeartIcon(DayScene(), 256), path, PngKind::Rgba); }

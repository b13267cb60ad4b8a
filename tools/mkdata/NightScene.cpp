// data/orvennia.3ds: the night. Seen by a fixed camera at (0, 0, -1) looking along +Z in the
// show's coordinates, which is (0, -1, 0) looking along +Y in the file's: the cloud plane and
// the starfield stand upright in the file's XZ plane facing -Y, and the ornament sits at the
// origin (the effect places it).
#include <cmath>

#include "tools/mkdata/Geometry.h"
#include "tools/mkdata/Scenes.h"

namespace {

// An upright rectangle facing -Y at depth y, texture repeated uRepeat x vRepeat times.
MeshDesc Upright(const std::string& name, const std::string& material, float y, float width, float height,
                 float uRepeat, float vRepeat) {
    MeshBuilder plane(name);
    const float w = width * 0.5f, h = height * 0.5f;
    const auto bl = plane.Vertex({-w, y, -h}, 0, 0);
    const auto br = plane.Vertex({w, y, -h}, uRepeat, 0);
    const auto tr = plane.Vertex({w, y, h}, uRepeat, vRepeat);
    const auto tl = plane.Vertex({-w, y, h}, 0, vRepeat);
    plane.Triangle(bl, br, tr);
    plane.Triangle(bl, tr, tl);
    plane.SetMaterial(material);
    return plane.Build();
}

// A round brilliant cut, 0.8 across: table, crown, girdle, pavilion, every facet flat. It is
// convex, so it draws correctly without depth writes (the effect's fade turns them off).
MeshDesc Gem() {
    MeshBuilder gem("Orvennia");
    constexpr int n = 16;
    constexpr float girdle = 0.4f, table = 0.19f, crownTop = 0.16f, girdleTop = 0.035f, girdleBottom = -0.02f,
                    culet = -0.42f;
    auto ring = [](float radius, float height, float turn) {
        std::vector<V3> points;
        for (int k = 0; k < n; ++k) {
            const float a = 2.0f * kPi * (static_cast<float>(k) + turn) / n;
            points.push_back({radius * std::cos(a), radius * std::sin(a), height});
        }
        return points;
    };
    const std::vector<V3> t = ring(table, crownTop, 0.5f), g = ring(girdle, girdleTop, 0.0f),
                          b = ring(girdle, girdleBottom, 0.0f);
    constexpr float uv = 0.8f;
    for (int k = 0; k < n; ++k) {
        const int k1 = (k + 1) % n;
        gem.Facet({0, 0, crownTop}, t[k], t[k1], uv);
        gem.Facet(g[k], g[k1], t[k], uv);
        gem.Facet(t[k], g[k1], t[k1], uv);
        gem.Facet(b[k], b[k1], g[k1], uv);
        gem.Facet(b[k], g[k1], g[k], uv);
        gem.Facet(b[k1], b[k], {0, 0, culet}, uv);
    }
    gem.SetMaterial("Citrine");
    return gem.Build();
}

}  // namespace

SceneDesc NightScene() {
    SceneDesc scene;
    scene.keyframer = true;
    auto colour = [](float r, float g, float b) { return Rgb{r, g, b}; };
    // Moonlit cloud: a cool grey in the ambient colour, which the day's white ambient light
    // passes on unchanged; no diffuse or glow of its own, so the lights left on from the day do
    // not brighten it. Dark against the dusk sky of the first seconds, lighter than the night
    // sky from halfway through the fade, and dim enough that the scroller added over it stays
    // below full white.
    // One material a line or two reads as a table.
    // clang-format off
    scene.materials.push_back({"CloudLayer", colour(0.2f, 0.26f, 0.5f), colour(0, 0, 0), std::nullopt, false,
                               std::nullopt, std::nullopt, std::nullopt, std::nullopt, {}});
    // Lit by the day's lights, which stay on; a little glow of its own keeps it out of the dark.
    scene.materials.push_back({"Citrine", colour(0.1f, 0.07f, 0.03f), colour(0.7f, 0.48f, 0.16f), colour(1, 0.95f, 0.85f),
                               false, 80, 70, std::nullopt, 8, {{0xA200, "gold.jpg", 100}, {0xA220, "env_night.jpg", 100}}});
    scene.materials.push_back({"Stars", colour(0, 0, 0), colour(1, 1, 1), std::nullopt, false, std::nullopt, std::nullopt,
                               std::nullopt, 100, {{0xA200, "stars.jpg", 100}}});
    // clang-format on
    // Drawn at depths 1 to 13 from the camera: 18 x 13.5 covers the view at the far end.
    scene.meshes.push_back(Upright("Plane01", "CloudLayer", 0.0f, 18.0f, 13.5f, 3.0f, 2.25f));
    scene.meshes.push_back(Gem());
    // At depth 201 the view is about 224 x 162 units.
    scene.meshes.push_back(Upright("Starfield", "Stars", 200.0f, 300.0f, 225.0f, 4.0f / 3.0f, 1.0f));
    return scene;
}

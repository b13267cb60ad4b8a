// data/tourta.3ds: the day. A tiered cake on a marble dais in a meadow, a glossy heart turning
// on top, a sky dome for the clouds, the names for the opening shot, the camera's paths and
// the four firework paths. File coordinates: Z up, the cake's foot at the origin, the opening
// camera to the south (-Y).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "tools/common/OutputFile.h"
#include "tools/mkdata/Geometry.h"
#include "tools/mkdata/Scenes.h"

namespace {

constexpr float kDeg = kPi / 180.0f;

// A point at bearing `degrees` from south (90 = east, 180 = north), `radius` from the centre.
V3 Bearing(float degrees, float radius, float height) {
    return {radius * std::sin(degrees * kDeg), -radius * std::cos(degrees * kDeg), height};
}

// Tier radii and heights, bottom up.
struct Tier {
    float radius, bottom, top;
    int segments;
    float garlandPairs;  // the frosting picture holds two garlands
    int beads, pearls;
};
constexpr Tier kTiers[] = {
    {150, 90, 170, 64, 6, 24, 32},
    {108, 170, 240, 56, 4, 18, 24},
    {68, 240, 300, 48, 3, 14, 18},
};
constexpr float kHeartCentre = 360.0f, kHeartScale = 52.0f;

// The heart surface (x^2 + 7 y^2 + z^2 - 1)^3 - x^2 z^3 - 7/20 y^2 z^3 = 0: lobes up, point down,
// about 0.4 as deep as it is wide. It spins faster than the camera flies round it, so a third
// of the time it is seen from the side: a deep heart is an egg from there, a slim one a sweet
// turning on its point, with the dip between its lobes showing until nearly edge-on.
// Negative inside.
float HeartField(float x, float y, float z) {
    const float a = x * x + 7.0f * y * y + z * z - 1.0f;
    return a * a * a - x * x * z * z * z - 0.35f * y * y * z * z * z;
}

// Distance from the heart's inner centre to its surface along a direction, found by marching
// out to the first sign change and halving the bracket.
float HeartRadius(V3 from, V3 direction) {
    float inside = 0.0f, outside = 0.0f;
    for (float r = 0.02f; r < 2.0f; r += 0.02f) {
        const V3 p = from + direction * r;
        if (HeartField(p.x, p.y, p.z) > 0.0f) {
            outside = r;
            break;
        }
        inside = r;
    }
    for (int k = 0; k < 24; ++k) {
        const float mid = 0.5f * (inside + outside);
        const V3 p = from + direction * mid;
        (HeartField(p.x, p.y, p.z) > 0.0f ? outside : inside) = mid;
    }
    return 0.5f * (inside + outside);
}

MeshDesc Heart() {
    MeshBuilder heart("Heart", false);
    const V3 inner{0.0f, 0.0f, 0.15f};
    heart.StarShaped({0, 0, 0}, 48, 32, [&](float theta, float phi) {
        const V3 d{std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta)};
        return HeartRadius(inner, d);
    });
    heart.SetMaterial("HeartRed");
    // To scene units around the heart's own centre, which the spin turns about.
    MeshDesc mesh = heart.Build();
    float lowest = 1e9f, highest = -1e9f;
    for (auto& v : mesh.vertices) lowest = std::min(lowest, v[2]), highest = std::max(highest, v[2]);
    const float middle = 0.5f * (lowest + highest);
    for (auto& v : mesh.vertices) {
        v = {(v[0] + inner.x) * kHeartScale, (v[1] + inner.y) * kHeartScale,
             (v[2] - middle) * kHeartScale + kHeartCentre};
    }
    mesh.localAxes = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, kHeartCentre}}};
    return mesh;
}

MeshDesc Sky() {
    // Radius 3000, from a little below the horizon to the zenith, facing inwards. The clouds lie
    // on it as on a flat layer overhead: large above, crowding towards the horizon, with no pole
    // and no streaks down the walls. The rings close up near the horizon, where that projection
    // changes fastest.
    MeshBuilder sky("Sphere");
    constexpr float R = 3000.0f;
    constexpr int segments = 32, rings = 12;
    sky.Grid(segments, rings, [&](int i, int j, V3& p, float& u, float& v) {
        const float t = 1.0f - static_cast<float>(j) / rings;
        const float elevation = (-12.0f + 102.0f * t * std::sqrt(t)) * kDeg;
        const float phi = 2.0f * kPi * static_cast<float>(i) / segments;
        const V3 d{std::cos(elevation) * std::cos(phi), std::cos(elevation) * std::sin(phi), std::sin(elevation)};
        p = d * R;
        const float layer = 1.4f / (std::max(d.z, 0.0f) + 0.22f);
        u = d.x * layer;
        v = d.y * layer;
    });
    sky.SetMaterial("SkyClouds");
    return sky.Build();
}

MeshDesc Ground() {
    MeshBuilder ground("Ground");
    // Lit by the ambient light alone, so it needs no more triangles than its outline does.
    constexpr float R = 3300.0f;
    constexpr int segments = 48, rings = 3;
    // Rings from the rim inwards, so the surface faces up.
    ground.Grid(segments, rings, [&](int i, int j, V3& p, float& u, float& v) {
        const float t = static_cast<float>(rings - j) / rings;
        const float r = R * t * std::sqrt(t);
        const float phi = 2.0f * kPi * static_cast<float>(i) / segments;
        p = {r * std::cos(phi), r * std::sin(phi), 0.0f};
        u = p.x / 380.0f;
        v = p.y / 380.0f;
    });
    ground.SetMaterial("Meadow");
    return ground.Build();
}

MeshDesc Hills() {
    MeshBuilder hills("Hills");
    constexpr float R = 2950.0f;
    constexpr int segments = 96;
    hills.Grid(segments, 1, [&](int i, int j, V3& p, float& u, float& v) {
        // Clockwise around, so the ring faces the middle.
        const float phi = -2.0f * kPi * static_cast<float>(i) / segments;
        const float crest = 170.0f + 70.0f * std::sin(3.0f * phi + 1.0f) + 45.0f * std::sin(7.0f * phi + 2.0f) +
                            22.0f * std::sin(13.0f * phi + 0.5f);
        p = {R * std::cos(phi), R * std::sin(phi), j == 0 ? -5.0f : crest};
        u = 12.0f * static_cast<float>(i) / segments;
        v = static_cast<float>(j);
    });
    hills.SetMaterial("Hills");
    return hills.Build();
}

MeshDesc Dais() {
    MeshBuilder dais("Dais");
    dais.Lathe({0, 0, 0}, {{330, -2, 0}, {330, 10, 0}, {322, 15, 0}, {200, 15, 0}, {0, 15, 0}}, 48);
    dais.PlanarUv(0, 160.0f);
    dais.SetMaterial("Marble");
    return dais.Build();
}

MeshDesc Stand() {
    MeshBuilder stand("Stand");
    stand.Lathe({0, 0, 0},
                {{72, 15, 0},
                 {72, 20, 0.05f},
                 {44, 30, 0.15f},
                 {27, 46, 0.3f},
                 {24, 62, 0.4f},
                 {36, 73, 0.5f},
                 {166, 81, 0.8f},
                 {176, 84, 0.85f},
                 {176, 88, 0.9f},
                 {164, 90, 0.95f},
                 {0, 90, 1}},
                40, 4);
    stand.SetMaterial("Gold");
    return stand.Build();
}

MeshDesc TierMesh(int index) {
    const Tier& t = kTiers[index];
    MeshBuilder tier("Tier" + std::to_string(index + 1));
    const float R = t.radius, z0 = t.bottom, z1 = t.top;
    // Picture rows: the side takes the garlands, the rounded edge and top the plain band.
    tier.Lathe({0, 0, 0},
               {{R, z0, 0.0f}, {R, z1 - 7, 0.9f}, {R - 2.5f, z1 - 2, 0.95f}, {R - 7, z1, 0.97f}, {0, z1, 1.0f}},
               t.segments, t.garlandPairs);
    tier.SetMaterial(index == 1 ? "FrostingBlush" : "FrostingCream");
    return tier.Build();
}

// A string of round beads around a tier: a torus whose tube swells and narrows.
MeshDesc BeadRing(const std::string& name, const std::string& material, float radius, float height, float bead,
                  int beads, int sides) {
    MeshBuilder ring(name, false);
    ring.Torus({0, 0, height}, {1, 0, 0}, {0, 1, 0}, radius, beads * 4, sides, [&](float phi, float) {
        const float c = std::abs(std::cos(phi * static_cast<float>(beads) * 0.5f));
        return bead * (0.45f + 0.55f * std::sqrt(c));
    });
    ring.SetMaterial(material);
    return ring.Build();
}

MeshDesc Names(V3 eye, V3 target) {
    // Across the opening view, in its upper part, 320 units from the eye.
    const V3 forward = Unit(target - eye);
    const V3 right = Unit(Cross(forward, {0, 0, 1}));
    const V3 up = Cross(right, forward);
    const V3 centre = eye + forward * 320.0f + up * 78.0f;
    constexpr float halfWidth = 124.0f, halfHeight = 31.0f;
    MeshBuilder text("Text");
    const auto bl = text.Vertex(centre - right * halfWidth - up * halfHeight, 0, 0);
    const auto br = text.Vertex(centre + right * halfWidth - up * halfHeight, 1, 0);
    const auto tr = text.Vertex(centre + right * halfWidth + up * halfHeight, 1, 1);
    const auto tl = text.Vertex(centre - right * halfWidth + up * halfHeight, 0, 1);
    text.Triangle(bl, br, tr);
    text.Triangle(bl, tr, tl);
    text.SetMaterial("Names");
    return text.Build();
}

// The camera's flight: out of the opening shot around the west side, in close past the heart,
// across the front and out to the east, rising, while the target drifts from the cake to the
// heart and up to the sky where the fireworks burst.
const std::vector<V3>& FlightKeys() {
    static const std::vector<V3> keys = {
        Bearing(0, 1150, 150),  Bearing(-22, 900, 185), Bearing(-55, 700, 240), Bearing(-88, 560, 300),
        Bearing(-75, 440, 335), Bearing(-40, 410, 320), Bearing(0, 430, 285),   Bearing(40, 480, 300),
        Bearing(75, 640, 320),  Bearing(70, 900, 330),  Bearing(48, 1120, 360),
    };
    return keys;
}
const std::vector<V3>& TargetKeys() {
    static const std::vector<V3> keys = {
        {0, 0, 215}, {0, 0, 210}, {0, 0, 240}, {0, 0, 290}, {0, 0, 330}, {0, 0, 320}, {-20, 80, 260}, {-60, 250, 380},
    };
    return keys;
}

// A point of a path as the engine's Catmull-Rom paths evaluate it at raw parameter u: uniform
// segments, the end keys doubled.
V3 PathPoint(const std::vector<V3>& keys, float u) {
    const int segments = static_cast<int>(keys.size()) - 1;
    const float a = std::clamp(u, 0.0f, 1.0f) * static_cast<float>(segments);
    const int i = std::min(static_cast<int>(a), segments - 1);
    const float f = a - static_cast<float>(i);
    const V3 p1 = keys[i], p2 = keys[i + 1];
    const V3 p0 = i == 0 ? p1 : keys[i - 1], p3 = i == segments - 1 ? p2 : keys[i + 2];
    const V3 c3 = p0 * -1.0f + p1 * 3.0f - p2 * 3.0f + p3, c2 = p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3;
    const V3 c1 = p2 - p0;
    return (c3 * (f * f * f) + c2 * (f * f) + c1 * f + p1 * 2.0f) * 0.5f;
}

float PathLength(const std::vector<V3>& keys) {
    constexpr int samples = 4000;
    float length = 0.0f;
    V3 previous = keys.front();
    for (int k = 1; k <= samples; ++k) {
        const V3 p = PathPoint(keys, static_cast<float>(k) / samples);
        length += Length(p - previous);
        previous = p;
    }
    return length;
}

// A path of `segments` uniform segments flown by raw parameter over `seconds`, leaving `start`
// at `velocity` (units a second) with no acceleration, then taking the steps `later` (from key
// 2 on). A doubled end key starts a segment at half its chord's pace, so the first chord is
// twice the distance the velocity covers in a segment's time, and the second three times that
// again for the pace to grow smoothly from there.
std::vector<V3> SwoopKeys(V3 start, V3 velocity, float seconds, const std::vector<V3>& later) {
    const float segment = seconds / static_cast<float>(later.size() + 1);
    const V3 first = velocity * (2.0f * segment);
    std::vector<V3> keys = {start, start + first};
    for (const V3& step : later) keys.push_back(keys.back() + step);
    return keys;
}

std::vector<MeshDesc> Paths() {
    std::vector<MeshDesc> paths;
    const std::vector<V3>& flight = FlightKeys();
    const std::vector<V3>& target = TargetKeys();
    paths.push_back(PathMesh("Path01", flight));
    paths.push_back(PathMesh("TargPath", target));
    // The swoop takes over at the pace and heading the flight ends with: the eye runs at a
    // constant speed (the flight is flown by distance), the target by raw parameter, whose
    // pace at a doubled end key is half its last chord per segment.
    constexpr float flightSeconds = 36.0f, swoopSeconds = 2.2f;
    const V3 end = flight.back(), look = target.back();
    const V3 eyeVelocity = Unit(end - flight[flight.size() - 2]) * (PathLength(flight) / flightSeconds);
    const V3 lookVelocity =
        (look - target[target.size() - 2]) * (0.5f * static_cast<float>(target.size() - 1) / flightSeconds);
    const V3 eyeHeading = Unit(eyeVelocity);
    paths.push_back(
        PathMesh("CPath2", SwoopKeys(end, eyeVelocity, swoopSeconds,
                                     {eyeHeading * 300.0f + V3{0, 0, 120}, eyeHeading * 120.0f + V3{0, 0, 200}})));
    const V3 lookHeading = Unit(lookVelocity);
    paths.push_back(
        PathMesh("CTarg2", SwoopKeys(look, lookVelocity, swoopSeconds,
                                     {lookHeading * 60.0f + V3{0, 0, 160}, V3{-60, 120, 1100}, V3{-100, 200, 2600}})));
    // Rockets rise from the meadow north of the cake and burst high over it; the burst happens
    // at 99% of the path, so the last key is the burst point.
    struct Rocket {
        float bearing, radius, burst, lean;
    };
    const Rocket rockets[] = {{190, 1000, 720, -60}, {178, 1150, 700, 50}, {150, 1000, 680, 40}, {138, 1200, 660, -40}};
    for (int i = 0; i < 4; ++i) {
        const Rocket& r = rockets[i];
        const V3 ground = Bearing(r.bearing, r.radius, 0);
        const V3 top = Bearing(r.bearing + r.lean * 0.05f, r.radius - 120.0f, r.burst);
        const V3 middle = ground + (top - ground) * 0.55f + V3{r.lean * 0.5f, 0, 0};
        paths.push_back(PathMesh("PPath0" + std::to_string(i + 1), {ground, middle, top}));
    }
    return paths;
}

std::vector<MaterialDesc> Materials() {
    auto colour = [](float r, float g, float b) { return Rgb{r, g, b}; };
    // One material a line or two reads as a table.
    // clang-format off
    std::vector<MaterialDesc> m;
    m.push_back({"HeartRed", colour(0.22f, 0.01f, 0.03f), colour(0.78f, 0.05f, 0.11f), colour(1, 0.92f, 0.92f), false, 62,
                 100, std::nullopt, std::nullopt, {{0xA220, "env_day.jpg", 100}}});
    m.push_back({"FrostingCream", colour(0.42f, 0.4f, 0.38f), colour(0.78f, 0.76f, 0.72f), colour(0.5f, 0.5f, 0.5f), false,
                 14, 30, std::nullopt, std::nullopt, {{0xA200, "frosting.jpg", 100}}});
    m.push_back({"FrostingBlush", colour(0.44f, 0.36f, 0.37f), colour(0.8f, 0.66f, 0.68f), colour(0.5f, 0.5f, 0.5f), false,
                 14, 30, std::nullopt, std::nullopt, {{0xA200, "frosting.jpg", 100}}});
    m.push_back({"Piping", colour(0.42f, 0.4f, 0.38f), colour(0.74f, 0.72f, 0.68f), colour(0.6f, 0.6f, 0.6f), false, 24,
                 40, std::nullopt, std::nullopt, {}});
    m.push_back({"Pearl", colour(0.28f, 0.2f, 0.08f), colour(0.85f, 0.66f, 0.3f), colour(1, 0.95f, 0.8f), false, 58, 100,
                 std::nullopt, std::nullopt, {{0xA220, "env_day.jpg", 100}}});
    m.push_back({"Gold", colour(0.3f, 0.22f, 0.1f), colour(0.7f, 0.56f, 0.3f), colour(1, 0.92f, 0.75f), false, 45, 90,
                 std::nullopt, std::nullopt, {{0xA200, "gold.jpg", 100}, {0xA220, "env_day.jpg", 100}}});
    m.push_back({"Marble", colour(0.55f, 0.55f, 0.55f), colour(0.5f, 0.5f, 0.5f), colour(0.4f, 0.4f, 0.4f), false, 30, 30,
                 std::nullopt, std::nullopt, {{0xA200, "marble.jpg", 100}}});
    // Far beyond the lights' reach: lit by the scene's white ambient light alone.
    m.push_back({"Meadow", colour(0.92f, 0.92f, 0.92f), colour(0, 0, 0), std::nullopt, false, std::nullopt, std::nullopt,
                 std::nullopt, std::nullopt, {{0xA200, "meadow.jpg", 100}}});
    m.push_back({"Hills", colour(0.95f, 0.95f, 0.95f), colour(0, 0, 0), std::nullopt, false, std::nullopt, std::nullopt,
                 std::nullopt, std::nullopt, {{0xA200, "hills.jpg", 100}}});
    // Drawn after the opaque objects (1% transparency), at full brightness whatever the light.
    m.push_back({"SkyClouds", colour(0, 0, 0), colour(1, 1, 1), std::nullopt, false, std::nullopt, std::nullopt, 1, 100, {}});
    m.push_back({"Names", colour(0, 0, 0), colour(1, 1, 1), std::nullopt, false, std::nullopt, std::nullopt, 1, 100,
                 {{0xA200, "names.png", 100}}});
    // clang-format on
    return m;
}

}  // namespace

SceneDesc DayScene() {
    SceneDesc scene;
    scene.keyframer = true;
    // White ambient light: the far meadow and the night's scroller plane live on it; the lit
    // materials keep their ambient colours low.
    scene.ambient = Rgb{1, 1, 1};
    scene.materials = Materials();
    // Opaque objects first; of the two transparent ones the sky goes before the names, so the
    // names are blended over it.
    scene.meshes.push_back(Ground());
    scene.meshes.push_back(Hills());
    scene.meshes.push_back(Dais());
    scene.meshes.push_back(Stand());
    for (int i = 0; i < 3; ++i) scene.meshes.push_back(TierMesh(i));
    for (int i = 0; i < 3; ++i) {
        const Tier& t = kTiers[i];
        scene.meshes.push_back(BeadRing("Shells" + std::to_string(i + 1), "Piping", t.radius + 1.0f, t.bottom + 4.5f,
                                        i == 0 ? 7.0f : 5.5f, t.beads, 5));
        scene.meshes.push_back(BeadRing("Pearls" + std::to_string(i + 1), "Pearl", t.radius - 3.5f, t.top + 1.5f,
                                        i == 0 ? 4.0f : 3.4f, t.pearls, 4));
    }
    scene.meshes.push_back(Heart());
    scene.meshes.push_back(Sky());
    const CameraDesc camera{"Camera01",
                            {FlightKeys()[0].x, FlightKeys()[0].y, FlightKeys()[0].z},
                            {TargetKeys()[0].x, TargetKeys()[0].y, TargetKeys()[0].z},
                            0.0f,
                            35.0f};
    scene.meshes.push_back(Names(FlightKeys()[0], TargetKeys()[0]));
    for (MeshDesc& path : Paths()) scene.meshes.push_back(std::move(path));
    // Warm key light from the south-east, cool fill from the west, a rim light from the north.
    // Loaded lights reach 1000 units, so they stand within that of the cake; they stay on after
    // the day and light the night's ornament near the origin from the camera's side too.
    auto light = [](const char* name, V3 at, Rgb colour) {
        LightDesc l;
        l.name = name;
        l.position = {at.x, at.y, at.z};
        l.color = colour;
        return l;
    };
    scene.lights.push_back(light("Sun", {380, -420, 560}, {1.0f, 0.93f, 0.82f}));
    scene.lights.push_back(light("Fill", {-520, -260, 320}, {0.42f, 0.48f, 0.62f}));
    scene.lights.push_back(light("Rim", {-160, 540, 440}, {0.55f, 0.5f, 0.58f}));
    scene.cameras.push_back(camera);
    return scene;
}

void SaveScene(const SceneDesc& scene, const std::string& folder, const std::string& name) {
    const std::string path = folder + "/" + name;
    const ChunkWriter file = WriteScene(scene);
    const std::vector<std::uint8_t>& bytes = file.Bytes();
    if (std::string problem = lumare::output::WriteWholeFile(path, bytes.data(), bytes.size()); !problem.empty()) {
        std::fprintf(stderr, "mkdata: cannot write %s: %s\n", path.c_str(), problem.c_str());
        std::exit(1);
    }
}

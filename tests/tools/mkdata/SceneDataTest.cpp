// The generated scenes as the show's loader sees them: every surface faces the side it is seen
// from (an inside-out mesh is invisible under culling), the heart turns about its own middle,
// and the day stays within its triangle budget.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "3deng_dx8/SceneLoader/SceneLoader.h"
#include "3deng_dx8/objects/Object.h"
#include "3deng_dx8/objects/Scene.h"
#include "tests/support/ScratchFolder.h"
#include "tools/inspect3ds/RecordContext.h"
#include "tools/mkdata/Scenes.h"

namespace {

std::string SavedScene(const SceneDesc& scene, const std::string& name) {
    static const ScratchFolder scratch("mkdata");
    const std::filesystem::path& folder = scratch.Path();
    SaveScene(scene, folder.string(), name);
    return (folder / name).string();
}

struct Box {
    Vector3 low{1e9f, 1e9f, 1e9f}, high{-1e9f, -1e9f, -1e9f};
    Vector3 Centre() const { return {(low.x + high.x) * 0.5f, (low.y + high.y) * 0.5f, (low.z + high.z) * 0.5f}; }
};

Box Bounds(const Object& object) {
    Box box;
    const TriMesh& mesh = *const_cast<Object&>(object).GetMesh();
    for (std::uint32_t i = 0; i < mesh.VertexCount(0); ++i) {
        const Vector3& p = mesh.Vertices(0)[i].position;
        box.low = {std::min(box.low.x, p.x), std::min(box.low.y, p.y), std::min(box.low.z, p.z)};
        box.high = {std::max(box.high.x, p.x), std::max(box.high.y, p.y), std::max(box.high.z, p.z)};
    }
    return box;
}

// Share of the mesh's vertices whose normal n at position p (object space) passes `faces`.
float ShareFacing(const Object& object, const std::function<bool(const Vector3& p, const Vector3& n)>& faces) {
    const TriMesh& mesh = *const_cast<Object&>(object).GetMesh();
    std::uint32_t good = 0;
    for (std::uint32_t i = 0; i < mesh.VertexCount(0); ++i)
        if (faces(mesh.Vertices(0)[i].position, mesh.Vertices(0)[i].normal)) ++good;
    return mesh.VertexCount(0) ? static_cast<float>(good) / static_cast<float>(mesh.VertexCount(0)) : 0.0f;
}

bool Outward(const Object& object, const Vector3& p, const Vector3& n) {
    const Vector3 c = Bounds(object).Centre();
    return n.Dot(Vector3(p.x - c.x, p.y - c.y, p.z - c.z)) > 0.0f;
}

class SceneData : public ::testing::Test {
protected:
    void SetUp() override {
        SetLoaderContext(context_.Get());
        SetDataFolder("");
    }
    RecordContext context_{false};
};

TEST_F(SceneData, DaySurfacesFaceTheirViewers) {
    std::unique_ptr<Scene> scene;
    ASSERT_TRUE(LoadScene(SavedScene(DayScene(), "tourta.3ds"), scene));
    const Camera* camera = scene->ActiveCamera();
    ASSERT_NE(camera, nullptr);
    struct Case {
        const char* object;
        std::function<bool(const Object&, const Vector3&, const Vector3&)> faces;
    };
    const Case cases[] = {
        {"Heart", Outward},
        {"Tier1", Outward},
        {"Tier3", Outward},
        {"Dais", Outward},
        // Waisted: it can face toward its own middle, never toward its axis.
        {"Stand", [](const Object&, const Vector3& p, const Vector3& n) { return n.x * p.x + n.z * p.z > -1e-3f; }},
        {"Sphere", [](const Object& o, const Vector3& p, const Vector3& n) { return !Outward(o, p, n); }},
        {"Ground", [](const Object&, const Vector3&, const Vector3& n) { return n.y > 0.99f; }},
        {"Hills", [](const Object&, const Vector3& p, const Vector3& n) { return n.x * p.x + n.z * p.z < 0.0f; }},
        {"Text",
         [camera](const Object&, const Vector3& p, const Vector3& n) {
             return n.Dot(Vector3(camera->position.x - p.x, camera->position.y - p.y, camera->position.z - p.z)) > 0.0f;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.object);
        const Object* object = scene->FindObject(c.object);
        ASSERT_NE(object, nullptr);
        // The heart's dip and point are creases where a few normals lean either way.
        EXPECT_GT(ShareFacing(*object, [&](const Vector3& p, const Vector3& n) { return c.faces(*object, p, n); }),
                  0.97f);
    }
}

TEST_F(SceneData, HeartTurnsAboutItsOwnMiddle) {
    std::unique_ptr<Scene> scene;
    ASSERT_TRUE(LoadScene(SavedScene(DayScene(), "tourta.3ds"), scene));
    const Object* heart = scene->FindObject("Heart");
    ASSERT_NE(heart, nullptr);
    const Box box = Bounds(*heart);
    const Vector3 c = box.Centre();
    EXPECT_NEAR(c.x, 0.0f, 1.0f);
    EXPECT_NEAR(c.y, 0.0f, 1.0f);
    EXPECT_NEAR(c.z, 0.0f, 1.0f);
    // About a hundred units across, above the top tier.
    EXPECT_GT(box.high.x - box.low.x, 90.0f);
    EXPECT_LT(box.high.x - box.low.x, 130.0f);
    EXPECT_GT(heart->translation.m[3][1] + box.low.y, 300.0f);
}

TEST_F(SceneData, DayKeepsToItsTriangleBudget) {
    std::unique_ptr<Scene> scene;
    ASSERT_TRUE(LoadScene(SavedScene(DayScene(), "tourta.3ds"), scene));
    std::uint32_t triangles = 0;
    for (Object* object : scene->Objects()) triangles += object->GetMesh()->TriangleCount(0);
    EXPECT_LE(triangles, 12000u);
}

// Faces that cover nothing: two corners in one place or all three on a line.
std::uint32_t ZeroAreaTriangles(const Object& object) {
    const TriMesh& mesh = *const_cast<Object&>(object).GetMesh();
    std::uint32_t count = 0;
    for (std::uint32_t t = 0; t < mesh.TriangleCount(0); ++t) {
        const auto& i = mesh.Triangles(0)[t].indices;
        const Vector3 a = mesh.Vertices(0)[i[0]].position, b = mesh.Vertices(0)[i[1]].position,
                      c = mesh.Vertices(0)[i[2]].position;
        if (Cross(b - a, c - a).Length() <= 1e-6f * ((b - a).LengthSquared() + (c - a).LengthSquared())) ++count;
    }
    return count;
}

TEST_F(SceneData, EveryTriangleCoversSomething) {
    std::unique_ptr<Scene> scene;
    ASSERT_TRUE(LoadScene(SavedScene(DayScene(), "tourta.3ds"), scene));
    for (Object* object : scene->Objects()) EXPECT_EQ(ZeroAreaTriangles(*object), 0u) << object->name;
    const std::string night = SavedScene(NightScene(), "orvennia.3ds");
    for (const char* name : {"Plane01", "Starfield", "Orvennia"}) {
        std::unique_ptr<Object> object;
        ASSERT_TRUE(LoadObject(night, name, object));
        EXPECT_EQ(ZeroAreaTriangles(*object), 0u) << name;
    }
}

TEST_F(SceneData, NightSurfacesFaceTheFixedCamera) {
    const std::string file = SavedScene(NightScene(), "orvennia.3ds");
    for (const char* name : {"Plane01", "Starfield", "Orvennia"}) {
        SCOPED_TRACE(name);
        std::unique_ptr<Object> object;
        ASSERT_TRUE(LoadObject(file, name, object));
        const bool ornament = std::string(name) == "Orvennia";
        // The planes face the camera behind them at z = -1; the ornament is convex, every facet
        // facing away from its middle, so it draws right without depth writes.
        EXPECT_EQ(ShareFacing(*object, [&](const Vector3& p,
                                           const Vector3& n) { return ornament ? n.Dot(p) > 0.0f : n.z < -0.99f; }),
                  1.0f);
    }
}

}  // namespace

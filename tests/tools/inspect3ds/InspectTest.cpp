/*
 * Builds small scenes in memory, writes them as 3DS files into a scratch folder, loads them back
 * through the engine's own loader and checks what the inspector reports about them. The fixture
 * installs a recording context and a throwing fatal-error handler first, since the load depends on
 * both, and undoes them after each test. The scene builders feed Report, which saves, loads and
 * summarises in one go. The JSON test fills a report by hand, and the last test runs the built
 * program in a shell and looks only at its exit status.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>

#include "3deng_dx8/FatalError.h"
#include "3deng_dx8/SceneLoader/SceneLoader.h"
#include "3deng_dx8/objects/Scene.h"
#include "tools/3ds/SceneWriter.h"
#include "tests/support/ScratchFolder.h"
#include "tools/inspect3ds/EffectNeeds.h"
#include "tools/inspect3ds/RecordContext.h"
#include "tools/inspect3ds/ReportOutput.h"

namespace {

// The counter and the folder are static, so names never repeat within one run: the stem "scene"
// gives scene-0.3ds, then scene-1.3ds, across all tests.
std::string TempPath(const std::string& stem) {
    static int counter = 0;
    static const ScratchFolder scratch("inspect");
    return (scratch.Path() / (stem + "-" + std::to_string(counter++) + ".3ds")).string();
}

// The single face is what makes the loader file this under objects rather than paths.
MeshDesc Triangle(const std::string& name) {
    MeshDesc mesh;
    mesh.name = name;
    mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh.faces = std::vector<std::array<std::uint16_t, 3>>{{0, 1, 2}};
    return mesh;
}

// Faces are left unset, so the loader turns the mesh into a path with one key per vertex, here
// two.
MeshDesc PathOf(const std::string& name) {
    MeshDesc path;
    path.name = name;
    path.vertices = {{0, 0, 0}, {1, 2, 3}};
    return path;
}

// Everything the heart effect looks up, less what `without` names.
SceneDesc HeartScene(const std::string& without) {
    SceneDesc scene;
    for (const char* name : {"Sphere", "Heart", "Text"})
        if (without != name) scene.meshes.push_back(Triangle(name));
    for (const char* name : {"Path01", "TargPath", "CPath2", "CTarg2", "PPath01", "PPath02", "PPath03", "PPath04"})
        if (without != name) scene.meshes.push_back(PathOf(name));
    // The word "camera" is a key of its own here; passing the camera's real name, Camera01, would
    // leave nothing out.
    if (without != "camera") scene.cameras.push_back(CameraDesc{"Camera01"});
    return scene;
}

class Inspect : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = SetFatalErrorHandler(ThrowingFatalErrorHandler);
        // The context has to be set before any LoadScene call, and it is owned by the fixture
        // because the loader is handed only a pointer.
        context_ = std::make_unique<RecordContext>(false);
        SetLoaderContext(context_->Get());
        SetDataFolder("");
    }
    void TearDown() override {
        // The loader lets go of the context before it is destroyed, so it is never left with a
        // dangling pointer.
        SetLoaderContext(nullptr);
        context_.reset();
        SetFatalErrorHandler(previous_);
        for (const std::string& path : files_) std::filesystem::remove(path);
    }

    std::string Save(const ChunkWriter& w) {
        // The path is noted before the write, so TearDown also removes a file whose save failed
        // halfway; removing one that was never created does no harm.
        files_.push_back(TempPath("scene"));
        EXPECT_TRUE(w.Save(files_.back()));
        return files_.back();
    }

    SceneReport Report(const SceneDesc& desc) {
        std::string path = Save(WriteScene(desc));
        std::unique_ptr<Scene> scene;
        EXPECT_TRUE(LoadScene(path, scene));
        // ASSERT macros need a void function, so a failed load is recorded above and an empty
        // report returned; the caller's checks then fail without touching a null scene.
        return scene ? MakeSceneReport(path, *scene) : SceneReport{};
    }

    FatalErrorHandler previous_ = nullptr;
    std::unique_ptr<RecordContext> context_;
    std::vector<std::string> files_;
};

TEST_F(Inspect, ReportHoldsWhatTheLoaderMade) {
    SceneDesc desc;
    desc.ambient = Rgb{0.25f, 0.5f, 0.75f};
    MaterialDesc stone;
    stone.name = "Stone";
    stone.maps = {{0xA200, "stone.jpg", 100}, {0xA220, "../sky.jpg", 100}};
    desc.materials = {stone};
    MeshDesc box = Triangle("Box01");
    // Face 0, the only one, is assigned to Stone, which is why the object reports that material.
    box.faceMaterials = {{"Stone", {0}}};
    desc.meshes = {box, PathOf("Path01")};
    LightDesc spot;
    spot.name = "Spot01";
    spot.position = {1, 2, 3};
    spot.spot = true;
    spot.target = {4, 5, 6};
    spot.hotspot = 45;
    spot.falloff = 90;
    spot.multiplier = 2.0f;
    desc.lights = {spot};
    desc.cameras = {CameraDesc{"Camera01", {0, 0, 0}, {0, 10, 0}, 0.0f, 50.0f}};

    const SceneReport r = Report(desc);
    EXPECT_EQ(r.ambient, Color(0.25f, 0.5f, 0.75f, 1.0f));
    ASSERT_EQ(r.objects.size(), 1u);
    EXPECT_EQ(r.objects[0].name, "Box01");
    EXPECT_EQ(r.objects[0].vertices, 3u);
    EXPECT_EQ(r.objects[0].triangles, 1u);
    EXPECT_EQ(r.objects[0].material, "Stone");
    ASSERT_EQ(r.materials.size(), 1u);
    ASSERT_EQ(r.materials[0].maps.size(), 2u);
    EXPECT_EQ(r.materials[0].maps[0].fileName, "stone.jpg");
    EXPECT_EQ(r.materials[0].maps[1].fileName, "../sky.jpg");
    EXPECT_EQ(r.materials[0].maps[1].slot, ReflectionMap);
    // Only the scene file is written, no pictures, yet the map must still be listed with its name
    // and slot.
    EXPECT_FALSE(r.materials[0].maps[1].loaded);
    ASSERT_EQ(r.lights.size(), 1u);
    EXPECT_TRUE(r.lights[0].spot);
    // The loader swaps y and z: (1, 2, 3) in the file becomes (1, 3, 2), and the camera target (0,
    // 10, 0) becomes (0, 0, 10).
    EXPECT_EQ(r.lights[0].position, Vector3(1, 3, 2));
    EXPECT_EQ(r.lights[0].target, Vector3(4, 6, 5));
    // The hotspot of 45 comes back as 45 / 180 = 0.25, which a float holds exactly, so plain
    // equality will do; the camera's fov below needs a tolerance.
    EXPECT_EQ(r.lights[0].hotspot, 0.25f);
    EXPECT_EQ(r.lights[0].multiplier, 2.0f);
    ASSERT_EQ(r.cameras.size(), 1u);
    EXPECT_EQ(r.cameras[0].target, Vector3(0, 0, 10));
    EXPECT_FLOAT_EQ(r.cameras[0].fov, 0.5333333f);
    ASSERT_EQ(r.paths.size(), 1u);
    EXPECT_EQ(r.paths[0].keys, 2u);

    const std::string text = ReportText(r);
    EXPECT_NE(text.find("\"Box01\": 3 vertices, 1 triangles, material \"Stone\""), std::string::npos) << text;
    EXPECT_NE(text.find("reflection \"../sky.jpg\" (not loaded)"), std::string::npos) << text;
}

TEST_F(Inspect, JsonStaysValidForAnyName) {
    SceneReport r;
    r.file = "a\"b\\c.3ds";
    r.objects.push_back({std::string("Odd\x01\xE9\"name"), 3, 1, ""});
    // JSON has no way to write infinity, so the field of view must become null.
    r.cameras.push_back({"Cam", {}, {}, {}, std::numeric_limits<float>::infinity()});
    const std::string json = ReportJson(r);
    EXPECT_NE(json.find(R"("file": "a\"b\\c.3ds")"), std::string::npos) << json;
    EXPECT_NE(json.find(R"("name": "Odd\u0001\u00e9\"name")"), std::string::npos) << json;
    EXPECT_NE(json.find(R"("fov": null)"), std::string::npos) << json;
}

TEST_F(Inspect, EffectChecksNameEachMissingItem) {
    EXPECT_TRUE(MissingItems(Report(HeartScene("")), Effect::Heart).empty());
    const struct {
        const char* without;
        const char* expected;
    } cases[] = {
        {"Heart", "object \"Heart\""},
        {"PPath03", "path \"PPath03\""},
        {"camera", "a camera"},
        {"CTarg2", "path \"CTarg2\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.without);
        // The whole list is compared, so leaving out one item must not make another one look
        // missing.
        EXPECT_EQ(MissingItems(Report(HeartScene(c.without)), Effect::Heart), std::vector<std::string>{c.expected});
    }

    // The scroller needs meshes: a path of the right name does not do.
    SceneDesc scroller;
    scroller.meshes = {Triangle("Plane01"), Triangle("Orvennia"), PathOf("Starfield")};
    EXPECT_EQ(MissingItems(Report(scroller), Effect::Scroller), std::vector<std::string>{"object \"Starfield\""});
    // The heart scene has none of the scroller's three meshes, so all three are reported.
    EXPECT_EQ(MissingItems(Report(HeartScene("")), Effect::Scroller).size(), 3u);
}

// The program itself: bad input is a message and a status, never a crash.
TEST_F(Inspect, ProgramExitStatus) {
    const std::string program = std::string(LUMARE_BUILD_DIR) + "/tools/inspect3ds/inspect3ds";
    ChunkWriter good = WriteScene(HeartScene(""));
    ChunkWriter cut = good;
    // Only the copy loses its last 20 bytes; good stays whole for the cases that must succeed.
    cut.Truncate(good.Bytes().size() - 20);
    ChunkWriter text;
    text.String("just some text");
    const std::string goodPath = Save(good), cutPath = Save(cut), textPath = Save(text);

    // Status 0 means the file was read and no requested check failed, 1 that a readable scene
    // lacks something the effect needs, and 2 that the input could not be read or the check is
    // unknown.
    const struct {
        std::string arguments;
        int status;
    } cases[] = {
        {goodPath, 0},
        {"--json --check heart " + goodPath, 0},
        {"--check scroller " + goodPath, 1},
        {cutPath, 2},
        {textPath, 2},
        {goodPath + ".missing", 2},
        {"--check nothing " + goodPath, 2},
        {"", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        int raw = std::system((program + " " + c.arguments + " >/dev/null 2>&1").c_str());
        // A program killed by a signal either fails here or comes back from the shell as 128 plus
        // the signal number, which matches no expected status.
        ASSERT_TRUE(WIFEXITED(raw));
        EXPECT_EQ(WEXITSTATUS(raw), c.status);
    }
}

}  // namespace

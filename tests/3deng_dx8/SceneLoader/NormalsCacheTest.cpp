/*
 * Checks the cache of vertex normals that LoadScene reads from beside a scene, at the scene's path
 * plus ".normals". The fixture writes a scene of three quads, and the tests put caches next to it
 * whose normals differ from the computed ones, so the loaded vertices show which source was used.
 * A cache that does not fit never fails the load: one line on standard error gives the reason and
 * the normals are computed. Writing a cache is a separate switch, which the base fixture turns off
 * before each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "3deng_dx8/3dgeom/TriMesh.h"
#include "3deng_dx8/SceneLoader/FileIO.h"
#include "3deng_dx8/objects/Object.h"
#include "3deng_dx8/objects/Scene.h"
#include "tests/3deng_dx8/SceneLoader/LoaderFixture.h"

namespace {

// One object's entry in the cache: the zero-terminated name, a dword count, then 12 bytes for each
// normal.
struct Record {
    std::string name;
    std::uint32_t vertexCount;
    Vector3 normal;  // given to every vertex
};

// A cache file beside `scenePath` with the given count and records.
void WriteCache(const std::string& scenePath, std::uint32_t count, const std::vector<Record>& records,
                std::size_t cutBytes = 0) {
    // The count is written as given, not taken from the records, so that a case can make the two
    // disagree.
    ChunkWriter w;
    w.Dword(count);
    for (const Record& r : records) {
        w.String(r.name);
        w.Dword(r.vertexCount);
        for (std::uint32_t i = 0; i < r.vertexCount; ++i) w.Vector(r.normal.x, r.normal.y, r.normal.z);
    }
    // Cuts from the end. With no records the file is 4 bytes, so a cut of 2 leaves half a count
    // and 4 an empty file. The cut must not exceed the size, or the unsigned subtraction wraps.
    w.Truncate(w.Bytes().size() - cutBytes);
    w.Save(scenePath + ".normals");
}

class NormalsCacheTest : public LoaderTest {
protected:
    void SetUp() override {
        LoaderTest::SetUp();
        SceneDesc desc;
        desc.meshes = {Quad("A"), Quad("B"), Quad("C")};
        path = Write(WriteScene(desc));
    }
    void TearDown() override {
        // The cache is not one of the fixture's TempFiles, so it is removed here; removing a file
        // that does not exist is not an error.
        std::filesystem::remove(path + ".normals");
        LoaderTest::TearDown();
    }
    // True when every vertex of every object has the normal (0, 0, 1) that our caches hold;
    // computed normals of these quads point along the engine's y axis instead.
    bool FromCache(Scene& scene) {
        // One vertex with another normal is enough for false. A scene without objects would give
        // true.
        for (Object* object : scene.Objects()) {
            TriMesh* mesh = object->GetMesh();
            for (std::uint32_t i = 0; i < mesh->VertexCount(0); ++i)
                if (!(mesh->Vertices(0)[i].normal == Vector3(0, 0, 1))) return false;
        }
        return true;
    }
    std::string path;
};

// The scene holds A, B, C and the cache C, A, B, so records have to be matched by name, not by
// position.
TEST_F(NormalsCacheTest, FittingCachesAreAppliedInAnyRecordOrder) {
    WriteCache(path, 3, {{"C", 4, {0, 0, 1}}, {"A", 4, {0, 0, 1}}, {"B", 4, {0, 0, 1}}});
    std::unique_ptr<Scene> scene;
    ASSERT_TRUE(LoadScene(path, scene));
    EXPECT_TRUE(FromCache(*scene));
}

TEST_F(NormalsCacheTest, CachesThatDoNotFitAreIgnored) {
    struct Case {
        const char* label;
        std::uint32_t count;
        std::vector<Record> records;
        std::size_t cut;
        const char* says;  // the reason on the one line of standard error
    };
    // The cut of 5 bytes falls in the last of C's four normals. In the header case B has no
    // normals, so a cut of 2 leaves half of its vertex count. The control character in the unknown
    // name is expected as "?" in the message.
    const std::vector<Case> cases = {
        {"another object count",
         4,
         {{"A", 4, {0, 0, 1}}, {"B", 4, {0, 0, 1}}, {"C", 4, {0, 0, 1}}},
         0,
         "holds 4 objects, the scene has 3"},
        {"a name the scene lacks",
         3,
         {{"A", 4, {0, 0, 1}}, {"B", 4, {0, 0, 1}}, {"D\x01", 4, {0, 0, 1}}},
         0,
         "names an object the scene lacks (\"D?\")"},
        {"another vertex count",
         3,
         {{"A", 4, {0, 0, 1}}, {"B", 3, {0, 0, 1}}, {"C", 4, {0, 0, 1}}},
         0,
         "gives 3 normals for \"B\", which has 4 vertices"},
        {"cut inside the normals",
         3,
         {{"A", 4, {0, 0, 1}}, {"B", 4, {0, 0, 1}}, {"C", 4, {0, 0, 1}}},
         5,
         "ends inside the normals of \"C\""},
        {"cut inside a record's header", 3, {{"A", 4, {0, 0, 1}}, {"B", 0, {0, 0, 1}}}, 2, "ends inside a record"},
        {"cut inside the count", 3, {}, 2, "shorter than its object count"},
        {"empty", 3, {}, 4, "empty file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        WriteCache(path, c.count, c.records, c.cut);
        std::unique_ptr<Scene> scene;
        testing::internal::CaptureStderr();
        ASSERT_TRUE(LoadScene(path, scene));
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said, "normals: " + path + ".normals: " + c.says + "; the normals are computed\n");
        EXPECT_FALSE(FromCache(*scene));
        // The quads lie in the file's xy plane, which becomes the engine's xz plane, so computed
        // normals point along y. The sign is left open.
        EXPECT_NEAR(std::fabs(scene->FindObject("C")->GetMesh()->Vertices(0)[0].normal.y), 1.0f, 1e-5f);
    }
}

TEST_F(NormalsCacheTest, WrittenOnlyWhenSwitchedOnAndReadBackTheSame) {
    std::unique_ptr<Scene> scene;
    ASSERT_TRUE(LoadScene(path, scene));
    EXPECT_FALSE(std::filesystem::exists(path + ".normals"));

    SetWriteNormalsCache(true);
    ASSERT_TRUE(LoadScene(path, scene));
    // Switched off again before the next load, so that it reads the cache and does not write it
    // anew.
    SetWriteNormalsCache(false);
    ASSERT_TRUE(std::filesystem::exists(path + ".normals"));
    // name + zero + count + 4 normals, three times, after the object count
    EXPECT_EQ(std::filesystem::file_size(path + ".normals"), 4u + 3 * (2 + 4 + 4 * 12));

    std::unique_ptr<Scene> again;
    ASSERT_TRUE(LoadScene(path, again));
    // Called directly because LoadScene succeeds even when it rejects a cache; only this result
    // shows that the written file fits.
    EXPECT_TRUE(ReadNormals(path + ".normals", *again));
    for (const char* name : {"A", "B", "C"}) {
        const Vertex* a = scene->FindObject(name)->GetMesh()->Vertices(0);
        const Vertex* b = again->FindObject(name)->GetMesh()->Vertices(0);
        // Compared exactly: the normals are stored as floats, so nothing may be lost on the way
        // through the file.
        for (int i = 0; i < 4; ++i) EXPECT_EQ(a[i].normal, b[i].normal);
    }
}

TEST_F(NormalsCacheTest, AnEmptyCacheFitsASceneWithoutMeshes) {
    SceneDesc desc;
    CameraDesc cam;
    cam.name = "Only";
    desc.cameras = {cam};
    // The reference stays valid if more files are written, because the fixture holds each TempFile
    // by pointer.
    const std::string& empty = Write(WriteScene(desc));
    WriteCache(empty, 0, {});
    std::unique_ptr<Scene> scene;
    ASSERT_TRUE(LoadScene(empty, scene));
    EXPECT_TRUE(ReadNormals(empty + ".normals", *scene));
    // TearDown removes only the cache beside `path`, so this one has to go here.
    std::filesystem::remove(empty + ".normals");
}

}  // namespace

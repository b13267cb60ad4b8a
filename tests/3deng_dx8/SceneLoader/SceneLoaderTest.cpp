/*
 * Loads complete scenes, written by the scene writer or laid out chunk by chunk, and checks the
 * objects, materials, lights, cameras and paths that come out. Positions in the file have y and z
 * exchanged relative to the engine, so most expected vectors are the written ones with those two
 * swapped. LoadScene builds everything, while LoadObject picks one mesh by name from the same
 * file; several tests run both over the same bytes. Materials are not reached through the scene
 * but through FindMaterial and MaterialCount after the load. Damaged files raise a fatal error,
 * which the fixture turns into an exception, whereas a file of another kind just gives false.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "3deng_dx8/3dgeom/TriMesh.h"
#include "3deng_dx8/objects/Camera.h"
#include "3deng_dx8/objects/Light.h"
#include "3deng_dx8/objects/Object.h"
#include "3deng_dx8/objects/Path.h"
#include "3deng_dx8/objects/Scene.h"
#include "tests/3deng_dx8/SceneLoader/LoaderFixture.h"

namespace {

SceneDesc OneMesh(const MeshDesc& mesh) {
    SceneDesc desc;
    desc.meshes = {mesh};
    return desc;
}

// Allows a few units in the last place, since the positions may have gone through matrix
// arithmetic.
void ExpectVector(const Vector3& v, float x, float y, float z) {
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
}

// Vertices are stored in the file in world space. The loader has to take the object's own frame
// out of them and keep that frame in the object's matrices, so that mesh and matrices together
// give back the original place.
TEST_F(LoaderTest, MeshMovesIntoItsLocalFrame) {
    SceneDesc desc;
    MeshDesc mesh = Quad("Box01");
    mesh.vertices = {{11, 22, 33}, {12, 22, 33}, {11, 23, 33}};
    mesh.faces = std::vector<std::array<std::uint16_t, 3>>{{0, 1, 2}};
    // Three unit axes, then the origin (10, 20, 30). With no turn in the axes, only the
    // translation should differ from the identity.
    mesh.localAxes = std::array<std::array<float, 3>, 4>{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {10, 20, 30}}};
    desc.meshes = {mesh};
    auto scene = Load(WriteScene(desc));
    Object* box = scene->FindObject("Box01");
    ASSERT_NE(box, nullptr);
    const Vertex* v = box->GetMesh()->Vertices(0);
    ExpectVector(v[0].position, 1, 3, 2);  // (11, 33, 22) less the origin (10, 30, 20)
    // (12, 22, 33) becomes (12, 33, 22), less the origin (10, 30, 20).
    ExpectVector(v[1].position, 2, 3, 2);
    EXPECT_EQ(box->rotation, Matrix4x4());
    // The translation sits in the fourth row, as Direct3D has it for row vectors, with y and z
    // swapped like the vertices.
    EXPECT_EQ(box->translation.m[3][0], 10.0f);
    EXPECT_EQ(box->translation.m[3][1], 30.0f);
    EXPECT_EQ(box->translation.m[3][2], 20.0f);
}

// Without local axes no origin is subtracted, so the vertices show the bare axis swap: (1, 2, 3)
// becomes (1, 3, 2).
TEST_F(LoaderTest, MeshWithoutLocalAxesKeepsItsVerticesAndFacesTurnAround) {
    SceneDesc desc;
    MeshDesc mesh = Quad("Quad");
    mesh.vertices = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {0, 0, 1}};
    mesh.mapCoords = {{0.25f, 0.75f}, {0, 0}, {1, 1}, {0.5f, 0.5f}};
    desc.meshes = {mesh};
    auto scene = Load(WriteScene(desc));
    TriMesh* m = scene->FindObject("Quad")->GetMesh();
    ASSERT_EQ(m->VertexCount(0), 4u);
    ASSERT_EQ(m->TriangleCount(0), 2u);
    const Vertex* v = m->Vertices(0);
    ExpectVector(v[0].position, 1, 3, 2);
    ExpectVector(v[1].position, 4, 6, 5);
    // The second texture coordinate changes sign, 0.75 to -0.75. The file's one set of coordinates
    // goes into the first two sets of the vertex and the third stays zero.
    EXPECT_EQ(v[0].tex[0], Vector2(0.25f, -0.75f));
    EXPECT_EQ(v[0].tex[1], Vector2(0.25f, -0.75f));
    EXPECT_EQ(v[0].tex[2], Vector2(0.0f, 0.0f));
    const Triangle* t = m->Triangles(0);
    // The face was written as 0, 1, 2. Exchanging two axes mirrors the mesh, so the order of the
    // corners has to be reversed too, or each face would show its other side.
    EXPECT_EQ(t[0].indices[0], 0);
    EXPECT_EQ(t[0].indices[1], 2);
    EXPECT_EQ(t[0].indices[2], 1);
}

TEST_F(LoaderTest, MaterialsAreReadInFileOrderAndTheLastFaceMaterialWins) {
    SceneDesc desc;
    MaterialDesc shiny;
    shiny.name = "Shiny";
    shiny.specular = Rgb{0.8f, 0.6f, 0.4f};
    shiny.shininess = 25;
    shiny.shininessStrength = 50;
    shiny.transparency = 30;
    shiny.selfIllumination = 40;
    MaterialDesc dull;
    dull.name = "Dull";
    dull.diffuse = Rgb{1.0f, 0.0f, 0.0f};
    dull.byteColors = true;
    dull.shininess = 0;
    // Same name as `dull` but green instead of red, so the colour tells which of the two a lookup
    // returned.
    MaterialDesc twin = dull;
    twin.diffuse = Rgb{0.0f, 1.0f, 0.0f};
    desc.materials = {shiny, dull, twin};
    MeshDesc mesh = Quad("Quad");
    // Face 0 is listed under both materials. An object has a single material, so the entry read
    // last, "Dull", replaces "Shiny" for the whole object, although "Shiny" covers more faces.
    mesh.faceMaterials = {{"Shiny", {0, 1}}, {"Dull", {0}}};
    desc.meshes = {mesh, Quad("Plain")};
    auto scene = Load(WriteScene(desc));

    // Both materials called "Dull" are kept; a duplicate name neither replaces the first nor is
    // dropped.
    ASSERT_EQ(MaterialCount(), 3u);
    const Material* s = FindMaterial("Shiny");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->power, 25.0f);
    EXPECT_TRUE(s->specularEnable);
    // The specular colour is scaled by the shininess strength, 0.8 * 0.5 = 0.4 for red. The factor
    // is spelled as 50 * 0.01f so that it rounds as the percentage reader does and an exact
    // comparison holds.
    EXPECT_EQ(s->specular.r, 0.8f * (50 * 0.01f));
    EXPECT_EQ(s->specular.g, 0.6f * (50 * 0.01f));
    EXPECT_EQ(s->specular.b, 0.4f * (50 * 0.01f));
    EXPECT_EQ(s->specular.a, 1.0f);
    // Transparency is turned round into opacity: 30 percent gives about 0.7.
    EXPECT_EQ(s->opacity, 1.0f - 30 * 0.01f);
    EXPECT_EQ(s->emissive.r, 40 * 0.01f);
    EXPECT_EQ(s->emissive.a, 1.0f);
    const Material* d = FindMaterial("Dull");
    EXPECT_EQ(d->power, 0.0f);
    // Shininess 0 switches the specular highlight off altogether, besides giving a power of 0.
    EXPECT_FALSE(d->specularEnable);
    EXPECT_EQ(d->diffuse.r, 1.0f);  // the first of two same-named materials
    EXPECT_EQ(d->diffuse.g, 0.0f);

    EXPECT_EQ(scene->FindObject("Quad")->material.name, "Dull");
    // A mesh without face materials gets an unnamed material that is fully opaque.
    EXPECT_EQ(scene->FindObject("Plain")->material.name, "");
    EXPECT_EQ(scene->FindObject("Plain")->material.opacity, 1.0f);
}

TEST_F(LoaderTest, LightsKeepTheirFileValuesInEngineAxes) {
    SceneDesc desc;
    LightDesc point;
    point.name = "Omni";
    point.position = {1, 2, 3};
    point.color = Rgb{0.5f, 0.25f, 1.0f};
    LightDesc spot;
    spot.name = "Spot";
    spot.spot = true;
    spot.position = {1, 2, 3};
    spot.target = {4, 5, 6};
    spot.hotspot = 45.0f;
    spot.falloff = 90.0f;
    spot.shadowed = true;
    spot.multiplier = 2.0f;
    desc.lights = {point, spot};
    auto scene = Load(WriteScene(desc));

    Light* omni = scene->lights[0];
    ASSERT_NE(omni, nullptr);
    EXPECT_EQ(omni->name, "Omni");
    EXPECT_EQ(omni->GetType(), D3DLIGHT_POINT);
    // (1, 2, 3) in the file, with y and z exchanged.
    ExpectVector(omni->GetPosition(), 1, 3, 2);
    EXPECT_EQ(omni->GetRange(), 1000.0f);
    EXPECT_EQ(omni->GetAttenuation(0), 1.0f);
    EXPECT_EQ(omni->GetAttenuation(1), 0.0f);
    EXPECT_EQ(omni->GetMultiplier(), 1.0f);
    EXPECT_FALSE(omni->CastsShadows());
    EXPECT_EQ(omni->GetColor().b, 1.0f);

    Light* s = scene->lights[1];
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetType(), D3DLIGHT_SPOT);
    // The cone angles are written in degrees and kept as fractions of 180: the hotspot 45 / 180 =
    // 0.25 and the falloff 90 / 180 = 0.5.
    EXPECT_FLOAT_EQ(s->GetTheta(), 0.25f);
    EXPECT_FLOAT_EQ(s->GetPhi(), 0.5f);
    EXPECT_EQ(s->GetMultiplier(), 2.0f);
    EXPECT_TRUE(s->CastsShadows());
    // The slot after the last loaded light is null, so a loop over the lights can tell where they
    // end.
    EXPECT_EQ(scene->lights[2], nullptr);
}

TEST_F(LoaderTest, CamerasTakeFovFromTheLensAndBankInDegrees) {
    SceneDesc desc;
    CameraDesc straight;
    straight.name = "Cam";
    straight.position = {0, 0, 0};
    straight.target = {0, 10, 0};
    CameraDesc banked = straight;
    banked.name = "Banked";
    banked.bank = 90.0f;
    desc.cameras = {straight, banked};
    auto scene = Load(WriteScene(desc));

    ASSERT_EQ(scene->cameras.size(), 2u);
    Camera* cam = scene->ActiveCamera();
    // The first camera in the file becomes the active one.
    ASSERT_EQ(cam, scene->cameras[0]);
    EXPECT_EQ(cam->name, "Cam");
    // Looking along the file's y axis means looking along the engine's z axis, which leaves (0, 1,
    // 0) as the natural up vector.
    ExpectVector(cam->target, 0, 0, 10);
    ExpectVector(cam->up, 0, 1, 0);
    // For a 50 mm lens, 2400 / 50 = 48 degrees, divided by 180 and doubled, which is about 0.5333.
    // The factors stand in this order because the comparison is exact and another order could
    // round differently.
    EXPECT_EQ(cam->fov, 0.0055555557f / 50.0f * 2400.0f * 2.0f);
    EXPECT_NEAR(cam->fov, 0.5333333f, 1e-6f);
    // A quarter turn about the view axis lays the up vector flat.
    Camera* b = scene->cameras[1];
    // The view runs along z, so a quarter turn moves up from y to x. Either direction along x is
    // accepted.
    EXPECT_NEAR(b->up.y, 0.0f, 1e-6f);
    EXPECT_NEAR(std::fabs(b->up.x), 1.0f, 1e-6f);
}

// What decides is whether the file has a face list at all. A mesh that leaves it out is a path
// whose vertices become keys; a list with zero faces still makes a mesh object.
TEST_F(LoaderTest, FacelessObjectsArePathsAndEmptyFaceListsAreMeshes) {
    SceneDesc desc;
    MeshDesc path;
    path.name = "CamPath";
    path.vertices = {{0, 0, 0}, {1, 0, 0}, {2, 0, 1}};
    path.mapCoords = {{0, 0}, {0, 0}, {0, 0}};
    MeshDesc empty = Quad("Empty");
    // Present but empty, in contrast to `path`, where the list is never set.
    empty.faces = std::vector<std::array<std::uint16_t, 3>>{};
    desc.meshes = {path, empty};
    desc.ambient = Rgb{0.25f, 0.5f, 0.75f};
    auto scene = Load(WriteScene(desc));

    Path* p = scene->FindPath("CamPath");
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->Keys().size(), 3u);
    // The keys go through the same axis swap as mesh vertices: (2, 0, 1) becomes (2, 1, 0).
    ExpectVector(p->Keys()[2], 2, 1, 0);
    EXPECT_EQ(scene->FindObject("CamPath"), nullptr);
    Object* e = scene->FindObject("Empty");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetMesh()->TriangleCount(0), 0u);
    EXPECT_EQ(scene->ambient.r, 0.25f);
    EXPECT_EQ(scene->ambient.b, 0.75f);
}

TEST_F(LoaderTest, LoadObjectTakesTheFirstMeshOfExactlyThatName) {
    SceneDesc desc;
    MeshDesc first = Quad("Plane01");
    MeshDesc second = Quad("Plane01");
    // A fifth vertex in the second "Plane01", so the vertex count shows which of the two was
    // loaded.
    second.vertices.push_back({5, 5, 5});
    desc.meshes = {first, second};
    CameraDesc cam;
    cam.name = "Camera01";
    desc.cameras = {cam};
    const std::string& path = Write(WriteScene(desc));

    std::unique_ptr<Object> a, b;
    ASSERT_TRUE(LoadObject(path, "Plane01", a));
    ASSERT_TRUE(LoadObject(path, "Plane01", b));
    // Each call builds a new object owned by the caller; loading the same name twice does not
    // share one.
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(a->GetMesh()->VertexCount(0), 4u);
    // Normals are computed for a single object as well, not only for whole scenes.
    EXPECT_NEAR(std::fabs(a->GetMesh()->Vertices(0)[0].normal.y), 1.0f, 1e-5f);

    std::unique_ptr<Object> none;
    // Names are compared with case, and a camera does not count as a match even when its name is
    // right. On failure the output pointer stays null.
    EXPECT_FALSE(LoadObject(path, "plane01", none));
    EXPECT_FALSE(LoadObject(path, "Camera01", none));
    EXPECT_EQ(none, nullptr);
}

// The file opens but begins with the editor chunk instead of 0x4D4D. Both entry points answer with
// false; a fatal error here would leave the test as an uncaught exception.
TEST_F(LoaderTest, AFileThatDoesNotStartWithTheMainChunkIsRefused) {
    ChunkWriter w;
    w.Begin(0x3D3D);
    w.End();
    const std::string& path = Write(w);
    std::unique_ptr<Scene> scene;
    std::unique_ptr<Object> object;
    EXPECT_FALSE(LoadScene(path, scene));
    EXPECT_FALSE(LoadObject(path, "Box01", object));
    SetLoaderContext(nullptr);
    EXPECT_FALSE(LoadScene(path, scene));
}

// The fog chunk has plain floats ahead of its sub-chunk. Walking it as a list of sub-chunks would
// take the first float for a header, so it has to be skipped by its own length.
TEST_F(LoaderTest, FogIsSkippedWholeByBothEntryPoints) {
    ChunkWriter w;
    w.Begin(0x4D4D);
    w.Begin(0x3D3D);
    w.Begin(0x2200);  // fog: four floats, then a sub-chunk
    w.Float(1.0f);
    w.Float(100.0f);
    w.Float(50.0f);
    w.Float(0.5f);
    WriteColorChunk(w, Rgb{0.5f, 0.5f, 0.5f}, false);
    w.End();
    // Placed behind the fog so that it is found only if the skip ends exactly at the next header.
    WriteMeshObject(w, Quad("AfterFog"));
    w.End();
    w.End();
    const std::string& path = Write(w);
    std::unique_ptr<Scene> scene;
    ASSERT_TRUE(LoadScene(path, scene));
    EXPECT_NE(scene->FindObject("AfterFog"), nullptr);
    std::unique_ptr<Object> object;
    EXPECT_TRUE(LoadObject(path, "AfterFog", object));
}

// A name is refused when ".." stands as a whole path component, with either kind of slash, when it
// is absolute, when it starts with a server or a drive, and when it is empty. Two dots inside a
// name, as in a..b.png, are fine.
TEST_F(LoaderTest, MapNamesStayBelowTheDataFolder) {
    struct Case {
        const char* name;
        bool safe;
    };
    const Case cases[] = {
        {"WOOD.JPG", true},          {"maps/wood.jpg", true},
        {"a..b.png", true},          {"../secret.png", false},
        {"maps/../../x.png", false}, {"maps\\..\\..\\x.png", false},
        {"/etc/passwd", false},      {"\\\\server\\x.png", false},
        {"C:\\maps\\x.png", false},  {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsSafeMapName(c.name), c.safe);
    }
}

TEST_F(LoaderTest, MapsLoadThroughTheTextureCache) {
    // The folder ends in a slash because map names are relative to it. The next test's SetUp sets
    // it back.
    SetDataFolder(std::string(LUMARE_SOURCE_DIR) + "/tests/data/real3ds/");
    SceneDesc desc;
    MaterialDesc a, b, climbing, missing;
    a.name = "A";
    a.maps = {{0xA200, "textures/test.png", 100}};
    b.name = "B";
    b.maps = {{0xA220, "textures/test.png", 100}, {0xA210, "textures/test.png", 100}};
    climbing.name = "Climbing";
    // This leads back to the very picture that A uses, so a null texture shows that the name was
    // refused, not that the file was absent.
    climbing.maps = {{0xA200, "../real3ds/textures/test.png", 100}};
    missing.name = "Missing";
    missing.maps = {{0xA200, "textures/none.png", 100}};
    desc.materials = {a, b, climbing, missing};
    Load(WriteScene(desc));

    IDirect3DTexture8* texture = FindMaterial("A")->textures[TextureMap];
    ASSERT_NE(texture, nullptr);
    // The same pointer in three slots of two materials: one file is loaded once and shared,
    // whichever kind of map names it.
    EXPECT_EQ(FindMaterial("B")->textures[ReflectionMap], texture);
    EXPECT_EQ(FindMaterial("B")->textures[OpacityMap], texture);
    EXPECT_EQ(FindMaterial("Climbing")->textures[TextureMap], nullptr);
    // A map that cannot be found leaves its slot null and does not stop the load.
    EXPECT_EQ(FindMaterial("Missing")->textures[TextureMap], nullptr);
}

// Each broken file ends in a fatal data error that names the file and the failed check.
TEST_F(LoaderTest, BrokenFilesEndInAClearFatalError) {
    struct Case {
        const char* label;
        ChunkWriter file;
        // Text of the check that has to fail. It is searched for in the message, so rewording a
        // check in the loader means changing it here as well.
        const char* condition;
    };
    std::vector<Case> cases;
    // Wraps the body in well-formed main and editor chunks, so that only what the body writes can
    // be at fault.
    auto scene = [](auto&& body) {
        ChunkWriter w;
        w.Begin(0x4D4D);
        w.Begin(0x3D3D);
        body(w);
        w.End();
        w.End();
        return w;
    };
    cases.push_back(
        {"chunk shorter than its header", scene([](ChunkWriter& w) { w.RawHeader(0x1234, 3); }), "chunk.length >= 6"});
    cases.push_back({"chunk longer than its parent", scene([](ChunkWriter& w) { w.RawHeader(0x1234, 5000); }),
                     "chunk fits inside its parent"});
    {
        // The lengths in the headers were fixed before the cut, so the chunks still claim the 10
        // missing bytes and the loader runs into the end of the file.
        ChunkWriter w = WriteScene(OneMesh(Quad("Cut")));
        w.Truncate(w.Bytes().size() - 10);
        cases.push_back({"file cut inside an object", std::move(w), "!eof"});
    }
    {
        // Cut in half: the main and editor chunks still claim their whole length.
        SceneDesc two;
        two.meshes = {Quad("First"), Quad("Second")};
        two.cameras = {CameraDesc{"Camera01", {0, -10, 0}, {0, 0, 0}, 0.0f, 50.0f}};
        ChunkWriter w = WriteScene(two);
        w.Truncate(w.Bytes().size() / 2);
        cases.push_back({"file cut in half", std::move(w), "!eof"});
        ChunkWriter camera = WriteScene(two);
        camera.Truncate(camera.Bytes().size() - 8);
        cases.push_back({"file cut inside a camera", std::move(camera), "!eof"});
    }
    {
        MeshDesc bad = Quad("Bad");
        // A quad has four vertices, so 3 is the last valid index and 4 the first one beyond.
        bad.faces = std::vector<std::array<std::uint16_t, 3>>{{0, 1, 4}};
        cases.push_back({"face naming a missing vertex", WriteScene(OneMesh(bad)), "face index < VertexCount"});
        MeshDesc noVertices;
        noVertices.name = "NoVertices";
        noVertices.faces = std::vector<std::array<std::uint16_t, 3>>{{0, 0, 0}};
        // Laid out by hand: a mesh with a face list but no vertex list. The words are a count of
        // one face, its three corners and its flags. With a vertex count of 0 even index 0 is out
        // of range.
        ChunkWriter w = scene([&](ChunkWriter& c) {
            c.Begin(0x4000);
            c.String("NoVertices");
            c.Begin(0x4100);
            c.Begin(0x4120);
            c.Word(1);
            c.Word(0);
            c.Word(0);
            c.Word(0);
            c.Word(0);
            c.End();
            c.End();
            c.End();
        });
        cases.push_back({"faces without vertices", std::move(w), "face index < VertexCount"});
    }
    cases.push_back({"vertex count beyond its chunk", scene([](ChunkWriter& w) {
                         w.Begin(0x4000);
                         w.String("Big");
                         w.Begin(0x4100);
                         w.Begin(0x4110);
                         // 60000 vertices of 12 bytes would take 720000 bytes, while the chunk
                         // holds a single vertex. The count has to be checked against the chunk
                         // before it is relied on.
                         w.Word(60000);
                         w.Vector(0, 0, 0);
                         w.End();
                         w.End();
                         w.End();
                     }),
                     "count fits inside its chunk"});
    {
        MeshDesc uv = Quad("Uv");
        // Three pairs of coordinates for four vertices; the two counts have to be equal, since
        // each pair belongs to one vertex.
        uv.mapCoords = {{0, 0}, {0, 0}, {0, 0}};
        cases.push_back({"mapping count other than the vertex count", WriteScene(OneMesh(uv)),
                         "(dword)ReadWord(file) == VertexCount"});
    }
    cases.push_back({"object name running out of its chunk", scene([](ChunkWriter& w) {
                         w.Begin(0x4000);
                         // Five letters without the terminating zero. The id 0x4000 of the object
                         // that follows is stored as 00 40, so a read not held to the chunk would
                         // find its zero there and swallow part of the next header.
                         w.Raw("NoEnd", 5);
                         w.End();
                         WriteMeshObject(w, Quad("Next"));
                     }),
                     "name ends inside its chunk"});
    cases.push_back({"map without its file name", scene([](ChunkWriter& w) {
                         w.Begin(0xAFFF);
                         w.Begin(0xA200);
                         WritePercentChunk(w, 100);
                         w.Begin(0xA351);  // map tiling where the name belongs
                         w.Word(0);
                         w.End();
                         w.End();
                         w.End();
                     }),
                     "chunk.id == Chunk_Map_FileName"});

    for (Case& c : cases) {
        SCOPED_TRACE(c.label);
        // FatalMessage gives "" when nothing is raised, so a file that loads without complaint
        // fails the first check below. It also adds the file it wrote to `files`, which is why
        // back() is the path to look for.
        const std::string message = FatalMessage(c.file);
        EXPECT_NE(message.find(c.condition), std::string::npos) << message;
        EXPECT_NE(message.find(files.back()->Path()), std::string::npos) << message;
        EXPECT_NE(message.find("SceneLoader"), std::string::npos) << message;
    }
}

// Files written by other tools: a main chunk that claims more than the file holds is read up to
// the end of the file, and bytes after the main chunk are left alone, whatever they hold.
TEST_F(LoaderTest, MainChunkIsReadToTheEndOfTheFileAndTrailingBytesAreIgnored) {
    SceneDesc desc;
    desc.meshes = {Quad("Box01")};
    desc.cameras = {CameraDesc{"Camera01", {0, -10, 0}, {0, 0, 0}, 0.0f, 50.0f}};
    const ChunkWriter plain = WriteScene(desc);
    auto withMainLength = [&](std::uint32_t length) {
        std::vector<std::uint8_t> bytes = plain.Bytes();
        // The length follows the 2-byte id, so it fills bytes 2 to 5, lowest byte first: 0x0123 is
        // stored as 23 01 00 00.
        for (int i = 0; i < 4; ++i) bytes[2 + i] = static_cast<std::uint8_t>(length >> (8 * i));
        ChunkWriter w;
        w.Raw(bytes.data(), bytes.size());
        return w;
    };
    auto withTrailing = [&](std::vector<std::uint8_t> tail) {
        ChunkWriter w;
        // The original bytes stay as they are, including the main chunk's length, so the tail lies
        // outside every chunk.
        w.Raw(plain.Bytes().data(), plain.Bytes().size());
        w.Raw(tail.data(), tail.size());
        return w;
    };
    const std::uint32_t size = static_cast<std::uint32_t>(plain.Bytes().size());
    const struct {
        const char* label;
        ChunkWriter file;
    } cases[] = {
        {"main chunk claiming one byte more", withMainLength(size + 1)},
        {"main chunk claiming 4 GiB", withMainLength(0xFFFFFFFFu)},
        {"zero padding after the main chunk", withTrailing(std::vector<std::uint8_t>(512, 0))},
        {"a header claiming 4 GiB after the main chunk", withTrailing({0x00, 0x40, 0xFF, 0xFF, 0xFF, 0xFF, 'x'})},
        {"a header shorter than itself after the main chunk", withTrailing({0x34, 0x12, 0x02, 0x00, 0x00, 0x00})},
        {"one stray byte", withTrailing({0x1A})},
    };
    // Each variant has to give the same one object and one camera, through LoadScene and then
    // through LoadObject on the same file.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::unique_ptr<Scene> scene = Load(c.file);
        ASSERT_NE(scene, nullptr);
        ASSERT_EQ(scene->Objects().size(), 1u);
        EXPECT_EQ(scene->Objects()[0]->name, "Box01");
        EXPECT_EQ(scene->cameras.size(), 1u);
        std::unique_ptr<Object> object;
        EXPECT_TRUE(LoadObject(files.back()->Path(), "Box01", object));
    }

    // A chunk inside the main chunk is still held to its parent.
    ChunkWriter inside;
    inside.Begin(0x4D4D);
    inside.Begin(0x3D3D);
    inside.End();
    // Claims 1000 bytes although the main chunk ends right after this header.
    inside.RawHeader(0x3D3D, 1000);
    inside.End();
    // Gives the file enough bytes for the claimed length, so it is the parent's end that stops the
    // chunk and not the end of the file.
    for (int i = 0; i < 2000; ++i) inside.Byte(0);
    EXPECT_NE(FatalMessage(inside).find("chunk fits inside its parent"), std::string::npos);
}

TEST_F(LoaderTest, AMissingFileIsAFatalError) {
    std::unique_ptr<Scene> scene;
    try {
        LoadScene("/nonexistent/lumare.3ds", scene);
        // Returning at all is a failure here, whatever the result: a scene file that is not there
        // must raise the fatal error, and the message has to name the path.
        FAIL() << "no fatal error";
    } catch (const FatalErrorException& e) {
        EXPECT_NE(std::string(e.what()).find("file != NULL"), std::string::npos);
        EXPECT_NE(std::string(e.what()).find("/nonexistent/lumare.3ds"), std::string::npos);
    }
}

}  // namespace

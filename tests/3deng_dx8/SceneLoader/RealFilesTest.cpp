// Scene files written by real modelling tools, checked against what an independent chunk walker
// found in them (facts.json beside them). They carry chunks the loader skips (keyframer data,
// smoothing groups, map tiling), so these also show that skipping is clean.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "3deng_dx8/3dgeom/TriMesh.h"
#include "3deng_dx8/objects/Scene.h"
#include "tests/3deng_dx8/SceneLoader/LoaderFixture.h"

namespace {

// The macro is a string literal, joined to the rest when compiling.
const std::string kFolder = LUMARE_SOURCE_DIR "/tests/data/real3ds";

// Just enough JSON for facts.json: objects, arrays, strings, numbers, true, false, null.
struct Json {
    // Tells which of the fields below holds the value; the others keep their defaults.
    enum Kind { Null, Bool, Number, String, Array, Object } kind = Null;
    bool boolean = false;
    double number = 0;
    std::string text;
    std::vector<Json> items;
    std::vector<std::pair<std::string, Json>> members;  // in file order

    // A linear search in which the first of several equal keys wins; null when the key is absent.
    const Json* Find(const std::string& key) const {
        for (const auto& [name, value] : members)
            if (name == key) return &value;
        return nullptr;
    }
    // A missing key gives a shared Null value, so lookups can be chained without checks: a loop
    // over fact["objects"].items runs zero times when there is no such member, a missing number
    // reads as 0 and a missing text as "".
    const Json& operator[](const std::string& key) const {
        static const Json none;
        const Json* value = Find(key);
        return value ? *value : none;
    }
};

// A recursive descent parser with p_ as its one cursor. Each parsing method starts at p_ and
// leaves it just behind what it took, so their order of calls is the grammar. Errors are thrown as
// std::runtime_error with the byte offset.
class JsonReader {
public:
    explicit JsonReader(std::string text) : s_(std::move(text)) {}

    Json Document() {
        Json value = Value();
        Blank();
        // Blanks may follow the value, anything else means that the document is malformed.
        if (p_ != s_.size()) Fail("text after the document");
        return value;
    }

private:
    [[noreturn]] void Fail(const char* what) {
        throw std::runtime_error(std::string("facts.json: ") + what + " at byte " + std::to_string(p_));
    }
    void Blank() {
        while (p_ < s_.size() && (s_[p_] == ' ' || s_[p_] == '\n' || s_[p_] == '\r' || s_[p_] == '\t')) ++p_;
    }
    void Expect(char c) {
        Blank();
        if (p_ >= s_.size() || s_[p_] != c) Fail("unexpected character");
        ++p_;
    }
    bool Take(const char* word) {
        std::size_t n = std::char_traits<char>::length(word);
        // compare shortens the range at the end of the text, so a cut word such as "tru" simply
        // does not match. p_ moves only on a match, which lets Value try one word after the other.
        if (s_.compare(p_, n, word) != 0) return false;
        p_ += n;
        return true;
    }
    std::string Text() {
        Expect('"');
        std::string out;
        while (p_ < s_.size() && s_[p_] != '"') {
            char c = s_[p_++];
            if (c == '\\') {
                if (p_ >= s_.size()) Fail("cut escape");
                char e = s_[p_++];
                if (e == 'u') {
                    if (p_ + 4 > s_.size()) Fail("cut escape");
                    // The four hex digits become one byte: 0041 gives 'A'.
                    out += static_cast<char>(std::stoi(s_.substr(p_, 4), nullptr, 16));
                    p_ += 4;
                } else {
                    // Apart from n and t the escaped character stands for itself, as with a quote
                    // or a backslash.
                    out += e == 'n' ? '\n' : e == 't' ? '\t' : e;
                }
            } else {
                out += c;
            }
        }
        // The loop stops at the closing quote or at the end of the text; in the second case this
        // throws.
        Expect('"');
        return out;
    }
    // Chooses the kind by the first character that is not blank and calls itself for the values
    // inside objects and arrays.
    Json Value() {
        Blank();
        if (p_ >= s_.size()) Fail("document ends early");
        Json v;
        char c = s_[p_];
        if (c == '{') {
            v.kind = Json::Object;
            ++p_;
            Blank();
            // When the text ends here, s_[p_] is the zero character that closes a std::string; the
            // loop is entered and Text throws.
            if (s_[p_] == '}') return ++p_, v;
            for (;;) {
                // After a comma another key is required, so a comma before the closing brace is
                // rejected here.
                std::string key = Text();
                Expect(':');
                v.members.emplace_back(key, Value());
                Blank();
                if (p_ < s_.size() && s_[p_] == ',') {
                    ++p_;
                    Blank();
                    continue;
                }
                Expect('}');
                return v;
            }
        }
        if (c == '[') {
            v.kind = Json::Array;
            ++p_;
            Blank();
            if (s_[p_] == ']') return ++p_, v;
            for (;;) {
                // A comma before the closing bracket ends up here as well, and Value rejects the
                // bracket as not a value.
                v.items.push_back(Value());
                Blank();
                if (p_ < s_.size() && s_[p_] == ',') {
                    ++p_;
                    continue;
                }
                Expect(']');
                return v;
            }
        }
        if (c == '"') {
            v.kind = Json::String;
            v.text = Text();
            return v;
        }
        if (Take("true")) return v.kind = Json::Bool, v.boolean = true, v;
        if (Take("false")) return v.kind = Json::Bool, v;
        if (Take("null")) return v;
        char* end = nullptr;
        v.number = std::strtod(s_.c_str() + p_, &end);
        // strtod leaves end at the start when it finds no number. Otherwise end is the first
        // character behind it, and the cursor moves there.
        if (end == s_.c_str() + p_) Fail("not a value");
        v.kind = Json::Number;
        p_ = static_cast<std::size_t>(end - s_.c_str());
        return v;
    }

    std::string s_;
    std::size_t p_ = 0;
};

Json ReadFacts() {
    std::ifstream in(kFolder + "/facts.json");
    std::stringstream text;
    text << in.rdbuf();
    return JsonReader(text.str()).Document();
}

// File coordinates (Z up) as the engine holds them.
Vector3 Exchanged(const Json& triple) {
    // Swaps y and z as the loader does: (1, 2, 3) becomes (1, 3, 2). at() throws when the array
    // has fewer than three numbers.
    return Vector3(static_cast<float>(triple.items.at(0).number), static_cast<float>(triple.items.at(2).number),
                   static_cast<float>(triple.items.at(1).number));
}

class RealFiles : public LoaderTest {
protected:
    void SetUp() override {
        // Has to come first, because the base sets the data folder to "data/" and would undo the
        // call below.
        LoaderTest::SetUp();
        // The maps of these files lie in textures/, named in another case than on disk.
        SetDataFolder(kFolder + "/textures/");
    }

    // Takes a file name in the folder and hides the base's Load, which takes a ChunkWriter. After
    // a failure the scene can be null, so callers assert on it before use.
    std::unique_ptr<Scene> Load(const std::string& name) {
        std::unique_ptr<Scene> scene;
        EXPECT_NO_THROW(EXPECT_TRUE(LoadScene(kFolder + "/" + name, scene)));
        return scene;
    }
};

TEST_F(RealFiles, EveryFileLoadsAsItsFactsSay) {
    const Json facts = ReadFacts();
    ASSERT_EQ(facts.kind, Json::Object);
    // Guards against facts that parse but hold too little, with which the loop below would pass
    // almost unchecked.
    ASSERT_GE(facts.members.size(), 7u);
    for (const auto& [file, fact] : facts.members) {
        SCOPED_TRACE(file);
        std::unique_ptr<Scene> scene = Load(file);
        ASSERT_NE(scene, nullptr);

        // Counted from the facts while their objects are walked, then compared with the sizes of
        // the scene's lists. That catches objects the loader adds as well as those it loses.
        std::size_t meshes = 0, cameras = 0, lights = 0, paths = 0;
        std::uint32_t triangles = 0;
        for (const Json& object : fact["objects"].items) {
            const std::string name = object["name"].text;
            const std::string kind = object["kind"].text;
            SCOPED_TRACE(name);
            if (kind == "mesh" && object["faces"].number > 0) {
                ++meshes;
                Object* loaded = scene->FindObject(name);
                ASSERT_NE(loaded, nullptr);
                EXPECT_EQ(loaded->GetMesh()->VertexCount(0), static_cast<std::uint32_t>(object["verts"].number));
                EXPECT_EQ(loaded->GetMesh()->TriangleCount(0), static_cast<std::uint32_t>(object["faces"].number));
                triangles += loaded->GetMesh()->TriangleCount(0);
                // One face-material group per object in these files: it names the mesh's material.
                const Json& groups = object["facemat"];
                if (groups.members.size() == 1) {
                    EXPECT_EQ(loaded->material.name, groups.members[0].first);
                } else if (groups.members.empty()) {
                    EXPECT_EQ(loaded->material.name, "");
                }
            } else if (kind == "mesh") {
                // A mesh without faces becomes a path and not an object, so it is looked up
                // elsewhere and left out of the mesh count.
                ++paths;
                EXPECT_NE(scene->FindPath(name), nullptr);
            } else if (kind == "camera") {
                // Cameras are matched by position in the list: the second camera of the facts has
                // to be the second of the scene. The assertion keeps the index in range.
                ASSERT_LT(cameras, scene->cameras.size());
                const Camera* camera = scene->cameras[cameras++];
                EXPECT_EQ(camera->name, name);
                const Vector3 position = Exchanged(object["pos"]);
                const Vector3 target = Exchanged(object["target"]);
                EXPECT_NEAR(camera->position.x, position.x, 1e-3f);
                EXPECT_NEAR(camera->position.y, position.y, 1e-3f);
                EXPECT_NEAR(camera->position.z, position.z, 1e-3f);
                EXPECT_NEAR(camera->target.x, target.x, 1e-3f);
                EXPECT_NEAR(camera->target.y, target.y, 1e-3f);
                EXPECT_NEAR(camera->target.z, target.z, 1e-3f);
                const float lens = static_cast<float>(object["lens"].number);
                // The first factor is 1/180, and a longer lens gives a narrower view: a lens of 48
                // gives 2400 / 48 = 50, and 50 * 2 / 180 is about 0.556.
                EXPECT_NEAR(camera->fov, 0.0055555557f / lens * 2400.0f * 2.0f, 1e-4f);
                // Only a camera without roll has the plain y axis as its up vector; for the others
                // it is not checked.
                if (object["roll"].number == 0.0) {
                    EXPECT_EQ(camera->up, Vector3(0.0f, 1.0f, 0.0f));
                }
            } else if (kind == "light") {
                ++lights;
            }
        }
        EXPECT_EQ(scene->Objects().size(), meshes);
        EXPECT_EQ(scene->cameras.size(), cameras);
        EXPECT_EQ(scene->paths.size(), paths);
        std::size_t held = 0;
        // The list of lights may hold null entries, so its size could be too large; each light
        // present adds 1.
        for (Light* light : scene->lights) held += light != nullptr;
        EXPECT_EQ(held, lights);
        EXPECT_EQ(triangles, static_cast<std::uint32_t>(fact["total_faces"].number));

        const Json& materials = fact["materials"];
        // Materials are looked up in a table outside the scene. As the count must equal that of
        // this file alone, materials of the file loaded before must be gone by now.
        EXPECT_EQ(MaterialCount(), materials.items.size());
        for (const Json& material : materials.items) {
            SCOPED_TRACE(material["name"].text);
            EXPECT_NE(FindMaterial(material["name"].text), nullptr);
        }
    }
}

TEST_F(RealFiles, MapsAreFoundWhateverTheirCaseAndMissingOnesStayEmpty) {
    // TEST.PNG is textures/test.png on disk.
    std::unique_ptr<Scene> textured = Load("cube_with_diffuse_texture.3DS");
    ASSERT_NE(textured, nullptr);
    Object* cube = textured->FindObject("Quader01");
    ASSERT_NE(cube, nullptr);
    EXPECT_NE(cube->material.textures[TextureMap], nullptr);

    // BERETTA_.JPG does not exist: its slot stays empty and the file loads all the same.
    std::unique_ptr<Scene> alpha = Load("cubes_with_alpha.3DS");
    ASSERT_NE(alpha, nullptr);
    const Material* beretta = FindMaterial("01 - Default");
    ASSERT_NE(beretta, nullptr);
    // Every slot is checked, not just the one for the missing map.
    for (IDirect3DTexture8* texture : beretta->textures) EXPECT_EQ(texture, nullptr);
    Object* user = alpha->FindObject("Quader02");
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->material.name, "01 - Default");
    // The mesh that uses the material is checked as well as the table's entry: it keeps the name
    // although the map was not found.
    EXPECT_EQ(user->material.textures[TextureMap], nullptr);
}

}  // namespace

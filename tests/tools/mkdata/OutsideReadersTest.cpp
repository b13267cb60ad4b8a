// The show's scene files as two outside readers (libassimp and lib3ds) see them: through the
// keyframer section every object keeps its name, the path objects included, and the heart
// stands where our own loader puts it.
#include <gtest/gtest.h>
#include <lib3ds/file.h>
#include <lib3ds/node.h>
#include <unistd.h>

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <filesystem>
#include <string>

#include "tools/mkdata/Scenes.h"

namespace {

// Each test runs once per scene file. The description the file was written from is kept in desc_,
// so the names the readers find can be compared with those that went in.
class OutsideReaders : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        // The process id keeps test processes running side by side out of each other's folder.
        folder_ = std::filesystem::temp_directory_path() / ("lumare-readers-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        // Every parameter other than tourta.3ds gets the night scene, so a further file name needs
        // its own branch here.
        desc_ = std::string(GetParam()) == "tourta.3ds" ? DayScene() : NightScene();
        SaveScene(desc_, folder_.string(), GetParam());
        path_ = (folder_ / GetParam()).string();
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::filesystem::path folder_;
    SceneDesc desc_;
    std::string path_;
};

// The node's transformation from the root down, applied to its first mesh's middle.
aiVector3D MeshMiddle(const aiScene& scene, const aiNode& node) {
    // The node must hold at least one mesh; a path object's node has none.
    const aiMesh& mesh = *scene.mMeshes[node.mMeshes[0]];
    // The limits start inside out, so the first vertex replaces both.
    aiVector3D low(1e9f, 1e9f, 1e9f), high(-1e9f, -1e9f, -1e9f);
    for (unsigned i = 0; i < mesh.mNumVertices; ++i) {
        const aiVector3D& v = mesh.mVertices[i];
        low = aiVector3D(std::min(low.x, v.x), std::min(low.y, v.y), std::min(low.z, v.z));
        high = aiVector3D(std::max(high.x, v.x), std::max(high.y, v.y), std::max(high.z, v.z));
    }
    aiMatrix4x4 m;
    // Each parent is multiplied on the left, giving root * ... * parent * node, the order that
    // takes a vertex from the node's space to the scene's.
    for (const aiNode* n = &node; n; n = n->mParent) m = n->mTransformation * m;
    // This is the middle of the bounding box, not the mean of the vertices, so densely modelled
    // areas do not pull it: x from -1 to 3 gives 1.
    return m * ((low + high) * 0.5f);
}

TEST_P(OutsideReaders, AssimpKeepsEveryName) {
    Assimp::Importer importer;
    // No post-processing is asked for, so no step can merge or drop nodes. The importer owns the
    // scene and must outlive its use.
    const aiScene* scene = importer.ReadFile(path_, 0);
    ASSERT_NE(scene, nullptr) << importer.GetErrorString();
    for (const MeshDesc& mesh : desc_.meshes) {
        SCOPED_TRACE(mesh.name);
        const aiNode* node = scene->mRootNode->FindNode(mesh.name.c_str());
        ASSERT_NE(node, nullptr);
        // A path object has no faces, so its node must exist but carry no mesh.
        EXPECT_EQ(node->mNumMeshes, mesh.faces ? 1u : 0u);
    }
    for (const CameraDesc& camera : desc_.cameras) EXPECT_NE(scene->mRootNode->FindNode(camera.name.c_str()), nullptr);
    for (const LightDesc& light : desc_.lights) EXPECT_NE(scene->mRootNode->FindNode(light.name.c_str()), nullptr);
    if (const aiNode* heart = scene->mRootNode->FindNode("Heart")) {
        // Our loader puts the heart's middle 360 units up on the axis; so must the keyframer's node.
        const aiVector3D middle = MeshMiddle(*scene, *heart);
        EXPECT_NEAR(middle.x, 0.0f, 1.0f);
        EXPECT_NEAR(middle.y, 360.0f, 1.0f);
        EXPECT_NEAR(middle.z, 0.0f, 1.0f);
    }
}

// The checks after the load do not stop the test on failure, so the file is always freed at the
// end.
TEST_P(OutsideReaders, Lib3dsFindsANodePerObject) {
    Lib3dsFile* file = lib3ds_file_load(path_.c_str());
    ASSERT_NE(file, nullptr);
    for (const MeshDesc& mesh : desc_.meshes)
        EXPECT_NE(lib3ds_file_node_by_name(file, mesh.name.c_str(), LIB3DS_OBJECT_NODE), nullptr) << mesh.name;
    // The node type is part of the lookup, so a camera's target node of the same name cannot stand
    // in for the camera.
    for (const CameraDesc& camera : desc_.cameras)
        EXPECT_NE(lib3ds_file_node_by_name(file, camera.name.c_str(), LIB3DS_CAMERA_NODE), nullptr) << camera.name;
    for (const LightDesc& light : desc_.lights)
        EXPECT_NE(lib3ds_file_node_by_name(file, light.name.c_str(), LIB3DS_LIGHT_NODE), nullptr) << light.name;
    lib3ds_file_free(file);
}

INSTANTIATE_TEST_SUITE_P(ShowScenes, OutsideReaders, ::testing::Values("tourta.3ds", "orvennia.3ds"),
                         [](const auto& info) {
                             // Test names may not contain a dot, so tourta.3ds becomes tourta.
                             return std::string(info.param).substr(0, std::string(info.param).find('.'));
                         });

}  // namespace

#pragma once
// Scene files written by our 3DS writer into temporary files, loaded on the recording device
// with fatal data errors turned into exceptions.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "3deng_dx8/FatalError.h"
#include "3deng_dx8/SceneLoader/SceneLoader.h"
#include "tests/support/RecordContext.h"
#include "tests/3deng_dx8/SceneLoader/TempFile.h"
#include "tools/3ds/SceneWriter.h"

class LoaderTest : public RecordContextTest {
protected:
    void SetUp() override {
        RecordContextTest::SetUp();
        previousHandler = SetFatalErrorHandler(ThrowingFatalErrorHandler);
        SetLoaderContext(context.get());
        SetDataFolder("data/");
        SetWriteNormalsCache(false);
    }

    void TearDown() override {
        SetFatalErrorHandler(previousHandler);
        SetLoaderContext(nullptr);
        RecordContextTest::TearDown();
    }

    // Writes the bytes to a new temporary scene file and returns its path.
    const std::string& Write(const ChunkWriter& w) {
        files.push_back(std::make_unique<TempFile>("scene", ".3ds"));
        files.back()->Write(w.Bytes());
        return files.back()->Path();
    }

    std::unique_ptr<Scene> Load(const ChunkWriter& w) {
        std::unique_ptr<Scene> scene;
        EXPECT_TRUE(LoadScene(Write(w), scene));
        return scene;
    }

    // The message of the fatal data error loading the bytes raises ("" when none).
    std::string FatalMessage(const ChunkWriter& w) {
        const std::string& path = Write(w);
        std::unique_ptr<Scene> scene;
        try {
            LoadScene(path, scene);
        } catch (const FatalErrorException& e) {
            return e.what();
        }
        return "";
    }

    std::vector<std::unique_ptr<TempFile>> files;
    FatalErrorHandler previousHandler = nullptr;
};

// A unit cube's corner list and two faces, in file coordinates.
inline MeshDesc Quad(const std::string& name) {
    MeshDesc mesh;
    mesh.name = name;
    mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    mesh.faces = std::vector<std::array<std::uint16_t, 3>>{{0, 1, 2}, {0, 2, 3}};
    return mesh;
}

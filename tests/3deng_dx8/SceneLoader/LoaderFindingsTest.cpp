// Small inputs that showed faults in the loader (found by the fuzzer or by reading the code).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "3deng_dx8/FatalError.h"
#include "3deng_dx8/SceneLoader/FileIO.h"
#include "3deng_dx8/SceneLoader/SceneLoader.h"
#include "3deng_dx8/objects/Object.h"
#include "3deng_dx8/objects/Scene.h"
#include "tests/3deng_dx8/SceneLoader/LoaderFixture.h"
#include "tests/3deng_dx8/SceneLoader/TempFile.h"
#include "tools/3ds/ChunkWriter.h"

namespace {

// A float percentage far outside 0..1 used to be converted to an integer it does not fit
// (undefined behaviour); it now saturates.
TEST(LoaderFindings, FloatPercentageOutsideEveryIntegerSaturates) {
    const struct {
        float value;
        std::int32_t percent;
    } cases[] = {
        {1e30f, INT32_MAX},
        {-1e30f, INT32_MIN},
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {std::numeric_limits<float>::infinity(), INT32_MAX},
        {-0.5f, -50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        TempFile temp("percent");
        ChunkWriter w;
        w.Begin(0x0031);
        w.Float(c.value);
        w.End();
        temp.Write(w.Bytes());
        auto file = SceneFile::Open(temp.Path());
        ASSERT_NE(file, nullptr);
        LoaderReader() = ReaderState{};
        Percentage p = ReadPercentChunk(*file);
        EXPECT_EQ(p.percent, c.percent);
        EXPECT_FALSE(LoaderReader().eof);
    }

    // The input as found: a material whose shininess is such a percentage.
    TempFile scene("percent-scene", ".3ds");
    ChunkWriter w;
    w.Begin(0x4D4D);
    w.Begin(0x3D3D);
    w.Begin(0xAFFF);
    w.Begin(0xA000);
    w.String("M");
    w.End();
    w.Begin(0xA040);
    w.Begin(0x0031);
    w.Float(1e30f);
    w.End();
    w.End();
    w.End();
    w.End();
    w.End();
    scene.Write(w.Bytes());
    FatalErrorHandler previous = SetFatalErrorHandler(ThrowingFatalErrorHandler);
    EXPECT_NO_THROW(EXPECT_TRUE(LoadMaterials(scene.Path())));
    SetFatalErrorHandler(previous);
    const Material* m = FindMaterial("M");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->power, 2147483648.0f);
    EXPECT_TRUE(m->specularEnable);
}

// An object chunk holding only its name used to take the header of the next object as its
// first sub-chunk, and so lose that object or reject a sound file.
TEST_F(LoaderTest, ObjectWithNothingButItsNameYieldsNothing) {
    for (int padding : {0, 3}) {
        SCOPED_TRACE(padding);
        ChunkWriter w;
        w.Begin(0x4D4D);
        w.Begin(0x3D3D);
        w.Begin(0x4000);
        w.String("Empty");
        for (int i = 0; i < padding; ++i) w.Byte(0);
        w.End();
        WriteMeshObject(w, Quad("Box01"));
        w.End();
        w.End();
        std::unique_ptr<Scene> scene;
        ASSERT_NO_THROW(EXPECT_TRUE(LoadScene(Write(w), scene)));
        ASSERT_NE(scene, nullptr);
        ASSERT_EQ(scene->Objects().size(), 1u);
        EXPECT_EQ(scene->Objects().front()->name, "Box01");

        std::unique_ptr<Object> object;
        EXPECT_TRUE(LoadObject(files.back()->Path(), "Box01", object));
    }
}

}  // namespace

// The day effect's schedule on its own clock: the text fade, the two camera flights, the clouds on
// the sphere, the spinning heart and the fireworks' launch seconds.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "3deng_dx8/objects/Camera.h"
#include "3deng_dx8/objects/Object.h"
#include "3deng_dx8/objects/Path.h"
#include "3deng_dx8/objects/Scene.h"
#include "parts/heart/HeartPart.h"
#include "tests/parts/effects/EffectsFixture.h"

namespace {

using HeartPartTest = EffectsTest;

// Each test builds the part on the recording device and drives it through RenderAt, whose first
// call starts the part at zero, so the given milliseconds are the part's own time. The results are
// read back from the part's members, the scene's paths and the shared NoiseFrames, which building
// the part fills. Times within a test only rise, and what one frame leaves behind, such as an
// opacity or a firework, is still there in the next. Faulty data is tried by altering the scratch
// folder before the part is made; a fatal error then arrives as an exception, because the fixture
// installed a throwing handler.
TEST_F(HeartPartTest, BuildingItMakesTheCloudsAndSetsTheSkyBlue) {
    HeartPart& heart = Make<HeartPart>();
    EXPECT_EQ(NoiseFrames.count, 200u);
    EXPECT_EQ(ClearColor, Color(150, 177, 255, 255));
    EXPECT_EQ(RandState(), [] {
        SetRandState();
        for (int i = 0; i < 32768; ++i) Rand();
        return RandState();
    }()) << "the cloud tables draw first, and building draws nothing else";
    for (auto& firework : heart.fireworks) EXPECT_EQ(firework, nullptr);
    EXPECT_TRUE(heart.GetScene()->FindPath("Path01")->ArcLength());
    EXPECT_FALSE(heart.GetScene()->FindPath("TargPath")->ArcLength());
}

// One part is rendered at all the times in turn, so the rows depend on their order: the 6800 row
// expects the opacity that the 6799 row left behind.
TEST_F(HeartPartTest, FollowsItsScheduleAtTheEdgeTimes) {
    HeartPart& heart = Make<HeartPart>();
    Scene& scene = *heart.GetScene();
    // Read before the first frame, because the fade later overwrites it.
    const float loadedOpacity = heart.text->material.opacity;
    struct Case {
        std::uint32_t t;
        float textOpacity;  // NaN: as loaded (not touched yet)
        const char* eyePath;
        const char* targetPath;
        float parameter;
        std::uint32_t cloudFrame;
    };
    const float untouched = std::nanf("");
    // 1 at 4.0 s to 0 at 6.8 s, on the part's seconds (whole milliseconds times 0.001).
    auto Fade = [](std::uint32_t t) { return (6.8f - static_cast<float>(t) * 0.001f) / 2.8f; };
    // Clouds run at 30 frames a second and wrap at 200: 24.8 s gives 744, which is frame 144. The
    // first flight takes 36 s from 6.8 s, so 24.8 s is 18 / 36 = 0.5; the second starts at 42.8 s
    // and is halfway 1.1 s later. Both ends of the fade are exclusive: 4000 still has the loaded
    // opacity, and 6800 no longer sets one.
    const std::vector<Case> cases = {
        {0, untouched, "Path01", "TargPath", 0.0f, 0},
        {1000, untouched, "Path01", "TargPath", 0.0f, 30},
        {4000, untouched, "Path01", "TargPath", 0.0f, 120},
        {4001, Fade(4001), "Path01", "TargPath", 0.0f, 120},
        {6670, Fade(6670), "Path01", "TargPath", 0.0f, 0},
        {6799, Fade(6799), "Path01", "TargPath", 0.0f, 3},
        // From here on the text keeps the last opacity set.
        {6800, Fade(6799), "Path01", "TargPath", 0.0f, 4},
        {24800, Fade(6799), "Path01", "TargPath", 0.5f, 144},
        {42799, Fade(6799), "Path01", "TargPath", 35999.0f / 36000.0f, 83},
        {42800, Fade(6799), "CPath2", "CTarg2", 0.0f, 84},
        {43900, Fade(6799), "CPath2", "CTarg2", 0.5f, 117},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "t = " << c.t);
        RenderAt(heart, c.t);
        // NaN is unequal even to itself, so the marker has to be tested with isnan and not
        // compared.
        if (std::isnan(c.textOpacity)) {
            EXPECT_EQ(heart.text->material.opacity, loadedOpacity);
        } else {
            EXPECT_FLOAT_EQ(heart.text->material.opacity, c.textOpacity);
        }
        Vector3 eye, target;
        scene.FindPath(c.eyePath)->Evaluate(eye, c.parameter);
        scene.FindPath(c.targetPath)->Evaluate(target, c.parameter);
        EXPECT_EQ(heart.camera->positionPath, scene.FindPath(c.eyePath));
        EXPECT_NEAR((heart.camera->position - eye).Length(), 0.0f, 1e-3f);
        EXPECT_NEAR((heart.camera->target - target).Length(), 0.0f, 1e-3f);
        EXPECT_EQ(heart.sphere->material.textures[TextureMap], NoiseFrames.textures[c.cloudFrame]);
        // The heart keeps its loaded orientation and turns about the vertical at 1 radian a second.
        Matrix4x4 spun = heart.savedRotation;
        spun.RotateXYZ(0.0f, static_cast<float>(c.t) * 0.001f, 0.0f);
        // Compared exactly, so the angle has to come from the saved rotation and the absolute
        // time; summing small turns frame by frame would gather rounding errors.
        EXPECT_EQ(heart.heart->rotation, spun);
    }
}

// Each launch second (0, 3, 6, 9 of every 12) makes its slot's firework anew in every frame; the
// one made in the last frame of the second flies, and bursts 4 seconds later.
TEST_F(HeartPartTest, FireworksRestartOnlyInTheirLaunchSeconds) {
    HeartPart& heart = Make<HeartPart>();
    int wrongRestarts = 0;
    // Two full cycles of 12 s and the first second of a third, in which slot 0 launches again.
    for (std::uint32_t t = 0; t < 25000; t += 10) {
        RecordCalls().Clear();
        RenderAt(heart, t);
        const std::uint32_t second = t / 1000 % 12;
        for (int i = 0; i < 4; ++i) {
            // A firework made in this frame carries the frame's time as its start time. A slot is
            // null until its first launch, which for slot 3 is at 9 s.
            const bool restarted = heart.fireworks[i] && heart.fireworks[i]->startTime == static_cast<std::int32_t>(t);
            const bool expected = second == static_cast<std::uint32_t>(3 * i);
            // The count goes up for each mismatch, but only the first four are printed, so a
            // broken schedule does not flood the output.
            if (restarted != expected && ++wrongRestarts < 5) ADD_FAILURE() << "slot " << i << " at " << t << " ms";
        }
        // The one that flies: made at 990 ms; its burst starts at 4990 ms with 130 sparks.
        if (t >= 1000 && t < 12000) {
            ASSERT_NE(heart.fireworks[0], nullptr);
            EXPECT_EQ(heart.fireworks[0]->startTime, 990) << t;
            if (t == 4980 || t == 4990) {
                EXPECT_EQ(heart.fireworks[0]->burst->particles.size(), t == 4980 ? 0u : 130u) << t;
            }
        }
    }
    EXPECT_EQ(wrongRestarts, 0);
    EXPECT_EQ(heart.fireworks[0]->path, heart.GetScene()->FindPath("PPath01"));
    EXPECT_EQ(heart.fireworks[3]->path, heart.GetScene()->FindPath("PPath04"));
}

TEST_F(HeartPartTest, AMissingSparkPictureIsReportedOnceAndTheSparksGoUntextured) {
    std::filesystem::remove("data/star.jpg");
    // Capturing starts before the part is made, so a report from building counts as well as one
    // from rendering.
    testing::internal::CaptureStderr();
    HeartPart& heart = Make<HeartPart>();
    // All 100 frames lie in slot 0's launch second and each makes a new firework, so a report per
    // firework would give far more than the one line allowed.
    for (std::uint32_t t = 0; t < 1000; t += 10) RenderAt(heart, t);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("data/star.jpg"), std::string::npos) << said;
    EXPECT_EQ(heart.fireworks[0]->trail->texture, nullptr);
    EXPECT_GT(heart.fireworks[0]->trail->particles.size(), 0u);
}

TEST_F(HeartPartTest, MissingItemsStopStartUpNamingTheFileAndEveryItem) {
    struct Case {
        std::vector<std::string> without;
        // The first entry is the file; the second also labels the case in failure output.
        std::vector<std::string> named;
    };
    const std::vector<Case> cases = {
        {{"camera", "Heart", "CPath2", "PPath04"},
         {"data/tourta.3ds", "a camera", "object \"Heart\"", "path \"CPath2\"", "path \"PPath04\""}},
        {{"Text"}, {"data/tourta.3ds", "object \"Text\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named[1]);
        WriteShowData(c.without);
        try {
            // If the constructor throws, nothing has been added to the fixture's list, so the next
            // case starts without a half-built part.
            Make<HeartPart>();
            ADD_FAILURE() << "built without complaint";
        } catch (const FatalErrorException& error) {
            const std::string message = error.what();
            for (const std::string& name : c.named) EXPECT_NE(message.find(name), std::string::npos) << message;
            // The sphere is present in both cases, so naming it would mean that items are reported
            // without being missing.
            EXPECT_EQ(message.find("Sphere"), std::string::npos) << message;
        }
    }
    // No file at all: the loader names it.
    std::filesystem::remove("data/tourta.3ds");
    try {
        Make<HeartPart>();
        ADD_FAILURE() << "built without a file";
    } catch (const FatalErrorException& error) {
        EXPECT_NE(std::string(error.what()).find("data/tourta.3ds"), std::string::npos) << error.what();
    }
}

}  // namespace

// The day's camera work as the heart effect flies it, frame by frame at 60 frames a second:
// where the heart lands on a 640 x 480 screen, how fast it moves there, and which side of it
// the camera sees. The swoop must carry on from the flight without a jolt, and the heart must
// show its lobes most of the time it stands in the middle of the picture.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "3deng_dx8/SceneLoader/SceneLoader.h"
#include "3deng_dx8/objects/Camera.h"
#include "3deng_dx8/objects/Object.h"
#include "3deng_dx8/objects/Path.h"
#include "3deng_dx8/objects/Scene.h"
#include "tools/inspect3ds/RecordContext.h"
#include "tools/mkdata/Scenes.h"

namespace {

constexpr float kWidth = 640.0f, kHeight = 480.0f;

struct Frame {
    std::uint32_t ms;
    float x, y;  // the heart's middle on screen, in pixels
    bool cleft;  // the dip between the lobes shows in the outline
};

class Flight : public ::testing::Test {
protected:
    void SetUp() override {
        SetLoaderContext(context_.Get());
        SetDataFolder("");
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / ("lumare-flight-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        SaveScene(DayScene(), folder.string(), "tourta.3ds");
        ASSERT_TRUE(LoadScene((folder / "tourta.3ds").string(), scene_));
        std::filesystem::remove_all(folder);
        camera_ = scene_->ActiveCamera();
        heart_ = scene_->FindObject("Heart");
        ASSERT_NE(camera_, nullptr);
        ASSERT_NE(heart_, nullptr);
        for (const char* name : {"Path01", "TargPath", "CPath2", "CTarg2"})
            ASSERT_NE(scene_->FindPath(name), nullptr) << name;
        scene_->FindPath("Path01")->SetArcLength(true);
        saved_ = heart_->rotation;
    }

    // The camera and the heart as the effect sets them at `ms` of its clock.
    Frame At(std::uint32_t ms) {
        if (ms < 6800) {
            camera_->SetPaths(scene_->FindPath("Path01"), scene_->FindPath("TargPath"), 0, 36000);
            camera_->Animate(0, false);
        } else if (ms < 42800) {
            camera_->SetPaths(scene_->FindPath("Path01"), scene_->FindPath("TargPath"), 0, 36000);
            camera_->Animate(ms - 6800, false);
        } else {
            camera_->SetPaths(scene_->FindPath("CPath2"), scene_->FindPath("CTarg2"), 42800, 45000);
            camera_->Animate(ms, false);
        }
        camera_->UpdateView();
        const float s = static_cast<float>(ms) * 0.001f;
        heart_->ResetRotation();
        heart_->MultiplyRotation(saved_);
        heart_->RotateXYZ(0, s, 0);

        Matrix4x4 projection;
        Perspective(projection, camera_->fov, 4.0f / 3.0f, camera_->near, camera_->far);
        const Matrix4x4 world = heart_->WorldMatrix();
        const Vector3 centre(world.m[3][0], world.m[3][1], world.m[3][2]);
        Vector4 clip(centre.x, centre.y, centre.z, 1.0f);
        clip.Transform(camera_->ViewMatrix() * projection);
        Frame f{ms, (clip.x / clip.w * 0.5f + 0.5f) * kWidth, (0.5f - clip.y / clip.w * 0.5f) * kHeight, false};
        f.cleft = CleftShows(world);
        return f;
    }

    // Whether the outline's top dips between two lobes: the highest point near the middle of
    // the outline lies at least 2% of the outline's height below the highest point of all (face
    // on, the dip is about 5%). Seen from the side, a heart is an
    // egg; only its outline with the dip reads as a heart.
    bool CleftShows(const Matrix4x4& world) {
        const TriMesh& mesh = *heart_->GetMesh();
        std::vector<Vector3> points;
        float left = 1e9f, right = -1e9f, low = 1e9f, high = -1e9f;
        for (std::uint32_t i = 0; i < mesh.VertexCount(0); ++i) {
            Vector3 p = mesh.Vertices(0)[i].position;
            p.TransformPoint(world);
            p.TransformPoint(camera_->ViewMatrix());
            p = Vector3(p.x / p.z, p.y / p.z, 1.0f);
            points.push_back(p);
            left = std::min(left, p.x), right = std::max(right, p.x), low = std::min(low, p.y),
            high = std::max(high, p.y);
        }
        const float middle = 0.5f * (left + right), width = right - left, height = high - low;
        float top = -1e9f;
        for (const Vector3& p : points)
            if (std::abs(p.x - middle) < 0.06f * width) top = std::max(top, p.y);
        return top < high - 0.02f * height;
    }

    std::vector<Frame> Frames(float from, float to) {
        std::vector<Frame> frames;
        for (int n = static_cast<int>(std::ceil(from * 60.0f)); n <= static_cast<int>(to * 60.0f); ++n)
            frames.push_back(At(static_cast<std::uint32_t>(n * 1000 / 60)));
        return frames;
    }

    static float Step(const Frame& a, const Frame& b) { return std::hypot(b.x - a.x, b.y - a.y); }

    RecordContext context_{false};
    std::unique_ptr<Scene> scene_;
    Camera* camera_ = nullptr;
    Object* heart_ = nullptr;
    Matrix4x4 saved_;
};

float Median(std::vector<float> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0f : values[values.size() / 2];
}

TEST_F(Flight, SwoopCarriesOnFromTheFlight) {
    const std::vector<Frame> flight = Frames(6.8f, 42.7f), swoop = Frames(42.5f, 43.2f);
    std::vector<float> steps;
    for (std::size_t i = 1; i < flight.size(); ++i) steps.push_back(Step(flight[i - 1], flight[i]));
    float largest = 0, largestChange = 0, nearbyChange = 0;
    for (std::size_t i = 1; i < swoop.size(); ++i) {
        const float step = Step(swoop[i - 1], swoop[i]);
        largest = std::max(largest, step);
        if (i < 2) continue;
        // The change of the screen velocity from one frame to the next: the lurch itself.
        const float change = std::hypot((swoop[i].x - swoop[i - 1].x) - (swoop[i - 1].x - swoop[i - 2].x),
                                        (swoop[i].y - swoop[i - 1].y) - (swoop[i - 1].y - swoop[i - 2].y));
        const bool cut = swoop[i - 2].ms < 42800 && swoop[i].ms >= 42800;
        float& worst = cut ? largestChange : nearbyChange;
        worst = std::max(worst, change);
    }
    std::printf(
        "heart on screen: median step of the flight %.2f px, largest step 42.5-43.2 s %.2f px; "
        "velocity change at 42.8 s %.3f px/frame, elsewhere in 42.5-43.2 s at most %.3f\n",
        Median(steps), largest, largestChange, nearbyChange);
    EXPECT_LT(largestChange, std::max(2.0f * nearbyChange, 0.1f));
}

TEST_F(Flight, SwoopEndsLookingUpIntoTheSky) {
    At(44999);
    const Vector3 view = (camera_->target - camera_->position).Normalized();
    std::printf("at 45 s the view rises %.1f degrees above the horizon\n", std::asin(view.y) * 57.29578f);
    EXPECT_GT(view.y, std::sin(50.0f / 57.29578f));
}

TEST_F(Flight, HeartShowsItsLobesWhileInTheMiddle) {
    int middle = 0, egg = 0;
    for (const Frame& f : Frames(0.0f, 42.7f)) {
        if (std::abs(f.x - kWidth * 0.5f) > kWidth * 0.2f || std::abs(f.y - kHeight * 0.5f) > kHeight * 0.3f) continue;
        ++middle;
        if (!f.cleft) ++egg;
    }
    std::printf("heart within the middle of the frame in %d frames, without the dip between its lobes in %d\n", middle,
                egg);
    EXPECT_GT(middle, 600);
    // A spinning heart is seen from the side now and then; a deep one loses its lobes for much
    // of each turn (two fifths of the flight for one two thirds as deep as wide).
    EXPECT_LT(egg, middle / 4);
}

}  // namespace

// The night effect on its own clock: the sky and star fade, the ornament's fade-in, the cloud
// layers' frames and distances, and the scroller's texture set-up; and the programme's timeline.
#include <cmath>
#include <string>
#include <vector>

#include "3deng_dx8/objects/Object.h"
#include "3deng_dx8/textureman/TextureManager.h"
#include "parts/Programme.h"
#include "parts/heart/HeartPart.h"
#include "parts/scroller/ScrollerPart.h"
#include "tests/parts/effects/EffectsFixture.h"
#include "timeline/DemoSystem.h"

namespace {

using ScrollerPartTest = EffectsTest;

// Searches the whole record, not just the latest frame, and the last write wins. A state that was
// never set returns the start value, which matches none of the values the tests expect.
DWORD LastRenderState(D3DRENDERSTATETYPE state) {
    DWORD value = 0xDEADBEEF;
    for (const RecordedCall& call : RecordCalls().Calls()) {
        if (call.op == RecordOp::SetRenderState && call.args[0] == static_cast<DWORD>(state)) value = call.args[1];
    }
    return value;
}

TEST_F(ScrollerPartTest, FadesTheSkyTheStarsAndTheOrnamentAtTheEdgeTimes) {
    Make<HeartPart>();
    ScrollerPart& night = Make<ScrollerPart>();
    struct Case {
        std::uint32_t t;
        Color clear;
        float ornament;
    };
    // At 15 s the fade stands at 15 / 30 = 0.5, so these are half of 150, 177 and 255. Writing
    // them out checks the sky colour itself, which the rows built with Lerp would follow if it
    // changed.
    const Color halfway(75.0f / 255.0f, 88.5f / 255.0f, 127.5f / 255.0f, 1.0f);
    // The sky fades over 30 s while the ornament is still hidden at 0.5 s and fully there by 2 s.
    // The 60 s row checks that the fade stops at black instead of running on past it.
    const std::vector<Case> cases = {
        {0, ScrollerPart::SkyBlue, 0.0f},
        {500, Color::Lerp(ScrollerPart::SkyBlue, ScrollerPart::Black, 0.5f / 30.0f), 0.0f},
        {1000, Color::Lerp(ScrollerPart::SkyBlue, ScrollerPart::Black, 1.0f / 30.0f), 0.375f},
        {2000, Color::Lerp(ScrollerPart::SkyBlue, ScrollerPart::Black, 2.0f / 30.0f), 1.0f},
        {15000, halfway, 1.0f},
        {30000, Color(0.0f, 0.0f, 0.0f, 1.0f), 1.0f},
        {60000, Color(0.0f, 0.0f, 0.0f, 1.0f), 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "t = " << c.t);
        RenderAt(night, c.t);
        const float s = static_cast<float>(c.t) * 0.001f;
        EXPECT_NEAR(ClearColor.r, c.clear.r, 1e-6f);
        EXPECT_NEAR(ClearColor.g, c.clear.g, 1e-6f);
        EXPECT_NEAR(ClearColor.b, c.clear.b, 1e-6f);
        EXPECT_EQ(ClearColor.a, 1.0f);
        if (c.t >= 30000) {
            // Exact, unlike the tolerance above: once the fade is over no rounding residue may
            // remain in the clear colour.
            EXPECT_EQ(ClearColor, ScrollerPart::Black) << "exactly black from 30 s on";
        }
        EXPECT_FLOAT_EQ(night.orvennia->material.opacity, c.ornament);
        // The base rises by 1/30 a second and stops at 0.9, reached at 27 s; the twinkle adds at
        // most 0.1, so the stars never exceed full opacity. At 15 s the base is 0.5.
        EXPECT_NEAR(night.starfield->material.opacity, std::min(s / 30.0f, 0.9f) + 0.1f * std::sin(1.3f * s), 1e-6f);
    }
}

TEST_F(ScrollerPartTest, DrawsTheScrollerAddedThroughItsMask) {
    Make<HeartPart>();
    ScrollerPart& night = Make<ScrollerPart>();
    // The first call starts the part's clock at 0. The mark comes after it, so only the frame at
    // 15 s is searched.
    RenderAt(night, 0);
    const std::size_t mark = RecordCalls().Size();
    RenderAt(night, 15000);
    // The texture matrix in force at the scroller's draw: (u, v) -> (u, v / 3 + 0.15).
    const RecordedCall* matrix = nullptr;
    const RecordedCall* flags = nullptr;
    // A copy that outlives the loop: the pointers below point into it.
    const auto calls = RecordCalls().Since(mark);
    // Both pointers follow the latest setting and the loop stops at the first indexed draw made
    // while stage 0 transforms two coordinates, so they hold what was in force at that draw. With
    // no such draw they end on the frame's last settings, and the flag check below is there to
    // catch that.
    for (const RecordedCall& call : calls) {
        if (call.op == RecordOp::SetTransform && call.args[0] == D3DTS_TEXTURE0) matrix = &call;
        if (call.op == RecordOp::SetTextureStageState && call.args[0] == 0 &&
            call.args[1] == D3DTSS_TEXTURETRANSFORMFLAGS)
            flags = &call;
        if (call.op == RecordOp::DrawIndexedPrimitive) {
            if (flags != nullptr && flags->args[2] == D3DTTFF_COUNT2) break;
        }
    }
    ASSERT_NE(matrix, nullptr);
    ASSERT_NE(flags, nullptr);
    EXPECT_EQ(flags->args[2], static_cast<DWORD>(D3DTTFF_COUNT2));
    const D3DMATRIX& m = matrix->payload.matrix;
    // Two-component coordinates go in as (u, v, 1), so the third row holds the offset: v = 0.6
    // becomes 0.2 + 0.15 = 0.35.
    EXPECT_FLOAT_EQ(m.m[1][1], 0.33333334f);
    EXPECT_FLOAT_EQ(m.m[2][1], 0.15f);
    EXPECT_FLOAT_EQ(m.m[0][0], 1.0f);
    EXPECT_FLOAT_EQ(m.m[2][2], 1.0f);
    // Added onto the picture, and the texture transform off again afterwards.
    EXPECT_EQ(LastRenderState(D3DRS_ALPHABLENDENABLE), static_cast<DWORD>(TRUE));
    EXPECT_EQ(LastRenderState(D3DRS_SRCBLEND), static_cast<DWORD>(D3DBLEND_ONE));
    EXPECT_EQ(LastRenderState(D3DRS_DESTBLEND), static_cast<DWORD>(D3DBLEND_ONE));
    EXPECT_EQ(context->textureMatrices[0], Matrix4x4());
    // Equal only if the manager hands out the texture it already holds for this file name instead
    // of loading another.
    EXPECT_EQ(night.scrollerTexture, context->GetTextureManager()->LoadTexture("data/scroller.png"));
}

// The layers keep their first frames until more than 1/30 s has passed, approach at 3 units a
// second, and one that has passed the camera is drawn once with a negative opacity and comes
// back at distance 12.
TEST_F(ScrollerPartTest, CloudLayersAdvanceTheirFramesAndWrapToDistanceTwelve) {
    Make<HeartPart>();
    ScrollerPart& night = Make<ScrollerPart>();
    struct First {
        std::uint32_t t;
        std::int32_t offsets[3];
    };
    // The step needs more than 33.3 ms: 30 ms is too early and 40 ms moves on by one. At 50 ms
    // only 10 ms have passed since that step, and at 80 ms 40 ms have, so the second step comes
    // there. The layers stay 20 frames apart.
    for (const First& c : {First{0, {0, 20, 40}}, First{10, {0, 20, 40}}, First{30, {0, 20, 40}},
                           First{40, {1, 21, 41}}, First{50, {1, 21, 41}}, First{80, {2, 22, 42}}}) {
        SCOPED_TRACE(testing::Message() << "t = " << c.t);
        RenderAt(night, c.t);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(night.layers[i].frameOffset, c.offsets[i]) << "layer " << i;
            // The material points at the shared texture in NoiseFrames, so advancing a layer swaps
            // a pointer and copies no pixels.
            EXPECT_EQ(night.layers[i].object->material.textures[TextureMap], NoiseFrames.textures[c.offsets[i]]);
        }
        if (c.t == 0) {
            // The layers start 4 units apart. Three of them span 12, so a layer coming back at 12
            // lands about one gap behind the farthest.
            EXPECT_EQ(night.layers[0].distance, 8.0f);
            EXPECT_EQ(night.layers[1].distance, 12.0f);
            EXPECT_EQ(night.layers[2].distance, 16.0f);
            EXPECT_LT(night.layers[2].object->material.opacity, 0.0f) << "the third layer starts out of sight";
        }
    }

    std::uint32_t t = 80;
    while (night.layers[0].distance >= 0.0f && t < 4000) RenderAt(night, t += 10);
    // 8 - 3 * 2.66 = 0.02 is still in front of the camera and 8 - 3 * 2.67 = -0.01 is behind it.
    // The 4000 ms bound in the loop ends the test if the layer never passes.
    EXPECT_EQ(t, 2670u) << "8 units at 3 a second";
    EXPECT_LT(night.layers[0].object->material.opacity, 0.0f);
    RenderAt(night, t += 10);
    // The layer is put back at exactly 12 and then moves for the 10 ms of this frame, so the
    // overshoot of 0.01 is not carried over.
    EXPECT_NEAR(night.layers[0].distance, 12.0f - 0.03f, 1e-4f);
    EXPECT_GT(night.layers[0].object->material.opacity, 0.0f);
    // The other layers are not touched by the wrap: this one has simply moved for 2.68 s, to 3.96.
    EXPECT_NEAR(night.layers[1].distance, 12.0f - 3.0f * 2.68f, 1e-3f);
}

TEST_F(ScrollerPartTest, MissingObjectsStopStartUpNamingTheFileAndEveryObject) {
    Make<HeartPart>();
    // Rewrites the show data without these two objects. The heart part is already made by then, so
    // the error can come only from the scroller part.
    WriteShowData({"Plane01", "Starfield"});
    try {
        Make<ScrollerPart>();
        // Reached only if construction succeeds. The fixture's fatal error handler throws, which
        // is what lets the test catch the failure and read its message.
        ADD_FAILURE() << "built without complaint";
    } catch (const FatalErrorException& error) {
        const std::string message = error.what();
        // Both objects must appear in one message, so the part has to finish checking its objects
        // before it stops.
        for (const char* name : {"data/orvennia.3ds", "object \"Plane01\"", "object \"Starfield\""})
            EXPECT_NE(message.find(name), std::string::npos) << message;
        // The capital and the closing quote keep this from matching the file name orvennia.3ds,
        // which the message must contain.
        EXPECT_EQ(message.find("Orvennia\""), std::string::npos) << message;
    }
}

// The programme on the timeline: the day effect alone until 44 s, both in the shared second with
// the day effect drawn first, the night effect alone from 45 s.
TEST_F(ScrollerPartTest, TheProgrammeDrawsBothEffectsInTheSharedSecondDayFirst) {
    DemoSystem demo(context.get());
    const Programme programme = BuildProgramme(context.get(), demo);
    // The programme hands out bare pointers; the fixture's list takes them over, so TearDown
    // destroys the parts before the context they were made with.
    parts.emplace_back(programme.heart);
    parts.emplace_back(programme.scroller);
    EXPECT_EQ(programme.heart->GetStartTime(), 0);
    EXPECT_EQ(programme.heart->GetEndTime(), 45000);
    EXPECT_EQ(programme.scroller->GetStartTime(), 44000);
    EXPECT_EQ(programme.scroller->GetEndTime(), 112000);
    demo.Start();
    struct Case {
        std::uint32_t t;
        bool day, night;
    };
    // Times just before and exactly on each edge. A part is drawn at its start time and no longer
    // at its end time: at 45000 the day effect is gone.
    for (const Case& c : {Case{0, true, false}, Case{43990, true, false}, Case{44000, true, true},
                          Case{44990, true, true}, Case{45000, false, true}, Case{111990, false, true}}) {
        SCOPED_TRACE(testing::Message() << "t = " << c.t);
        virtualClock.Set(static_cast<std::int64_t>(c.t) * 1000);
        const std::size_t mark = RecordCalls().Size();
        demo.Update();
        // The night effect's first call clears the depth buffer; the day effect never clears.
        const RecordLog::List calls = RecordCalls().Since(mark);
        // Index of the first Clear, or the size of the list if there is none. Draws before it are
        // counted as the day effect's, so in a night-only frame the Clear must come before
        // anything is drawn.
        std::size_t night = calls.size();
        for (std::size_t i = 0; i < calls.size(); ++i) {
            if (calls[i].op == RecordOp::Clear) {
                night = i;
                break;
            }
        }
        std::size_t dayDraws = 0;
        for (std::size_t i = 0; i < night; ++i) {
            dayDraws += calls[i].op == RecordOp::DrawIndexedPrimitive || calls[i].op == RecordOp::DrawPrimitive;
        }
        EXPECT_EQ(dayDraws > 0, c.day);
        EXPECT_EQ(night < calls.size(), c.night);
    }
}

}  // namespace

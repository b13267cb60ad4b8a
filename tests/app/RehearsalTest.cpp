// The rehearsal before the show: frames drawn with the device's draw-only mode on, and no trace of
// them afterwards in the effects, the program-wide state or the device's states.
#include <algorithm>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/Rehearsal.h"
#include "parts/Programme.h"
#include "parts/heart/HeartPart.h"
#include "parts/scroller/ScrollerPart.h"
#include "tests/parts/effects/EffectsFixture.h"
#include "timeline/DemoSystem.h"
#include "timeline/Part.h"
#include "timeline/Rehearsable.h"

namespace {

class RehearsalTest : public EffectsTest {
protected:
    void TearDown() override {
        SetRehearsalSwitch(nullptr);
        EffectsTest::TearDown();
    }

    // Builds the programme afresh (as the show would, from the first draw of Rand on), rehearses
    // it when asked, and plays frames of the timeline; returns those frames' state and draw calls,
    // with every object named by the order it first appears in. Making and filling resources is
    // left out: a rehearsal rightly makes textures and buffers before the show instead of during it.
    std::vector<std::string> PlayShow(bool rehearse) {
        parts.clear();
        for (std::uint32_t i = 0; i < NoiseFrames.count; ++i) NoiseFrames.textures[i]->Release();
        delete[] NoiseFrames.textures;
        NoiseFrames = NoiseFrameSet{};
        SetRandState();
        ResetScrollerTimes();
        virtualClock.Set(0);
        DemoSystem demo(context.get());
        const Programme programme = BuildProgramme(context.get(), demo);
        parts.emplace_back(programme.heart);
        parts.emplace_back(programme.scroller);
        if (rehearse) {
            EXPECT_TRUE(RehearseProgramme(*context, programme));
        }
        demo.Start();
        RecordCalls().Clear();
        for (std::uint32_t from : {0u, 4000u, 9950u, 44000u, 45000u}) {
            for (std::uint32_t t = from; t < from + 100; t += 10) {
                virtualClock.Set(static_cast<std::int64_t>(t) * 1000);
                context->ClearTarget(ClearColor.ToARGB());
                demo.Update();
            }
        }
        std::map<const void*, int> names{{nullptr, 0}};
        auto name = [&](const void* p) { return names.emplace(p, static_cast<int>(names.size())).first->second; };
        std::vector<std::string> calls;
        const std::vector<RecordOp> getters = {
            RecordOp::GetTransform,   RecordOp::GetViewport,          RecordOp::GetMaterial,
            RecordOp::GetLight,       RecordOp::GetLightEnable,       RecordOp::GetRenderState,
            RecordOp::GetTexture,     RecordOp::GetTextureStageState, RecordOp::GetVertexShader,
            RecordOp::GetPixelShader, RecordOp::GetStreamSource,      RecordOp::GetIndices};
        for (const RecordedCall& call : RecordCalls().Calls()) {
            if (call.op == RecordOp::CreateTexture || call.op == RecordOp::CreateVertexBuffer ||
                call.op == RecordOp::CreateIndexBuffer || call.op >= RecordOp::GetDevice ||
                std::find(getters.begin(), getters.end(), call.op) != getters.end()) {
                continue;
            }
            std::ostringstream out;
            out << static_cast<int>(call.op) << " o" << name(call.object) << " r" << call.result << " v" << call.value;
            for (DWORD arg : call.args) out << ' ' << arg;
            // Buffers of fireworks come and go, and the allocator may hand a new one the address of
            // an old one in one run and not in the other: only textures, which live on, are named.
            const bool buffers = call.op == RecordOp::SetStreamSource || call.op == RecordOp::SetIndices;
            for (const void* object : call.objects) {
                if (buffers) {
                    out << (object != nullptr ? " buffer" : " none");
                } else {
                    out << " o" << name(object);
                }
            }
            const auto* bytes = reinterpret_cast<const unsigned char*>(&call.payload);
            const std::size_t size = call.op == RecordOp::SetTransform  ? sizeof(D3DMATRIX)
                                     : call.op == RecordOp::SetMaterial ? sizeof(D3DMATERIAL8)
                                     : call.op == RecordOp::SetLight    ? sizeof(D3DLIGHT8)
                                                                        : 0;
            for (std::size_t i = 0; i < size; ++i) out << (i == 0 ? " p" : ".") << int{bytes[i]};
            out << " n" << call.vertices.size() << '/' << call.indices.size();
            if (!call.vertices.empty())
                out << " h" << std::hash<std::string>{}(std::string(call.vertices.begin(), call.vertices.end()));
            calls.push_back(out.str());
        }
        // The sparks' places come from Rand: it must stand where the show's own draws left it.
        calls.push_back("Rand state " + std::to_string(RandState()));
        return calls;
    }
};

// A part that notes what the rehearsal asks of it: the times on its own clock it drew at, in the
// order of drawing, and its saves and restores.
std::vector<std::pair<char, std::uint32_t>> drawn;

class NotingPart : public Part, public Rehearsable {
public:
    NotingPart(char name, std::vector<std::uint32_t> times) : name_(name), times_(std::move(times)) {}
    void Render() override { drawn.emplace_back(name_, GetTime()); }
    std::span<const std::uint32_t> RehearsalTimes() const override { return times_; }
    void SaveState() override { ++saves; }
    void RestoreState() override { restores += saves; }
    int saves = 0, restores = 0;

private:
    char name_;
    std::vector<std::uint32_t> times_;
};

class PlainPart : public Part {
public:
    void Render() override { drawn.emplace_back('p', GetTime()); }
};

std::vector<bool> switches;
bool DrawOnly(IDirect3DDevice8*, bool on) {
    switches.push_back(on);
    return true;
}

TEST_F(RehearsalTest, NeedsASwitchFromTheProgram) {
    DemoSystem demo(context.get());
    const Programme programme = BuildProgramme(context.get(), demo);
    parts.emplace_back(programme.heart);
    parts.emplace_back(programme.scroller);
    const std::size_t mark = RecordCalls().Size();
    EXPECT_FALSE(RehearseProgramme(*context, programme));
    EXPECT_EQ(RecordCalls().Size(), mark);
}

// The show after a rehearsal sends the device exactly the calls it sends without one.
TEST_F(RehearsalTest, TheShowDrawsTheSameAfterARehearsal) {
    const std::vector<std::string> plain = PlayShow(false);
    switches.clear();
    SetRehearsalSwitch(DrawOnly);
    const std::vector<std::string> rehearsed = PlayShow(true);
    EXPECT_EQ(switches, (std::vector<bool>{true, false}));
    ASSERT_EQ(plain.size(), rehearsed.size());
    for (std::size_t i = 0; i < plain.size(); ++i) {
        ASSERT_EQ(plain[i], rehearsed[i]) << "call " << i;
    }
}

// Both effects drew between the switches, and the device's states are back as they were.
TEST_F(RehearsalTest, DrawsBothEffectsInDrawOnlyModeAndPutsTheDeviceStatesBack) {
    DemoSystem demo(context.get());
    const Programme programme = BuildProgramme(context.get(), demo);
    parts.emplace_back(programme.heart);
    parts.emplace_back(programme.scroller);
    IDirect3DDevice8* device = context->GetDevice();
    auto states = [&] {
        std::vector<DWORD> values;
        for (DWORD s = 0; s < 256; ++s)
            device->GetRenderState(static_cast<D3DRENDERSTATETYPE>(s), &values.emplace_back());
        for (DWORD stage = 0; stage < 4; ++stage) {
            for (DWORD type = 0; type < 32; ++type)
                device->GetTextureStageState(stage, static_cast<D3DTEXTURESTAGESTATETYPE>(type),
                                             &values.emplace_back());
            IDirect3DBaseTexture8* texture = nullptr;
            device->GetTexture(stage, &texture);
            values.push_back(static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(texture)));
            if (texture != nullptr) texture->Release();
        }
        for (DWORD slot : {2u, 3u, 16u, 17u, 256u}) {
            D3DMATRIX m{};
            device->GetTransform(static_cast<D3DTRANSFORMSTATETYPE>(slot), &m);
            const auto* words = reinterpret_cast<const DWORD*>(&m);
            values.insert(values.end(), words, words + 16);
        }
        for (DWORD i = 0; i < 8; ++i) {
            BOOL on = FALSE;
            device->GetLightEnable(i, &on);
            values.push_back(static_cast<DWORD>(on));
        }
        return values;
    };
    const std::vector<DWORD> before = states();
    switches.clear();
    SetRehearsalSwitch([](IDirect3DDevice8*, bool on) {
        switches.push_back(on);
        if (on) RecordCalls().Clear();
        return true;
    });
    ASSERT_TRUE(RehearseProgramme(*context, programme));
    std::size_t meshes = 0, sprites = 0, depthClears = 0;
    for (const RecordedCall& call : RecordCalls().Calls()) {
        meshes += call.op == RecordOp::DrawIndexedPrimitive;
        sprites += call.op == RecordOp::DrawPrimitive && call.args[0] == D3DPT_POINTLIST;
        depthClears += call.op == RecordOp::Clear && (call.args[2] & D3DCLEAR_ZBUFFER) != 0;
    }
    EXPECT_GT(meshes, 0u);
    EXPECT_GT(sprites, 0u);
    EXPECT_GT(depthClears, 0u);
    EXPECT_EQ(states(), before);
    EXPECT_EQ(programme.heart->fireworks[0], nullptr);
    EXPECT_EQ(ClearColor, Color(150, 177, 255, 255));
}

// The frames are each part's chosen times moved by its window; a frame draws every part whose
// window holds it, in the order the timeline would start them, each on its own clock from its
// first frame. A part with nothing to offer is left out, and everything comes back as it was.
TEST_F(RehearsalTest, PlaysEachPartsChosenTimesWithinItsWindow) {
    NotingPart early('a', {0, 10, 990, 1200});  // 1200 falls after its window
    NotingPart late('b', {0, 10, 700});
    PlainPart plain;
    early.SetStartAndDuration(0, 1000);
    late.SetStartAndDuration(500, 1500);
    plain.SetStartAndDuration(0, 5000);
    Programme programme;
    programme.parts = {&late, &plain, &early};  // late added first: the start decides the order
    for (Part* part : programme.parts) part->SetContext(context.get());

    drawn.clear();
    SetRehearsalSwitch([](IDirect3DDevice8*, bool) { return true; });
    const Color clear = ClearColor;
    Matrix4x4 view;
    view.Translate(1.0f, 2.0f, 3.0f);
    context->SetViewMatrix(view);
    ASSERT_TRUE(RehearseProgramme(*context, programme));
    // Timeline frames 0, 10, 500, 510, 990 and 1200; the late part starts at 500.
    EXPECT_EQ(
        drawn,
        (std::vector<std::pair<char, std::uint32_t>>{
            {'a', 0}, {'a', 10}, {'a', 500}, {'b', 0}, {'a', 510}, {'b', 10}, {'a', 990}, {'b', 490}, {'b', 700}}));
    EXPECT_EQ(std::make_pair(early.saves, early.restores), std::make_pair(1, 1));
    EXPECT_EQ(std::make_pair(late.saves, late.restores), std::make_pair(1, 1));
    EXPECT_EQ(ClearColor, clear);
    EXPECT_TRUE(context->GetViewMatrix() == view);
}

}  // namespace

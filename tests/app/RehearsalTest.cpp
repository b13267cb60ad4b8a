// The rehearsal before the show: frames drawn with the device's draw-only mode on, and no trace of
// them afterwards in the effects, the program-wide state or the device's states.
#include <algorithm>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "timeline/DemoSystem.h"
#include "parts/Programme.h"
#include "app/Rehearsal.h"
#include "parts/heart/HeartPart.h"
#include "parts/scroller/ScrollerPart.h"
#include "tests/parts/effects/EffectsFixture.h"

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
            RecordOp::GetTransform, RecordOp::GetViewport, RecordOp::GetMaterial, RecordOp::GetLight,
            RecordOp::GetLightEnable, RecordOp::GetRenderState, RecordOp::GetTexture, RecordOp::GetTextureStageState,
            RecordOp::GetVertexShader, RecordOp::GetPixelShader, RecordOp::GetStreamSource, RecordOp::GetIndices};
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
            if (!call.vertices.empty()) out << " h" << std::hash<std::string>{}(std::string(call.vertices.begin(), call.vertices.end()));
            calls.push_back(out.str());
        }
        // The sparks' places come from Rand: it must stand where the show's own draws left it.
        calls.push_back("Rand state " + std::to_string(RandState()));
        return calls;
    }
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
        for (DWORD s = 0; s < 256; ++s) device->GetRenderState(static_cast<D3DRENDERSTATETYPE>(s), &values.emplace_back());
        for (DWORD stage = 0; stage < 4; ++stage) {
            for (DWORD type = 0; type < 32; ++type)
                device->GetTextureStageState(stage, static_cast<D3DTEXTURESTAGESTATETYPE>(type), &values.emplace_back());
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

}  // namespace

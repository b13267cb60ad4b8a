// Particle systems stepped by hand and drawn on the recording device.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "3deng_dx8/3dengine/GraphicsContext.h"
#include "3deng_dx8/3dgeom/Vertex.h"
#include "3deng_dx8/math/Color.h"
#include "3deng_dx8/math/Matrix.h"
#include "3deng_dx8/math/Random.h"
#include "3deng_dx8/particles/ParticleSystem.h"
#include "platform/d3d8/record/RecordConfig.h"

namespace {

// Gives each test a graphics context on a recording device and checks at the end that no device
// object outlived it. The systems are locals of the tests, so they are gone before TearDown()
// counts.
class ParticleSystemTest : public testing::Test {
protected:
    void SetUp() override {
        // Clears faults that an earlier test may have set, so that creating the device below is
        // not affected by them. The live counts are taken before anything is created, as the
        // baseline for TearDown().
        ResetRecordConfig();
        liveBefore = RecordLive();
        d3d = Direct3DCreate8(D3D_SDK_VERSION);
        ASSERT_NE(d3d, nullptr);
        D3DPRESENT_PARAMETERS pp{};
        pp.BackBufferWidth = 64;
        pp.BackBufferHeight = 64;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.BackBufferCount = 1;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.Windowed = TRUE;
        ASSERT_EQ(
            d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &context->device),
            D3D_OK);
        // Puts the random generator in a known state. A test can call this again later to replay
        // the same draws.
        SetRandState();
    }

    void TearDown() override {
        // The context goes first, since it holds the device made from d3d. TearDown() also runs
        // when an assertion ended SetUp() early, hence the null check on d3d.
        context.reset();
        if (d3d != nullptr) d3d->Release();
        ResetRecordConfig();
        // A difference here means that something created during the test was not released, or was
        // released too often.
        EXPECT_EQ(RecordLive(), liveBefore) << Describe(RecordLive());
    }

    // The vertices of the last draw, read back from the buffer it streamed from.
    std::vector<Vertex> DrawnVertices() {
        const RecordedCall* stream = RecordCalls().Last(RecordOp::SetStreamSource);
        const RecordedCall* draw = RecordCalls().Last(RecordOp::DrawPrimitive);
        if (stream == nullptr || draw == nullptr) return {};
        // The log keeps the raw pointer, so the buffer must still be alive: call this before the
        // system that drew is destroyed. The third draw argument is the primitive count, which for
        // a point list is also the number of vertices.
        auto* buffer = static_cast<IDirect3DVertexBuffer8*>(const_cast<void*>(stream->objects[0]));
        // Read before the lock, which is logged too and may move the log.
        std::vector<Vertex> vertices(draw->args[2]);
        BYTE* data = nullptr;
        // A failed lock gives an empty list, the same answer as when nothing was drawn, so callers
        // check the size. The lock and unlock are themselves logged and count toward any mark set
        // earlier.
        if (buffer->Lock(0, 0, &data, 0) != D3D_OK) return {};
        std::memcpy(vertices.data(), data, vertices.size() * sizeof(Vertex));
        buffer->Unlock();
        return vertices;
    }

    std::unique_ptr<GraphicsContext> context = std::make_unique<GraphicsContext>();
    IDirect3D8* d3d = nullptr;
    RecordLiveCounts liveBefore;
};

TEST_F(ParticleSystemTest, StepsAtMostOncePerCallAndOnlyAfterAFullPeriod) {
    struct Case {
        const char* label;
        std::vector<float> times;
        std::size_t steps;
    } cases[] = {
        {"the first call steps, even at time 0", {0.0f}, 1},
        {"the same time twice steps once", {0.0f, 0.0f}, 1},
        {"less than a period does not step", {0.0f, 0.02f, 0.033f}, 1},
        {"exactly one period steps", {0.0f, 0.033333335f}, 2},
        {"a long pause is still one step", {0.0f, 10.0f}, 2},
        {"the clock may start anywhere", {1000.0f, 1000.01f, 1000.05f}, 2},
        {"time going backwards does not step", {5.0f, 4.0f, 5.02f}, 1},
    };
    // Each step emits one particle, so the number of particles is the number of steps. In {5, 4,
    // 5.02} the step at 5 stays the reference: 5.02 is only 0.02 later and does not step, though
    // it would if time 4 had replaced it. In {0, 10} the missed periods are not made up.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ParticleSystem ps(context.get());
        ps.SetEmitCount(1);
        for (float t : c.times) ps.Update(t);
        EXPECT_EQ(ps.particles.size(), c.steps);
    }

    // A 60 Hz clock in whole milliseconds steps every third frame: 20 steps per second.
    ParticleSystem ps(context.get());
    ps.SetEmitCount(1);
    ps.SetLifetime(1000);
    // The integer division gives 0, 16, 33, 50, 66, 83, 100 ms and so on. After a step at 0, 33 ms
    // is just short of the 33.3 ms period and 50 ms is past it; from 50 the next is 100. Frames 0,
    // 3, 6 up to 57 step, which makes 20.
    for (std::uint32_t frame = 0; frame < 60; ++frame) ps.Update(static_cast<float>(frame * 1000 / 60) * 0.001f);
    EXPECT_EQ(ps.particles.size(), 20u);

    ParticleSystem unlimited(context.get());
    // Without the limit every call steps, even when the time does not change.
    unlimited.stepLimited = false;
    unlimited.SetEmitCount(1);
    for (int i = 0; i < 3; ++i) unlimited.Update(0.0f);
    EXPECT_EQ(unlimited.particles.size(), 3u);
}

TEST_F(ParticleSystemTest, EmitCountChangesAfterEveryStepAndStopsAtZero) {
    struct Case {
        float count;
        std::int32_t delta;
        std::vector<std::size_t> spawned;  // per step
    } cases[] = {
        {130.0f, -10, {130, 120, 110, 100, 90, 80, 70, 60, 50, 40, 30, 20, 10, 0, 0}},
        {20.0f, -8, {20, 12, 4, 0, 0}},
        {2.9f, 1, {2, 3, 4}},
        {-3.7f, 2, {0, 0, 2, 4}},  // -3 + 2 is clamped to 0 first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " by " << c.delta);
        ParticleSystem ps(context.get());
        // The fraction is cut off toward zero, so 2.9 emits 2 and -3.7 counts as -3. A negative
        // count emits nothing.
        ps.SetEmitCount(c.count);
        // The change is applied after a step has emitted, and the result is held at 0 or above.
        // From 20 by -8 the steps emit 20, 12 and 4; then 4 - 8 becomes 0 and stays there.
        ps.SetEmitCountDelta(c.delta);
        // Longer than any run in this test, so no particle dies and the size is the sum of all
        // births.
        ps.SetLifetime(1000);
        std::size_t total = 0;
        for (std::size_t step = 0; step < c.spawned.size(); ++step) {
            // The times are whole seconds, well over a period apart, so each call makes one step.
            ps.Update(static_cast<float>(step));
            total += c.spawned[step];
            EXPECT_EQ(ps.particles.size(), total) << "after step " << step;
        }
    }
    ParticleSystem ps(context.get());
    ps.SetEmitCount(130.0f);
    ps.SetEmitCountDelta(-10);
    ps.SetLifetime(1000);
    for (int step = 0; step < 30; ++step) ps.Update(static_cast<float>(step));
    // 130 + 120 + ... + 10 = 910, and the remaining steps add nothing.
    EXPECT_EQ(ps.particles.size(), 910u);
    EXPECT_EQ(ps.emitCount, 0);
}

TEST_F(ParticleSystemTest, BirthStepMovesTheParticleAndDrawsFromRandInOrder) {
    const Vector3 emitter(1.0f, 2.0f, 3.0f), velocity(0.5f, -0.25f, 2.0f);
    const float spread = 0.6f, box = 4.0f, speed = 0.3f, drag = 0.25f, gravity = 0.125f;
    ParticleSystem ps(context.get());
    ps.SetPosition(emitter);
    ps.SetVelocity(velocity);
    ps.SetSpreadAngle(spread);
    ps.SetSpawnSpread(box);
    ps.SetRandomSpeed(speed);
    ps.SetDrag(drag);
    ps.SetGravity(gravity);
    ps.SetEmitCount(1);
    ps.SetLifetime(60);
    ps.SetStartColor(1.0f, 0.5f, 0.0f);
    ps.SetEndColor(0.0f, 0.5f, 1.0f);
    ps.Update(0.0f);
    ASSERT_EQ(ps.particles.size(), 1u);

    // Replay the draws: rotation angles z, y, x; jitter z, y, x; random direction z, y, x.
    SetRandState();
    // Subtracting half the range centres the value on zero, here from -0.3 to 0.3. Each draw has
    // its own statement because C++ does not fix the order in which function arguments are
    // evaluated, and the order is what is being tested.
    const float az = RandomRange(spread) - spread * 0.5f;
    const float ay = RandomRange(spread) - spread * 0.5f;
    const float ax = RandomRange(spread) - spread * 0.5f;
    const float jz = RandomRange(box) - box * 0.5f;
    const float jy = RandomRange(box) - box * 0.5f;
    const float jx = RandomRange(box) - box * 0.5f;
    // These three give only a direction: the vector is normalised below and then scaled to the
    // random speed.
    const float uz = RandomRange(1.0f) - 0.5f;
    const float uy = RandomRange(1.0f) - 0.5f;
    const float ux = RandomRange(1.0f) - 0.5f;
    ASSERT_NE(az, ax) << "the draws must differ for the order to show";
    Matrix4x4 rotation;
    rotation.RotateXYZ(ax, ay, az);
    // The order matters: the velocity is rotated, the random part is added unrotated, and drag
    // then scales both by 1 - 0.25 = 0.75.
    Vector3 v = velocity;
    v.TransformPoint(rotation);
    v = v + Vector3(ux, uy, uz).Normalized() * speed;
    v = v * (1.0f - drag);
    // The particle has already moved by one step when it is first seen. Gravity shifts the
    // position directly and is not part of the velocity, as the exact check on p.velocity shows.
    const Vector3 expected = emitter + Vector3(jx, jy, jz) + v + Vector3(0.0f, -gravity, 0.0f);

    const Particle& p = ps.particles[0];
    EXPECT_EQ(p.life, 59);
    EXPECT_EQ(p.velocity, v);
    EXPECT_EQ(p.position, expected);

    ps.Render();
    const std::vector<Vertex> drawn = DrawnVertices();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].position, expected);
    // Already 1/60 of the way to the end colour.
    const float f = 1.0f - 59.0f / 60.0f;
    EXPECT_EQ(drawn[0].color, Color(1.0f - f, 0.5f, f, 1.0f).ToARGB());
    // Here f is 1/60. Red is 0.9833 * 255 = 250.75, cut to 0xFA; green is 127.5, cut to 0x7F; blue
    // is 4.25, cut to 0x04. The channels are truncated, not rounded.
    EXPECT_EQ(drawn[0].color, 0xFFFA7F04u);
}

TEST_F(ParticleSystemTest, DeadParticlesShowTheEndColourUntilTheNextStepRemovesThem) {
    ParticleSystem ps(context.get());
    ps.SetEmitCount(2);
    ps.SetLifetime(1);
    ps.SetStartColor(1.0f, 1.0f, 1.0f);
    ps.SetEndColor(0.25f, 0.5f, 0.75f);
    ps.Update(0.0f);
    ASSERT_EQ(ps.particles.size(), 2u);
    // The birth step already uses up the single unit of life, but the particle stays in the list
    // and is still drawn.
    EXPECT_EQ(ps.particles[0].life, 0);
    ps.Render();
    for (const Vertex& v : DrawnVertices()) EXPECT_EQ(v.color, Color(0.25f, 0.5f, 0.75f, 1.0f).ToARGB());
    // A different count tells the outcomes apart: 3 if the dead ones are removed, 5 if they were
    // kept.
    ps.SetEmitCount(3);
    ps.Update(1.0f);
    EXPECT_EQ(ps.particles.size(), 3u) << "the two dead ones are gone, three new ones came";
}

TEST_F(ParticleSystemTest, RenderSendsTheSpriteStatesAndRestoresThem) {
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(context->device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    ParticleSystem ps(context.get());
    ps.SetTexture(texture);
    ps.SetBlend(D3DBLEND_SRCALPHA, D3DBLEND_ONE);
    ps.SetPointSize(0.75f);
    ps.SetEmitCount(7);

    // No step has run yet, so the system is empty although it is set to emit seven.
    std::size_t mark = RecordCalls().Size();
    ps.Render();
    EXPECT_EQ(RecordCalls().Size(), mark) << "no particles, no device calls";

    ps.Update(0.0f);
    mark = RecordCalls().Size();
    ps.Render();
    // Description queries change nothing on the device, so they are left out of the comparison.
    const RecordLog::List calls = RecordCalls().Without({RecordOp::GetDesc}, mark);
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[0].op, RecordOp::CreateVertexBuffer);
    EXPECT_EQ(calls[0].args[0], 7u * 68u);
    EXPECT_EQ(calls[0].args[1], 0u) << "usage";
    EXPECT_EQ(calls[1].op, RecordOp::Lock);
    EXPECT_EQ(calls[1].args[2], 0u) << "no lock flags";
    EXPECT_EQ(calls[2].op, RecordOp::Unlock);
    const void* buffer = calls[0].created;

    // Render states carry 32-bit integers, so float values are passed as their bit patterns.
    auto f = [](float v) { return std::bit_cast<DWORD>(v); };
    D3DMATRIX identity;
    std::memcpy(&identity, Matrix4x4().Data(), sizeof identity);
    // The world matrix is the identity because the particle positions already include the
    // emitter's. With scale factors 0, 0 and 1 the size of a sprite falls off as one over its
    // distance. The switches are set back after the draw, while the texture, blend factors and
    // point size stay as they were sent.
    const RecordLog::List expected = {
        rec::Transform(D3DTS_WORLDMATRIX(0), identity),
        rec::RenderState(D3DRS_LIGHTING, FALSE),
        rec::RenderState(D3DRS_ZWRITEENABLE, FALSE),
        rec::Texture(0, static_cast<IDirect3DBaseTexture8*>(texture)),
        rec::StageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE),
        rec::StageState(0, D3DTSS_COLORARG1, D3DTA_CURRENT),
        rec::StageState(0, D3DTSS_COLORARG2, D3DTA_TEXTURE),
        rec::RenderState(D3DRS_ALPHABLENDENABLE, TRUE),
        rec::RenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA),
        rec::RenderState(D3DRS_DESTBLEND, D3DBLEND_ONE),
        rec::VertexShader(MeshVertexFormat),
        rec::RenderState(D3DRS_COLORVERTEX, TRUE),
        rec::RenderState(D3DRS_POINTSPRITEENABLE, TRUE),
        rec::RenderState(D3DRS_POINTSCALEENABLE, TRUE),
        rec::RenderState(D3DRS_POINTSIZE, f(0.75f)),
        rec::RenderState(D3DRS_POINTSCALE_A, f(0.0f)),
        rec::RenderState(D3DRS_POINTSCALE_B, f(0.0f)),
        rec::RenderState(D3DRS_POINTSCALE_C, f(1.0f)),
        rec::StreamSource(0, buffer, 68),
        rec::DrawPrimitive(D3DPT_POINTLIST, 0, 7),
        rec::RenderState(D3DRS_POINTSPRITEENABLE, FALSE),
        rec::RenderState(D3DRS_POINTSCALEENABLE, FALSE),
        rec::RenderState(D3DRS_COLORVERTEX, FALSE),
        rec::RenderState(D3DRS_LIGHTING, TRUE),
        rec::RenderState(D3DRS_ZWRITEENABLE, TRUE),
        rec::RenderState(D3DRS_ALPHABLENDENABLE, FALSE),
    };
    EXPECT_EQ(RecordLog::List(calls.begin() + 3, calls.end()), expected) << RecordCalls().Describe(mark);

    // The next frame fills the same buffer; a larger population gets a larger one.
    ps.Render();
    // Both renders since the mark are counted, so one creation means that the second frame made no
    // new buffer.
    EXPECT_EQ(RecordCalls().Only({RecordOp::CreateVertexBuffer}, mark).size(), 1u);
    EXPECT_EQ(RecordCalls().Last(RecordOp::SetStreamSource)->objects[0], buffer);
    // Seven more particles make 14, which no longer fit the buffer made for 7.
    ps.Update(1.0f);
    ps.Render();
    EXPECT_EQ(RecordCalls().Only({RecordOp::CreateVertexBuffer}, mark).size(), 2u);
    EXPECT_EQ(RecordCalls().Last(RecordOp::DrawPrimitive)->args[2], 14u);
    EXPECT_EQ(DrawnVertices().size(), 14u);
    // Gives back the reference from CreateTexture; otherwise the live counts in TearDown() would
    // not match.
    texture->Release();
}

TEST_F(ParticleSystemTest, SkipsTheFrameWhenNoBufferCanBeHad) {
    ParticleSystem ps(context.get());
    ps.Update(0.0f);
    for (RecordOp failing : {RecordOp::CreateVertexBuffer, RecordOp::Lock}) {
        SCOPED_TRACE(RecordOpName(failing));
        // Replaces the fault list, so each round fails in one place: first no buffer can be made,
        // then it is made but cannot be locked.
        RecordConfig().faults = {RecordFault{failing}};
        const std::size_t mark = RecordCalls().Size();
        ps.Render();
        // The buffer has to be filled before the first state is sent. A failure found later would
        // leave lighting, depth writes and blending changed for whatever is drawn next.
        EXPECT_EQ(RecordCalls().Only({RecordOp::SetRenderState, RecordOp::SetTransform, RecordOp::DrawPrimitive,
                                      RecordOp::SetStreamSource},
                                     mark),
                  RecordLog::List{});
    }
    // With the device well again the frame is drawn.
    ps.Render();
    EXPECT_NE(RecordCalls().Last(RecordOp::DrawPrimitive), nullptr);
}

}  // namespace

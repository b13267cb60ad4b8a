/*
 * Simulates a point-sprite emitter on the processor and draws it in one call. Update removes dead
 * particles, appends new ones, moves them all and then adjusts the emit count. Render copies the
 * particles into a vertex buffer, with a colour computed from the life left, and does not advance
 * the simulation. The buffer is kept between frames and released in the destructor.
 */
#include "3deng_dx8/particles/ParticleSystem.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "3deng_dx8/3dengine/Buffers.h"
#include "3deng_dx8/3dengine/GraphicsContext.h"
#include "3deng_dx8/3dgeom/Vertex.h"
#include "3deng_dx8/math/Color.h"
#include "3deng_dx8/math/Matrix.h"
#include "3deng_dx8/math/Random.h"

namespace {

// Sprite states are floats carried in the device's DWORD.
DWORD FloatState(float v) { return std::bit_cast<DWORD>(v); }

// Converting an out-of-range double to an integer is undefined, so the limits are tested first.
// The negated comparison also catches NaN, which becomes 0; 3e9 becomes INT32_MAX.
std::int32_t ClampToInt32(double v) {
    if (!(v > -2147483648.0)) return v != v ? 0 : INT32_MIN;
    if (v >= 2147483647.0) return INT32_MAX;
    return static_cast<std::int32_t>(v);
}

}  // namespace

ParticleSystem::ParticleSystem(GraphicsContext* c) : context(c) {}

ParticleSystem::~ParticleSystem() {
    if (buffer_ != nullptr) buffer_->Release();
}

void ParticleSystem::SetEmitCount(float count) { emitCount = ClampToInt32(std::trunc(count)); }

void ParticleSystem::SetStartColor(float r, float g, float b) {
    startColor[0] = r;
    startColor[1] = g;
    startColor[2] = b;
}

void ParticleSystem::SetEndColor(float r, float g, float b) {
    endColor[0] = r;
    endColor[1] = g;
    endColor[2] = b;
}

void ParticleSystem::SetBlend(std::int32_t source, std::int32_t destination) {
    srcBlend = source;
    destBlend = destination;
}

void ParticleSystem::Spawn() {
    // The order of the draws is part of the picture: rotation z, y, x; jitter z, y, x; then the
    // random direction z, y, x.
    const float az = RandomRange(spreadAngle) - spreadAngle * 0.5f;
    const float ay = RandomRange(spreadAngle) - spreadAngle * 0.5f;
    const float ax = RandomRange(spreadAngle) - spreadAngle * 0.5f;
    Matrix4x4 rotation;
    rotation.RotateXYZ(ax, ay, az);
    Vector3 v = velocity;
    v.TransformPoint(rotation);

    const float jz = RandomRange(spawnSpread) - spawnSpread * 0.5f;
    const float jy = RandomRange(spawnSpread) - spawnSpread * 0.5f;
    const float jx = RandomRange(spawnSpread) - spawnSpread * 0.5f;

    // These draws are skipped when there is no random speed, so turning it on shifts the random
    // sequence for everything drawn later.
    if (randomSpeed > 0.0f) {
        const float uz = RandomRange(1.0f) - 0.5f;
        const float uy = RandomRange(1.0f) - 0.5f;
        const float ux = RandomRange(1.0f) - 0.5f;
        Vector3 u(ux, uy, uz);
        // All three draws at the middle give no direction; normalising it would make NaNs.
        if (u.LengthSquared() > 0.0f) u.Normalize();
        v = v + u * randomSpeed;
    }

    Particle p;
    p.position = position + Vector3(jx, jy, jz);
    p.velocity = v;
    p.life = lifetime;
    particles.push_back(p);
}

void ParticleSystem::Update(float seconds) {
    // Time beyond the period is not carried over: with calls 20 ms apart and a rate of 30, every
    // second call steps.
    if (stepLimited && seconds - lastStepTime < 1.0f / StepRate) return;
    lastStepTime = seconds;

    std::erase_if(particles, [](const Particle& p) { return p.life == 0; });
    for (std::int32_t i = 0; i < emitCount; ++i) Spawn();

    const Vector3 drift(0.0f, -gravity, 0.0f);
    const float keep = 1.0f - drag;
    for (Particle& p : particles) {
        // Dead particles were erased above, so this meets only ones just spawned with a lifetime
        // of 0. Counting them down would give -1, which the test for 0 would not remove.
        if (p.life == 0) continue;
        p.velocity = p.velocity * keep;
        // The drift goes into the position and not the velocity, so the fall does not accelerate
        // and drag does not slow it.
        p.position = p.position + p.velocity + drift;
        p.life -= 1;
    }

    // Summed in 64 bits because two 32-bit values can overflow, then held between 0 and INT32_MAX:
    // 5 with a delta of -10 gives 0.
    const std::int64_t next = std::int64_t{emitCount} + emitCountDelta;
    emitCount = next < 0 ? 0 : static_cast<std::int32_t>(std::min<std::int64_t>(next, INT32_MAX));
}

IDirect3DVertexBuffer8* ParticleSystem::BufferFor(UINT count) {
    if (buffer_ != nullptr && bufferCapacity_ >= count) return buffer_;
    // Grow by at least half again, so a rising population does not make a buffer every frame.
    UINT capacity = count;
    if (buffer_ != nullptr) capacity = std::max(count, bufferCapacity_ + bufferCapacity_ / 2);
    IDirect3DVertexBuffer8* created = nullptr;
    // The old buffer is released only once its replacement exists, so after a failure buffer_ and
    // its capacity still match and can serve a smaller population.
    if (!context->CreateVertexBuffer(capacity, 0, &created) || created == nullptr) return nullptr;
    if (buffer_ != nullptr) buffer_->Release();
    buffer_ = created;
    bufferCapacity_ = capacity;
    return buffer_;
}

void ParticleSystem::Render() {
    const UINT n = static_cast<UINT>(particles.size());
    if (n == 0) return;
    IDirect3DVertexBuffer8* buffer = BufferFor(n);
    if (buffer == nullptr) return;
    Vertex* vertices = nullptr;
    if (!LockVertexBuffer(buffer, &vertices) || vertices == nullptr) return;
    for (UINT i = 0; i < n; ++i) {
        const Particle& p = particles[i];
        // A lifetime of 0 leaves nothing to divide by: such a particle is at its end.
        const float f = lifetime != 0 ? 1.0f - static_cast<float>(p.life) / static_cast<float>(lifetime) : 1.0f;
        // f runs from 0 at full life to 1 at none: with 25 of 100 steps left it is 0.75, and a
        // channel fading from 1 to 0 stands at 0.25.
        const Color color(startColor[0] + f * (endColor[0] - startColor[0]),
                          startColor[1] + f * (endColor[1] - startColor[1]),
                          startColor[2] + f * (endColor[2] - startColor[2]), 1.0f);
        vertices[i].position = p.position;
        vertices[i].color = color.ToARGB();
    }
    UnlockBuffer(buffer);

    context->SetWorldMatrix(Matrix4x4(), 0);
    context->SetLighting(false);
    context->SetDepthWrite(false);
    context->SetTexture(0, texture);
    context->SetColorOp(0, D3DTOP_MODULATE, D3DTA_CURRENT, D3DTA_TEXTURE, 0);
    context->SetAlphaBlending(true);
    context->SetBlendFactors(static_cast<D3DBLEND>(srcBlend), static_cast<D3DBLEND>(destBlend));
    context->SetVertexShader(MeshVertexFormat);
    context->SetColorVertex(true);

    IDirect3DDevice8* device = context->GetDevice();
    device->SetRenderState(D3DRS_POINTSPRITEENABLE, TRUE);
    device->SetRenderState(D3DRS_POINTSCALEENABLE, TRUE);
    device->SetRenderState(D3DRS_POINTSIZE, FloatState(pointSize));
    // With A and B at 0 and C at 1, Direct3D divides the size by the distance, so a sprite twice
    // as far away appears half as large.
    device->SetRenderState(D3DRS_POINTSCALE_A, FloatState(0.0f));
    device->SetRenderState(D3DRS_POINTSCALE_B, FloatState(0.0f));
    device->SetRenderState(D3DRS_POINTSCALE_C, FloatState(1.0f));
    device->SetStreamSource(0, buffer, sizeof(Vertex));
    device->DrawPrimitive(D3DPT_POINTLIST, 0, n);

    // Fixed values are written back, not those found on entry: lighting and depth writes end up
    // on, blending off. The texture, blend factors and vertex shader stay as set above.
    device->SetRenderState(D3DRS_POINTSPRITEENABLE, FALSE);
    device->SetRenderState(D3DRS_POINTSCALEENABLE, FALSE);
    context->SetColorVertex(false);
    context->SetLighting(true);
    context->SetDepthWrite(true);
    context->SetAlphaBlending(false);
}

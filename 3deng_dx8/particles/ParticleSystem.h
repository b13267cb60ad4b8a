#pragma once
// One point-sprite emitter and its particles.
//
// The simulation advances in fixed steps of 1/StepRate seconds of the owner's clock, at most one
// step per Update call: a slow frame rate slows the effect down instead of taking several steps.
// Each step spawns emitCount particles around the emitter (drawing from the program's Rand in a
// fixed order, so the picture is the same on every run), moves every particle with damping and a
// constant downward drift, and counts its life down; a particle whose life is 0 is drawn in the
// end colour and removed at the start of the next step. Render draws additive, textured point
// sprites whose size scales with distance. Window thread only.
#include <cstdint>
#include <vector>

#include "3deng_dx8/math/Vector.h"
#include "platform/d3d8/d3d8.h"

class GraphicsContext;

struct Particle {
    Vector3 position;
    Vector3 velocity;       // displacement per step, before the drift
    std::int32_t life = 0;  // steps left
};

class ParticleSystem {
public:
    // Every setting at its default: additive blending, 5 particles per step with a lifetime of
    // 100 steps, white fading to black, no spread, drift, drag or random speed, no texture.
    explicit ParticleSystem(GraphicsContext* context);
    ~ParticleSystem();
    ParticleSystem(const ParticleSystem&) = delete;
    ParticleSystem& operator=(const ParticleSystem&) = delete;

    // A change of emit count, velocity or position applies from the next step.
    void SetPosition(const Vector3& p) { position = p; }
    void SetVelocity(const Vector3& v) { velocity = v; }
    // Full range of each of the three random rotation angles, in radians.
    void SetSpreadAngle(float radians) { spreadAngle = radians; }
    // Length of a random direction added to each new particle's velocity.
    void SetRandomSpeed(float speed) { randomSpeed = speed; }
    // Edge of the box around the emitter in which particles appear.
    void SetSpawnSpread(float spread) { spawnSpread = spread; }
    // Downward drift per step.
    void SetGravity(float g) { gravity = g; }
    // Fraction of the velocity removed per step.
    void SetDrag(float d) { drag = d; }
    // Truncated toward zero.
    void SetEmitCount(float count);
    // Added to the emit count after every step; the count never falls below 0.
    void SetEmitCountDelta(std::int32_t delta) { emitCountDelta = delta; }
    void SetLifetime(std::int32_t steps) { lifetime = steps; }
    // Sprite size in world units.
    void SetPointSize(float size) { pointSize = size; }
    void SetStartColor(float r, float g, float b);
    void SetEndColor(float r, float g, float b);
    // D3DBLEND values.
    void SetBlend(std::int32_t source, std::int32_t destination);
    // Not owned; stage 0 while drawing. Null draws untextured sprites.
    void SetTexture(IDirect3DBaseTexture8* t) { texture = t; }

    // At most one step, taken when at least one step period (1/StepRate seconds) has passed
    // since the time of the last step. The first call always steps.
    void Update(float seconds);
    // Draws the population in one call. Nothing is sent to the device when there are no
    // particles, or when no vertex buffer can be had for this frame.
    void Render();

    // Settings and state, in the engine's order. Change settings through the setters.
    GraphicsContext* context;
    bool stepLimited = true;
    float StepRate = 30.0f;
    float lastStepTime = -0.033333335f;  // one step period before 0
    std::int32_t srcBlend = D3DBLEND_ONE;
    std::int32_t destBlend = D3DBLEND_ONE;
    Vector3 position;
    Vector3 velocity;
    std::vector<Particle> particles;  // in order of birth
    float pointSize = 1.0f;
    float drag = 0.0f;
    std::int32_t emitCount = 5;
    float spawnSpread = 0.0f;
    float gravity = 0.0f;
    float spreadAngle = 0.01f;
    std::int32_t lifetime = 100;
    float randomSpeed = 0.0f;
    std::int32_t emitCountDelta = 0;
    float startColor[3] = {1.0f, 1.0f, 1.0f};
    float endColor[3] = {0.0f, 0.0f, 0.0f};
    IDirect3DBaseTexture8* texture = nullptr;

private:
    void Spawn();
    // A vertex buffer of at least `count` vertices, kept from frame to frame and grown when the
    // population outgrows it; null when none can be created.
    IDirect3DVertexBuffer8* BufferFor(UINT count);

    IDirect3DVertexBuffer8* buffer_ = nullptr;
    UINT bufferCapacity_ = 0;
};

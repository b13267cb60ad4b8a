/*
 * Configures two particle systems once and then drives both from the time passed to Update. The
 * trail is moved along the path and drawn on every call, while the burst stays at a point near the
 * path's end and is first updated when the flight time is over. The owner must set startTime
 * before the first Update, because the path fraction and the switch to the burst both depend on
 * it.
 */
#include "parts/heart/Firework.h"

#include "3deng_dx8/objects/Path.h"

Firework::Firework(GraphicsContext* context, Path* path_, std::int32_t flightTime_, const Color& color,
                   IDirect3DTexture8* star)
    : trail(std::make_unique<ParticleSystem>(context)),
      burst(std::make_unique<ParticleSystem>(context)),
      path(path_),
      flightTime(flightTime_) {
    // The trail's position comes with its first update.
    trail->SetVelocity(Vector3(0.0f, 0.0f, 0.0f));
    trail->SetSpreadAngle(0.7853982f * 0.5f);
    trail->SetRandomSpeed(1.0f);
    trail->SetGravity(1.0f);
    trail->SetDrag(0.01f);
    trail->SetStartColor(1.0f, 1.0f, 0.2f);
    trail->SetEndColor(0.1f, 0.02f, 0.01f);
    trail->SetLifetime(60);
    trail->SetPointSize(30.0f);
    trail->SetSpawnSpread(15.0f);
    trail->SetEmitCount(20.0f);
    trail->SetEmitCountDelta(0);
    trail->SetTexture(star);

    Vector3 top;
    path->Evaluate(top, 0.99f);
    burst->SetPosition(top);
    burst->SetVelocity(Vector3(0.0f, 10.0f, 0.0f));
    burst->SetSpreadAngle(6.2831855f);
    burst->SetRandomSpeed(1.0f);
    burst->SetGravity(2.0f);
    burst->SetDrag(0.06f);
    burst->SetStartColor(color.r, color.g, color.b);
    burst->SetEndColor(0.0f, 0.0f, 0.0f);
    burst->SetLifetime(80);
    burst->SetPointSize(30.0f);
    burst->SetSpawnSpread(15.0f);
    burst->SetEmitCount(130.0f);
    burst->SetEmitCountDelta(-10);
    burst->SetTexture(star);
}

void Firework::Update(std::uint32_t now) {
    // The unsigned difference is read as signed, so a now slightly before startTime gives a small
    // negative fraction. 2000 ms into a 4000 ms flight f is 0.5; flightTime must not be 0.
    const float f = static_cast<float>(static_cast<std::int32_t>(now - static_cast<std::uint32_t>(startTime))) /
                    static_cast<float>(flightTime);
    Vector3 position;
    path->Evaluate(position, f);
    trail->SetPosition(position);
    trail->Update(static_cast<float>(now) * 0.001f);
    trail->Render();

    // The sum is made in 64 bits so that it cannot overflow.
    if (static_cast<std::int64_t>(now) >= static_cast<std::int64_t>(startTime) + flightTime) {
        // The trail dies out: 20, 12, 4, then nothing.
        trail->SetEmitCountDelta(-8);
        // With a start at 3000 and a flight of 4000, the burst's clock begins at about 3.0 s, not
        // at 0.
        burst->Update(static_cast<float>(now - static_cast<std::uint32_t>(flightTime)) * 0.001f);
        burst->Render();
    }
}

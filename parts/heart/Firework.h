#pragma once
// One firework of the day effect: a rocket trail that rises along a path for flightTime
// milliseconds, then a burst of sparks at the top while the trail dies out. Both are point-sprite
// particle systems drawn added onto the picture with "data/star.jpg".
#include <cstdint>
#include <memory>

#include "3deng_dx8/math/Color.h"
#include "3deng_dx8/particles/ParticleSystem.h"

class GraphicsContext;
class Path;

class Firework {
public:
    // `path` (not owned) must outlive the firework; `star` (not owned, may be null for untextured
    // sparks) is the sprites' picture, "data/star.jpg". Creating it draws nothing from Rand.
    Firework(GraphicsContext* context, Path* path, std::int32_t flightTime, const Color& color,
             IDirect3DTexture8* star);

    // `now` in milliseconds of the owner's clock. The trail follows the path at the fraction
    // (now - startTime) / flightTime, unclamped (past the end the path gives its end point); from
    // startTime + flightTime on the trail stops emitting and the burst runs on its own clock,
    // now - flightTime.
    void Update(std::uint32_t now);

    std::unique_ptr<ParticleSystem> trail;
    std::unique_ptr<ParticleSystem> burst;
    Path* path;
    std::int32_t flightTime;
    // The owner's clock when the firework was made; set by the owner.
    std::int32_t startTime = 0;
};

#pragma once
// The day effect, first on the timeline (0 to 45 s): the scene of "data/tourta.3ds" seen from its
// camera, held while the names fade (4.0 to 6.8 s), then flown along "Path01"/"TargPath" for 36 s
// and along "CPath2"/"CTarg2" to the end; the heart spins, the sphere wears the animated clouds,
// and four fireworks rise up "PPath01" to "PPath04" and burst, one every 3 seconds, repeating
// every 12. Everything follows the part's own clock.
//
// Building it loads the scene, generates the show's cloud frames (NoiseFrames, which the night
// effect needs: build this part first) and sets the sky-blue ClearColor. A scene that lacks a
// named item stops the program with a message naming the file and every missing item.
#include <array>
#include <cstdint>
#include <memory>

#include "3deng_dx8/math/Matrix.h"
#include "parts/heart/Firework.h"
#include "timeline/Part.h"
#include "timeline/Rehearsable.h"

class Camera;
class Object;
class Path;

class HeartPart : public Part, public Rehearsable {
public:
    // Times on the part's clock, in milliseconds.
    static constexpr std::uint32_t TextFadeStart = 4000;
    static constexpr std::uint32_t FirstFlightStart = 6800;
    static constexpr std::uint32_t SecondFlightStart = 42800;
    static constexpr std::uint32_t SecondFlightEnd = 45000;
    static constexpr std::int32_t FlightTime = 4000;

    explicit HeartPart(GraphicsContext* context);
    // The show never destroys its effects; tests do.
    ~HeartPart() override;

    void Render() override;
    // Replaces firework slot i (0 to 3) with a new one on path "PPath0<i+1>", made now.
    void RestartFirework(int i);

    // The opening with a new firework, the text fading while the first firework bursts, and
    // the two flights.
    std::span<const std::uint32_t> RehearsalTimes() const override;
    // The scene's objects and the camera are copied; the fireworks, which cannot be, are set
    // aside (the part draws without them until RestoreState brings them back and drops any
    // made in between).
    void SaveState() override;
    void RestoreState() override;

    // Read by tests; the scene owns the objects and paths.
    std::array<std::unique_ptr<Firework>, 4> fireworks;
    Object* sphere = nullptr;
    Object* heart = nullptr;
    Object* text = nullptr;
    Matrix4x4 savedRotation;
    Camera* camera = nullptr;
    // The sparks' picture, asked for once, so that a missing file is reported once and not at
    // every new firework; null leaves the sparks untextured. Owned by the texture manager.
    IDirect3DTexture8* star = nullptr;

private:
    struct SavedState;
    std::unique_ptr<SavedState> saved;
    Path* eyePath = nullptr;
    Path* targetPath = nullptr;
    Path* secondEyePath = nullptr;
    Path* secondTargetPath = nullptr;
};

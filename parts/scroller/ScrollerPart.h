#pragma once
// The night effect, last on the timeline (44 to 112 s), drawn over the day effect during their
// shared second: from a fixed camera, the sky (ClearColor) fades from sky blue to black over 30 s
// while a starfield fades in, the ornament "Orvennia" fades in and tumbles on a slow curve, three
// cloud planes fly toward the viewer and come round again, and a scroller texture moves up
// through a fixed fade mask, added onto the picture. Everything follows the part's own clock.
//
// It sets no projection: it draws with the one the day scene left on the device. It needs the
// cloud frames, so the day effect must be built first. A scene file that lacks one of its objects
// stops the program with a message naming the file and every missing object.
#include <array>
#include <cstdint>
#include <memory>

#include "3deng_dx8/math/Color.h"
#include "platform/d3d8/d3d8.h"
#include "timeline/Part.h"
#include "timeline/Rehearsable.h"

class Camera;
class Object;

// What the night effect keeps from frame to frame outside the part, in seconds of its clock:
// when each cloud layer last advanced its frame, and the time of the last frame. Program-wide,
// 0 when the program starts; tests put it back with ResetScrollerTimes.
struct ScrollerTimes {
    float lastLayerTime[3] = {0.0f, 0.0f, 0.0f};
    float lastFrameTime = 0.0f;
};
extern ScrollerTimes ScrollerClock;
void ResetScrollerTimes();

class ScrollerPart : public Part, public Rehearsable {
public:
    struct Layer {
        std::unique_ptr<Object> object;
        float distance = 0.0f;         // from the camera plane; 3 units a second closer
        std::int32_t frameOffset = 0;  // the cloud frame it wears
    };

    static const Color SkyBlue;
    static const Color Black;

    explicit ScrollerPart(GraphicsContext* context);
    ~ScrollerPart() override;

    void Render() override;

    // The ornament fading in, once it is opaque, and late; the first pair falls in the second
    // shared with the day effect.
    std::span<const std::uint32_t> RehearsalTimes() const override;
    // The objects, the cloud layers, the camera and ScrollerClock.
    void SaveState() override;
    void RestoreState() override;

    // Read by tests.
    std::unique_ptr<Object> orvennia;
    std::unique_ptr<Object> scrollerPlane;
    std::unique_ptr<Object> starfield;
    std::array<Layer, 3> layers;
    IDirect3DTexture8* scrollerTexture = nullptr;
    IDirect3DTexture8* falloffTexture = nullptr;
    std::unique_ptr<Camera> camera;

private:
    struct SavedState;
    std::unique_ptr<SavedState> saved;
};

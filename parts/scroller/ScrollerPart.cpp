#include "parts/scroller/ScrollerPart.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "3deng_dx8/3dengine/GraphicsContext.h"
#include "3deng_dx8/FatalError.h"
#include "3deng_dx8/SceneLoader/SceneLoader.h"
#include "3deng_dx8/objects/Camera.h"
#include "3deng_dx8/objects/DirectionalLight.h"
#include "3deng_dx8/objects/Object.h"
#include "3deng_dx8/textureman/TextureManager.h"
#include "parts/ClearColor.h"
#include "parts/EffectNeeds.h"
#include "parts/ObjectState.h"
#include "parts/clouds/NoiseFrames.h"

ScrollerTimes ScrollerClock;

void ResetScrollerTimes() { ScrollerClock = ScrollerTimes{}; }

const Color ScrollerPart::SkyBlue(150, 177, 255, 255);
const Color ScrollerPart::Black(0, 0, 0, 255);

namespace {
constexpr float Pi = 3.14159265f;
// Cloud planes approach at 30 x 0.1 = 3 units a second.
constexpr float LayerSpeed = 0.1f;
}  // namespace

ScrollerPart::ScrollerPart(GraphicsContext* context_) {
    context = context_;
    camera = std::make_unique<Camera>();
    camera->SetPositionTargetUp(Vector3(0.0f, 0.0f, -1.0f), Vector3(0.0f, 0.0f, 1.0f), Vector3(0.0f, 1.0f, 0.0f));

    SetLoaderContext(context);
    SetDataFolder("data/");
    const char* file = NeedsOf(Effect::Scroller).file;
    if (NoiseFrames.count == 0) {
        FatalError("the cloud frames exist (the day effect is built first)", "ScrollerPart");
    }
    // Every object is tried before the check, so that one message names all that are missing.
    std::vector<std::string> absent;
    auto load = [&](const char* name, std::unique_ptr<Object>& object) {
        if (!LoadObject(file, name, object) || !object) absent.push_back(name);
    };
    for (int i = 0; i < 3; ++i) {
        load("Plane01", layers[i].object);
        layers[i].distance = 8.0f + 4.0f * static_cast<float>(i);
        layers[i].frameOffset = static_cast<std::int32_t>(static_cast<std::uint32_t>(20 * i) % NoiseFrames.count);
    }

    DirectionalLight light(Vector3(0.0f, 0.0f, 1.0f));
    light.Apply(0, context);
    for (DWORD i = 1; i <= 3; ++i) context->GetDevice()->LightEnable(i, FALSE);

    load("Orvennia", orvennia);
    load("Starfield", starfield);
    StopOnMissingItems(Effect::Scroller, MissingItems(
                                             Effect::Scroller, false,
                                             [&](const std::string& name) {
                                                 return std::find(absent.begin(), absent.end(), name) == absent.end();
                                             },
                                             [](const std::string&) { return true; }));

    scrollerPlane = std::make_unique<Object>(context, 1);
    scrollerPlane->MakePlane(3.0f, 0);
    scrollerPlane->Scale(1.33333f, 1.0f, 1.0f);  // a 4 x 3 quad

    if (TextureManager* textures = context->GetTextureManager()) {
        scrollerTexture = textures->LoadTexture("data/scroller.png");
        falloffTexture = textures->LoadTexture("data/scroller_falloff.png");
    }
}

struct ScrollerPart::SavedState {
    std::vector<ObjectState> objects;
    std::array<float, 3> distances;
    std::array<std::int32_t, 3> frameOffsets;
    Camera camera;
    ScrollerTimes times;
};

// Defined here because the header only declares Camera and Object, and unique_ptr needs the
// complete types to delete them.
ScrollerPart::~ScrollerPart() = default;

void ScrollerPart::Render() {
    camera->UpdateView();
    context->SetViewMatrix(camera->ViewMatrix());

    const std::uint32_t t = clock.ElapsedMs();
    const float s = static_cast<float>(t) * 0.001f;

    // Drawn over whatever the frame holds already, without depth interference.
    context->ClearDepth(1.0f, 0);

    const float fade = s * 0.033333335f;
    ClearColor = Color::Lerp(SkyBlue, Black, std::min(fade, 1.0f));

    starfield->material.SetOpacity(std::min(fade, 0.9f) + 0.1f * std::sin(1.3f * s));
    starfield->Render();

    const float x = 0.7f * (0.5f * std::sin(2.0f * s) + 2.0f * std::cos(0.5f * s) + std::sin(s));
    const float y = 0.4f * (std::sin(3.0f * s) / 3.0f + 3.0f * std::cos(s * 0.33333334f) + std::cos(s));
    const float opacity = s > 2.0f ? 1.0f : std::clamp((s - 0.5f) * 0.75f, 0.0f, 1.0f);
    orvennia->material.SetOpacity(opacity);
    orvennia->ResetTransform();
    orvennia->RotateXYZ(s, 0.0f, s);
    orvennia->Translate(x, y, 3.0f);
    orvennia->Render();

    for (int i = 0; i < 3; ++i) {
        Layer& layer = layers[i];
        float& lastLayerTime = ScrollerClock.lastLayerTime[i];
        // The fraction of a frame is dropped at each advance.
        if (s - lastLayerTime > 0.033333335f) {
            layer.frameOffset =
                static_cast<std::int32_t>((static_cast<std::uint32_t>(std::trunc((s - lastLayerTime) * 30.0f)) +
                                           static_cast<std::uint32_t>(layer.frameOffset)) %
                                          NoiseFrames.count);
            lastLayerTime = s;
        }
        layer.object->material.SetTexture(NoiseFrames.textures[layer.frameOffset], TextureMap);
        if (layer.distance < 0.0f) layer.distance = 12.0f;
        layer.distance = layer.distance - (s - ScrollerClock.lastFrameTime) * 30.0f * LayerSpeed;
        layer.object->material.SetOpacity(std::sin(layer.distance / 12.0f * Pi));
        layer.object->ResetTranslation();
        layer.object->Translate(0.0f, 0.0f, layer.distance);
        layer.object->Render();
    }

    scrollerPlane->ResetTranslation();
    scrollerPlane->Translate(0.0f, 0.0f, 1.2f);
    scrollerPlane->Prepare();
    context->SetTexture(0, scrollerTexture);
    context->SetTexture(1, falloffTexture);
    // (u, v) -> (u, v / 3 + 0.01 s): a third of the text at a time, moving up 0.01 a second; the
    // device's default wrap addressing repeats it.
    Matrix4x4 scroll(1.0f, 0.0f, 0.0f, 0.0f,       //
                     0.0f, 1.0f, 0.0f, 0.0f,       //
                     0.0f, 0.01f * s, 1.0f, 0.0f,  //
                     0.0f, 0.0f, 0.0f, 1.0f);
    Matrix4x4 third;
    third.Scale(1.0f, 0.33333334f, 1.0f);
    context->SetTextureMatrix(third.Multiply(scroll), 0);
    context->SetTextureTransformFlags(0, D3DTTFF_COUNT2);
    context->SetTexCoordIndex(0, 0);
    context->SetTexCoordIndex(1, 1);
    context->SetColorOp(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT);
    context->SetColorOp(1, D3DTOP_MODULATE, D3DTA_CURRENT, D3DTA_TEXTURE);
    context->SetAlphaBlending(true);
    context->SetBlendFactors(D3DBLEND_ONE, D3DBLEND_ONE);
    scrollerPlane->DrawMesh();
    context->SetTextureMatrix(Matrix4x4(), 0);
    context->SetTextureTransformFlags(0, D3DTTFF_DISABLE);

    ScrollerClock.lastFrameTime = s;
}

std::span<const std::uint32_t> ScrollerPart::RehearsalTimes() const {
    // A cloud layer at exactly full opacity (distance 6, half-way) draws without the fading
    // factor, a draw state of its own, and the scroller plane after the last layer keeps that
    // layer's alpha stage. In the show a layer lands there only now and then, whenever a frame
    // happens to fall on that moment; here, after the frames before them, the second layer is
    // there at 2000 ms, and at 8000 ms the second and the last are (both came back to 12 at the
    // frame before, two seconds earlier).
    static constexpr std::uint32_t times[] = {0, 10, 1500, 1510, 2000, 3000, 3010, 6000, 8000, 36000, 36010};
    return times;
}

void ScrollerPart::SaveState() {
    saved = std::make_unique<SavedState>(SavedState{{}, {}, {}, *camera, ScrollerClock});
    for (Object* object : {orvennia.get(), starfield.get(), scrollerPlane.get()}) saved->objects.emplace_back(object);
    for (std::size_t i = 0; i < layers.size(); ++i) {
        saved->objects.emplace_back(layers[i].object.get());
        saved->distances[i] = layers[i].distance;
        saved->frameOffsets[i] = layers[i].frameOffset;
    }
}

void ScrollerPart::RestoreState() {
    if (!saved) return;
    for (const ObjectState& state : saved->objects) state.Restore();
    for (std::size_t i = 0; i < layers.size(); ++i) {
        layers[i].distance = saved->distances[i];
        layers[i].frameOffset = saved->frameOffsets[i];
    }
    *camera = saved->camera;
    ScrollerClock = saved->times;
    saved.reset();
}

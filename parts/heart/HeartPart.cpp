/*
 * Loads the day scene, looks up the objects and paths it animates, and draws them at positions
 * worked out from the part's clock. The constructor also builds the shared cloud frames, which
 * Render indexes modulo their count, so construction must succeed first. Render sets the view,
 * relaunches fireworks, moves the camera for the next view update, then draws the scene and the
 * fireworks over it. SaveState and RestoreState bracket trial renders.
 */
#include "parts/heart/HeartPart.h"

#include <cmath>
#include <string>
#include <vector>

#include "3deng_dx8/3dengine/GraphicsContext.h"
#include "3deng_dx8/FatalError.h"
#include "3deng_dx8/SceneLoader/SceneLoader.h"
#include "3deng_dx8/objects/Camera.h"
#include "3deng_dx8/objects/Scene.h"
#include "3deng_dx8/textureman/TextureManager.h"
#include "parts/ClearColor.h"
#include "parts/EffectNeeds.h"
#include "parts/ObjectState.h"
#include "parts/StartUpPhases.h"
#include "parts/clouds/NoiseFrames.h"

HeartPart::HeartPart(GraphicsContext* context_) {
    context = context_;
    ClearColor = Color(150, 177, 255, 255);

    SetLoaderContext(context);
    SetDataFolder("data/");
    const char* file = NeedsOf(Effect::Heart).file;
    std::unique_ptr<Scene> loaded;
    if (!LoadScene(file, loaded) || !loaded) {
        FatalError("the file holds a scene (an editor chunk)", "HeartPart", file);
    }
    StopOnMissingItems(Effect::Heart, MissingItems(
                                          Effect::Heart, loaded->ActiveCamera() != nullptr,
                                          [&](const std::string& name) { return loaded->FindObject(name) != nullptr; },
                                          [&](const std::string& name) { return loaded->FindPath(name) != nullptr; }));
    // The part owns the scene from here through a raw pointer and deletes it in the destructor;
    // the pointers looked up below point into it.
    scene = loaded.release();
    EndStartUpPhase("day scene");

    camera = scene->ActiveCamera();
    eyePath = scene->FindPath("Path01");
    targetPath = scene->FindPath("TargPath");
    secondEyePath = scene->FindPath("CPath2");
    secondTargetPath = scene->FindPath("CTarg2");
    eyePath->SetArcLength(true);  // constant speed for the eye; the target keeps its raw parameter
    // The first flight runs on a clock starting at 0, so Render passes t - FirstFlightStart: t =
    // 6800 gives 0 and t = 24800 gives 18000 of 36000, half-way.
    camera->SetPaths(eyePath, targetPath, 0, SecondFlightStart - FirstFlightStart);

    sphere = scene->FindObject("Sphere");

    std::string error;
    if (BuildNoiseFrames(context, error) == 0) {
        FatalError(("the cloud frames are made: " + error).c_str(), "HeartPart");
    }
    EndStartUpPhase("clouds");

    heart = scene->FindObject("Heart");
    savedRotation = heart->rotation;
    text = scene->FindObject("Text");
    if (TextureManager* textures = context->GetTextureManager()) star = textures->LoadTexture("data/star.jpg");
}

struct HeartPart::SavedState {
    std::vector<ObjectState> objects;
    Camera camera;
    std::array<std::unique_ptr<Firework>, 4> fireworks;
};

HeartPart::~HeartPart() {
    // Fireworks hold unowned pointers to the scene's paths, so they go before the scene does.
    for (auto& firework : fireworks) firework.reset();
    delete scene;
}

void HeartPart::Render() {
    camera->UpdateView();
    context->SetViewMatrix(camera->ViewMatrix());

    const std::uint32_t t = clock.ElapsedMs();
    const float s = static_cast<float>(t) * 0.001f;

    // Every frame of a launch second makes its firework anew; the one made in the second's last
    // frame is the one that flies.
    const int c = static_cast<int>(std::trunc(s)) % 12;
    // At 15.4 s, c is 15 % 12 = 3, which relaunches slot 1.
    if (c % 3 == 0) RestartFirework(c / 3);

    if (t < FirstFlightStart) {
        camera->Animate(0, false);
        // 0.35714287 is 1 / 2.8, so opacity falls from 1 at 4.0 s through 0.5 at 5.4 s to 0 at 6.8
        // s.
        if (t > TextFadeStart) text->material.SetOpacity((6.8f - s) * 0.35714287f);
    } else if (t < SecondFlightStart) {
        camera->Animate(t - FirstFlightStart, false);
    } else {
        // Unlike the first flight, this one is given bounds on the part's clock, so t is passed
        // unshifted.
        camera->SetPaths(secondEyePath, secondTargetPath, SecondFlightStart, SecondFlightEnd);
        camera->Animate(t, false);
    }

    sphere->material.SetTexture(
        NoiseFrames.textures[static_cast<std::uint32_t>(std::trunc(s * 30.0f)) % NoiseFrames.count], TextureMap);

    // Rebuilt from the saved rotation, so the spin depends on s alone and does not accumulate over
    // frames.
    heart->ResetRotation();
    heart->MultiplyRotation(savedRotation);
    heart->RotateXYZ(0.0f, s, 0.0f);

    scene->Render();

    // Read again because a firework made in this frame took its startTime after t was read.
    const std::uint32_t now = clock.ElapsedMs();
    for (auto& firework : fireworks) {
        if (firework) firework->Update(now);
    }
}

void HeartPart::RestartFirework(int i) {
    fireworks[i].reset();
    std::string name = "PPath0x";
    name[6] = static_cast<char>('1' + i);
    fireworks[i] =
        std::make_unique<Firework>(context, scene->FindPath(name), FlightTime, Color(1.0f, 0.7f, 0.2f, 1.0f), star);
    fireworks[i]->startTime = static_cast<std::int32_t>(clock.ElapsedMs());
}

std::span<const std::uint32_t> HeartPart::RehearsalTimes() const {
    static constexpr std::uint32_t times[] = {0, 10, 4500, 4510, 20000, 43000};
    return times;
}

void HeartPart::SaveState() {
    // Moving the fireworks out leaves null slots, which Render skips.
    saved = std::make_unique<SavedState>(SavedState{{}, *camera, std::move(fireworks)});
    for (Object* object : scene->Objects()) saved->objects.emplace_back(object);
}

void HeartPart::RestoreState() {
    if (!saved) return;
    for (const ObjectState& state : saved->objects) state.Restore();
    *camera = saved->camera;
    // The move destroys fireworks launched since SaveState.
    fireworks = std::move(saved->fireworks);
    saved.reset();
}

#include "app/Rehearsal.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "3deng_dx8/3dengine/GraphicsContext.h"
#include "3deng_dx8/math/Random.h"
#include "3deng_dx8/objects/Camera.h"
#include "3deng_dx8/objects/Object.h"
#include "3deng_dx8/objects/Scene.h"
#include "parts/ClearColor.h"
#include "parts/Programme.h"
#include "parts/heart/HeartPart.h"
#include "parts/scroller/ScrollerPart.h"
#include "platform/d3d8/d3d8states.h"
#include "platform/win32/Clock.h"

namespace {

DrawOnlySwitch drawOnlySwitch = nullptr;

// Timeline milliseconds of the rehearsal frames. Pairs of neighbouring frames, because a frame
// starts from the states the previous one left. The day alone: the opening with a new firework,
// the text fading while the first firework bursts, the two flights; the shared second with both
// effects; the night alone while the ornament fades in, once it is opaque, and late.
constexpr std::array<std::uint32_t, 14> RehearsalFrames = {0,     10,    4500,  4510,  20000, 43000, 44000,
                                                           44010, 45500, 45510, 47000, 47010, 80000, 80010};
constexpr std::uint32_t NightStart = 44000;
constexpr std::uint32_t DayEnd = 45000;

// What a frame changes on an object that outlives the frame.
struct ObjectState {
    Object* object;
    Material material;
    Matrix4x4 translation, rotation, scale;
    bool zWrite;

    explicit ObjectState(Object* o)
        : object(o), material(o->material), translation(o->translation), rotation(o->rotation), scale(o->scale),
          zWrite(o->zWrite) {}
    void Restore() const {
        object->material = material;
        object->translation = translation;
        object->rotation = rotation;
        object->scale = scale;
        object->zWrite = zWrite;
    }
};

// The device states the engine and the effects set, read back through the device, so that only
// what the rehearsal changed is sent again.
class DeviceStates {
public:
    explicit DeviceStates(GraphicsContext& context) : context_(context), device_(context.GetDevice()) {
        // Every render state the device has, from its table: a state the effects start to use is
        // saved without a list here to remember.
        for (const d3d8front::RenderStateInfo& row : d3d8front::kRenderStates) {
            device_->GetRenderState(row.state, &renderStates_.emplace_back());
        }
        stages_ = static_cast<DWORD>(context.GetTextureStageCount());
        for (DWORD stage = 0; stage < stages_; ++stage) {
            for (DWORD type = D3DTSS_COLOROP; type <= D3DTSS_RESULTARG; ++type) {
                device_->GetTextureStageState(stage, static_cast<D3DTEXTURESTAGESTATETYPE>(type), &stageStates_.emplace_back());
            }
            IDirect3DBaseTexture8* texture = nullptr;
            device_->GetTexture(stage, &texture);
            textures_.push_back(texture);
        }
        for (D3DTRANSFORMSTATETYPE slot : Transforms()) device_->GetTransform(slot, &transforms_.emplace_back());
        device_->GetMaterial(&material_);
        for (DWORD i = 0; i < Lights; ++i) {
            D3DLIGHT8 light{};
            if (device_->GetLight(i, &light) == D3D_OK) lights_[i] = light;
            device_->GetLightEnable(i, &lightEnabled_[i]);
        }
        device_->GetVertexShader(&vertexShader_);
        device_->GetPixelShader(&pixelShader_);
        view_ = context.view;
        projection_ = context.projection;
        std::memcpy(static_cast<void*>(worldMatrices_.data()), static_cast<const void*>(context.worldMatrices),
                    sizeof context.worldMatrices);
        std::memcpy(static_cast<void*>(textureMatrices_.data()), static_cast<const void*>(context.textureMatrices),
                    sizeof context.textureMatrices);
        primitiveType_ = context.primitiveType;
        cullMode_ = context.cullMode;
        cullingEnabled_ = context.cullingEnabled;
        mipmapping_ = context.mipmapping;
        billboard_ = context.billboard;
        mipFilter_ = context.mipFilter;
    }

    ~DeviceStates() {
        for (IDirect3DBaseTexture8* texture : textures_) {
            if (texture != nullptr) texture->Release();
        }
    }

    DeviceStates(const DeviceStates&) = delete;
    DeviceStates& operator=(const DeviceStates&) = delete;

    void Restore() {
        std::size_t k = 0;
        for (const d3d8front::RenderStateInfo& row : d3d8front::kRenderStates) {
            DWORD now = 0;
            device_->GetRenderState(row.state, &now);
            if (now != renderStates_[k]) device_->SetRenderState(row.state, renderStates_[k]);
            ++k;
        }
        k = 0;
        for (DWORD stage = 0; stage < stages_; ++stage) {
            for (DWORD type = D3DTSS_COLOROP; type <= D3DTSS_RESULTARG; ++type, ++k) {
                const auto t = static_cast<D3DTEXTURESTAGESTATETYPE>(type);
                DWORD now = 0;
                device_->GetTextureStageState(stage, t, &now);
                if (now != stageStates_[k]) device_->SetTextureStageState(stage, t, stageStates_[k]);
            }
            IDirect3DBaseTexture8* now = nullptr;
            device_->GetTexture(stage, &now);
            if (now != textures_[stage]) device_->SetTexture(stage, textures_[stage]);
            if (now != nullptr) now->Release();
        }
        k = 0;
        for (D3DTRANSFORMSTATETYPE slot : Transforms()) {
            D3DMATRIX now{};
            device_->GetTransform(slot, &now);
            if (std::memcmp(&now, &transforms_[k], sizeof now) != 0) device_->SetTransform(slot, &transforms_[k]);
            ++k;
        }
        D3DMATERIAL8 material{};
        device_->GetMaterial(&material);
        if (std::memcmp(&material, &material_, sizeof material) != 0) device_->SetMaterial(&material_);
        for (DWORD i = 0; i < Lights; ++i) {
            D3DLIGHT8 light{};
            const bool set = device_->GetLight(i, &light) == D3D_OK;
            if (lights_[i] && (!set || std::memcmp(&light, &*lights_[i], sizeof light) != 0)) {
                device_->SetLight(i, &*lights_[i]);
            }
            BOOL enabled = FALSE;
            device_->GetLightEnable(i, &enabled);
            if ((enabled != FALSE) != (lightEnabled_[i] != FALSE)) device_->LightEnable(i, lightEnabled_[i]);
        }
        DWORD shader = 0;
        device_->GetVertexShader(&shader);
        if (shader != vertexShader_) device_->SetVertexShader(vertexShader_);
        device_->GetPixelShader(&shader);
        if (shader != pixelShader_) device_->SetPixelShader(pixelShader_);

        context_.view = view_;
        context_.projection = projection_;
        std::memcpy(static_cast<void*>(context_.worldMatrices), static_cast<const void*>(worldMatrices_.data()),
                    sizeof context_.worldMatrices);
        std::memcpy(static_cast<void*>(context_.textureMatrices), static_cast<const void*>(textureMatrices_.data()),
                    sizeof context_.textureMatrices);
        context_.primitiveType = primitiveType_;
        context_.cullMode = cullMode_;
        context_.cullingEnabled = cullingEnabled_;
        context_.mipmapping = mipmapping_;
        context_.billboard = billboard_;
        context_.mipFilter = mipFilter_;
    }

private:
    static constexpr DWORD Lights = 8;

    static const std::vector<D3DTRANSFORMSTATETYPE>& Transforms() {
        static const std::vector<D3DTRANSFORMSTATETYPE> slots = [] {
            std::vector<D3DTRANSFORMSTATETYPE> s = {D3DTS_VIEW, D3DTS_PROJECTION, D3DTS_WORLD};
            for (DWORD i = 0; i < 8; ++i) s.push_back(static_cast<D3DTRANSFORMSTATETYPE>(D3DTS_TEXTURE0 + i));
            return s;
        }();
        return slots;
    }

    GraphicsContext& context_;
    IDirect3DDevice8* device_;
    DWORD stages_ = 0;
    std::vector<DWORD> renderStates_;
    std::vector<DWORD> stageStates_;
    std::vector<IDirect3DBaseTexture8*> textures_;
    std::vector<D3DMATRIX> transforms_;
    D3DMATERIAL8 material_{};
    std::array<std::optional<D3DLIGHT8>, Lights> lights_{};
    std::array<BOOL, Lights> lightEnabled_{};
    DWORD vertexShader_ = 0;
    DWORD pixelShader_ = 0;
    Matrix4x4 view_, projection_;
    std::array<Matrix4x4, 256> worldMatrices_;
    std::array<Matrix4x4, 8> textureMatrices_;
    D3DPRIMITIVETYPE primitiveType_{};
    D3DCULL cullMode_{};
    bool cullingEnabled_ = true;
    bool mipmapping_ = false;
    bool billboard_ = false;
    D3DTEXTUREFILTERTYPE mipFilter_{};
};

}  // namespace

void SetRehearsalSwitch(DrawOnlySwitch drawOnly) {
    drawOnlySwitch = drawOnly;
}

bool RehearseProgramme(GraphicsContext& context, const Programme& programme) {
    if (drawOnlySwitch == nullptr || programme.heart == nullptr || programme.scroller == nullptr) return false;
    HeartPart& day = *programme.heart;
    ScrollerPart& night = *programme.scroller;

    // Everything a frame changes that outlives it.
    const std::uint32_t randState = RandState();
    const Color clearColor = ClearColor;
    const ScrollerTimes nightTimes = ScrollerClock;
    std::vector<ObjectState> objects;
    for (Object* object : day.GetScene()->Objects()) objects.emplace_back(object);
    for (Object* object : {night.orvennia.get(), night.starfield.get(), night.scrollerPlane.get()}) {
        objects.emplace_back(object);
    }
    std::array<ScrollerPart::Layer, 3> layers;
    for (std::size_t i = 0; i < layers.size(); ++i) {
        objects.emplace_back(night.layers[i].object.get());
        layers[i].distance = night.layers[i].distance;
        layers[i].frameOffset = night.layers[i].frameOffset;
    }
    const Camera dayCamera = *day.camera;
    const Camera nightCamera = *night.camera;
    DeviceStates device(context);

    if (!drawOnlySwitch(context.GetDevice(), true)) return false;
    {
        // The effects' clocks run on a clock of the rehearsal's own, of the same frequency as the
        // one they were made on, stepped to each frame's time.
        VirtualClock clock(CurrentClockSource().Frequency());
        ScopedClockSource source(clock);
        const std::int64_t ticksPerMs = clock.Frequency() / 1000;
        day.Start();
        bool nightStarted = false;
        for (std::uint32_t t : RehearsalFrames) {
            clock.Set(static_cast<std::int64_t>(t) * ticksPerMs);
            if (t >= NightStart && !nightStarted) {
                night.Start();
                nightStarted = true;
            }
            context.ClearTarget(ClearColor.ToARGB());
            context.ClearDepth(1.0f, 0);
            if (t < DayEnd) day.Render();
            if (t >= NightStart) night.Render();
        }
    }
    drawOnlySwitch(context.GetDevice(), false);

    for (auto& firework : day.fireworks) firework.reset();
    for (const ObjectState& state : objects) state.Restore();
    for (std::size_t i = 0; i < layers.size(); ++i) {
        night.layers[i].distance = layers[i].distance;
        night.layers[i].frameOffset = layers[i].frameOffset;
    }
    *day.camera = dayCamera;
    *night.camera = nightCamera;
    ScrollerClock = nightTimes;
    ClearColor = clearColor;
    SetRandState(randState);
    device.Restore();
    return true;
}

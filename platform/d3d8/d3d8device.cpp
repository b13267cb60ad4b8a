/*
 * Keeps a device's fixed-function state, bindings and state blocks in memory, and passes clears,
 * presents and draws on to ClearTargets, PresentFrame and Draw once the arguments are checked. The
 * public calls run inside Traced, which takes the work as one lambda and, where there are
 * arguments to report, a second one that fills a RecordedCall. A typical setter validates first,
 * then writes either to the block in recording_ or to the device, and notes in dirty_ which kind
 * of state changed. State blocks use the same paths: ApplyBlock calls the public setters,
 * CaptureInto reads the device back. Bound objects are counted through StateBlock::Set.
 */
#include "platform/d3d8/d3d8device.h"

#include <cstring>
#include <optional>

namespace d3d8front {

// The states a block holds, and their values. A binding holds a reference of the block's own.
struct StateBlock {
    // Membership is what counts in these containers: a key in a map, or an optional with a value,
    // means the block holds that state. CaptureInto refreshes only what is present and ApplyBlock
    // sets only what is present, so an absent state is left alone on the device.
    std::map<DWORD, DWORD> renderStates;
    std::map<std::pair<DWORD, DWORD>, DWORD> stageStates;  // (stage, type)
    std::map<DWORD, D3DMATRIX> transforms;
    std::optional<D3DVIEWPORT8> viewport;
    std::optional<D3DMATERIAL8> material;
    std::map<DWORD, D3DLIGHT8> lights;
    std::map<DWORD, BOOL> lightEnables;
    std::optional<DWORD> vertexShader, pixelShader;
    // A null pointer under a key is a held state too: applying it unbinds that stage. Only a
    // missing key leaves the stage as it is.
    std::map<DWORD, IDirect3DBaseTexture8*> textures;
    // Stream number to buffer and stride; the optional below pairs the index buffer with its base
    // vertex index in the same way.
    std::map<UINT, std::pair<IDirect3DVertexBuffer8*, UINT>> streams;
    std::optional<std::pair<IDirect3DIndexBuffer8*, UINT>> indices;

    StateBlock() = default;
    // The maps hold raw counted pointers. A member-wise copy would duplicate them without AddRef,
    // and both destructors would then release the same reference.
    StateBlock(const StateBlock&) = delete;
    StateBlock& operator=(const StateBlock&) = delete;
    ~StateBlock() { ReleaseBindings(); }

    // Goes through Set so that the slots end up null; a further call then finds nothing left to
    // release.
    void ReleaseBindings() {
        // The cast is needed because T is deduced from both parameters of Set, and a bare nullptr
        // gives it no type.
        for (auto& [stage, texture] : textures) Set(texture, static_cast<IDirect3DBaseTexture8*>(nullptr));
        for (auto& [stream, binding] : streams) Set(binding.first, static_cast<IDirect3DVertexBuffer8*>(nullptr));
        if (indices) Set(indices->first, static_cast<IDirect3DIndexBuffer8*>(nullptr));
    }

    // Replaces a counted pointer in a slot, for a block's slots and the device's own alike. Either
    // side may be null: a null object empties the slot, and a null slot has nothing to release.
    template <class T>
    static void Set(T*& slot, T* object) {
        // The new object is counted before the old one is released. If both are the same object
        // with a count of 1, it goes 1, 2, 1; the other order would pass through 0 and destroy the
        // object while it is being bound.
        if (object) object->AddRef();
        if (slot) slot->Release();
        slot = object;
    }
};

namespace {

D3DMATRIX IdentityMatrix() { return Identity(); }

}  // namespace

// Takes a reference to the IDirect3D8 that made the device, so that the interface outlives it; the
// destructor gives it back.
FrontDevice::FrontDevice(IDirect3D8* direct3d, D3D8TraceHook* trace) : direct3d_(direct3d), trace_(trace) {
    direct3d_->AddRef();
}

// Drops only the parent reference. The device's slots are raw pointers, so what they hold is let
// go by ReleaseBindings, not here.
FrontDevice::~FrontDevice() { direct3d_->Release(); }

ULONG FrontDevice::Release() {
    // A release that arrives when the count is already 0 is answered with 0, which keeps the count
    // from passing below zero.
    if (refs_ == 0) return 0;
    // The new count is kept in a local because refs_ no longer exists once delete this has run.
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
}

HRESULT FrontDevice::GetDirect3D(IDirect3D8** direct3d) {
    // Cleared before the work starts, so a failing call leaves the caller with null. GetTexture,
    // GetStreamSource and GetIndices do the same.
    if (direct3d) *direct3d = nullptr;
    return Traced(RecordOp::GetDirect3D, [&]() -> HRESULT {
        if (!direct3d) return D3DERR_INVALIDCALL;
        // This reference belongs to the caller, who has to release it.
        direct3d_->AddRef();
        *direct3d = direct3d_;
        return D3D_OK;
    });
}

// Puts the fixed-function state to its defaults by writing the members directly. Bindings, the
// viewport and existing state blocks are not touched here.
void FrontDevice::ResetState(const D3DPRESENT_PARAMETERS& presentation, const D3DCAPS8& caps) {
    presentation_ = presentation;
    // The render state defaults depend on how the device is presented and on its capabilities, so
    // both have to be known by now.
    DefaultRenderStates(renderStates_, presentation, caps);
    for (DWORD stage = 0; stage < D3DTSS_STAGE_COUNT; ++stage) DefaultStageStates(stage, stageStates_[stage]);
    transforms_.fill(IdentityMatrix());
    material_ = D3DMATERIAL8{};
    clipStatus_ = D3DCLIPSTATUS8{};
    // Starts with eight empty slots; SetLight and LightEnable enlarge the list when a higher index
    // is used.
    lights_.assign(8, LightSlot{});
    vertexShader_ = pixelShader_ = 0;
    // The assignments above bypass the setters and so leave no marks of their own. Everything is
    // marked as changed, or a later draw could rely on values derived from the old state.
    dirty_ = kChangedAll;
}

void FrontDevice::ReleaseStateBlocks() {
    // Destroying a block releases the textures and buffers it holds. The token counter is not
    // reset, so a token from before this call is not handed out again for a new block.
    blocks_.clear();
    // A block that is still being recorded is dropped as well, which ends the recording: the
    // setters write to the device again.
    recording_.reset();
}

// ---------------------------------------------------------------------------------------------
// Frames

HRESULT FrontDevice::TestCooperativeLevel() {
    return Traced(RecordOp::TestCooperativeLevel, []() -> HRESULT { return D3D_OK; });
}

HRESULT FrontDevice::GetDeviceCaps(D3DCAPS8* caps) {
    return Traced(RecordOp::GetDeviceCaps, [&]() -> HRESULT {
        // Refused inside the traced work rather than before it, so a call with a null pointer goes
        // through Traced like any other.
        if (!caps) return D3DERR_INVALIDCALL;
        *caps = Caps();
        return D3D_OK;
    });
}

HRESULT FrontDevice::BeginScene() {
    return Traced(RecordOp::BeginScene, [&]() -> HRESULT {
        // A nested BeginScene is refused but the scene stays open, and it is not counted. Begin,
        // Begin, End, End therefore gives success, failure, success, failure.
        const bool nested = inScene_;
        inScene_ = true;
        return nested ? D3DERR_INVALIDCALL : D3D_OK;
    });
}

HRESULT FrontDevice::EndScene() {
    return Traced(RecordOp::EndScene, [&]() -> HRESULT {
        const bool open = inScene_;
        // The flag is cleared on the failing path too, where it is already false, so an unmatched
        // EndScene changes nothing.
        inScene_ = false;
        return open ? D3D_OK : D3DERR_INVALIDCALL;
    });
}

HRESULT FrontDevice::Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride,
                             const RGNDATA* dirtyRegion) {
    // Only the two rectangles reach PresentFrame; the window override and the dirty region are
    // noted in the recorded call and otherwise ignored.
    return Traced(
        RecordOp::Present, [&]() -> HRESULT { return PresentFrame(sourceRect, destRect); },
        [&](RecordedCall& c) {
            c.objects[0] = sourceRect;
            c.objects[1] = destRect;
            c.objects[2] = destWindowOverride;
            c.objects[3] = dirtyRegion;
            // The objects array keeps just the address. The contents are copied here, while the
            // caller's rectangle is certain to exist.
            if (sourceRect) c.payload.rect = *sourceRect;
        });
}

HRESULT FrontDevice::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) {
    return Traced(
        RecordOp::Clear,
        [&]() -> HRESULT {
            // The flags are checked before the rectangles, so asking for a depth clear without a
            // depth surface fails even when the rectangles would cover nothing.
            if (const HRESULT hr = CheckClear(flags, HasDepthStencil()); hr != D3D_OK) return hr;
            // A clear that covers nothing counts as success, and ClearTargets is not called.
            if (!ClearTouchesAnything(count, rects)) return D3D_OK;
            return ClearTargets(count, rects, flags, color, z, stencil);
        },
        [&](RecordedCall& c) {
            c.args[0] = count;
            c.args[1] = flags;
            c.args[2] = color;
            c.args[3] = stencil;
            c.objects[0] = rects;
            c.value = z;
        });
}

// ---------------------------------------------------------------------------------------------
// Fixed-function state

HRESULT FrontDevice::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    return Traced(
        RecordOp::SetTransform,
        [&]() -> HRESULT {
            if (!matrix || CheckTransformState(state) != D3D_OK) return D3DERR_INVALIDCALL;
            // While a block is being recorded, the value goes there and the device keeps its own:
            // neither the change marks nor the call counters move. The other setters that record
            // follow the same pattern.
            if (recording_) {
                recording_->transforms[state] = *matrix;
                return D3D_OK;
            }
            // Counts calls that reach the device's own state, not refused or recorded ones.
            // stateCallsUnchanged_ is the share of them that set what was already there;
            // SetRenderState and SetTextureStageState add to both as well.
            ++stateCalls_;
            D3DMATRIX& slot = transforms_[state];
            // Compares bytes, not numbers: 0.0 and -0.0 count as different and are stored again,
            // which costs a little work but never loses a change.
            if (std::memcmp(&slot, matrix, sizeof *matrix) == 0) {
                ++stateCallsUnchanged_;
                return D3D_OK;
            }
            slot = *matrix;
            // Only world matrix 0 is drawn while vertex blending is off, which is all a device
            // draws; the others are kept for GetTransform. Lights live in camera space.
            if (state == D3DTS_VIEW) {
                // Because lights are kept in camera space, a new view matrix makes their converted
                // positions and directions stale along with the matrices.
                dirty_ |= kChangedMatrices | kChangedLights;
            } else if (state == D3DTS_WORLD || state < D3DTS_WORLD) {
                // Reached by the projection, the texture matrices and world matrix 0. D3DTS_WORLD
                // is 256, so world matrix 1, at 257, is stored above without a mark.
                dirty_ |= kChangedMatrices;
            }
            return D3D_OK;
        },
        [&](RecordedCall& c) {
            c.args[0] = state;
            if (matrix) c.payload.matrix = *matrix;
        });
}

// Reports the device's value even while a block is being recorded, so a matrix just set into that
// block is not what comes back. The other getters also read the device, not the block.
HRESULT FrontDevice::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) {
    return Traced(
        RecordOp::GetTransform,
        [&]() -> HRESULT {
            if (!matrix || CheckTransformState(state) != D3D_OK) return D3DERR_INVALIDCALL;
            *matrix = transforms_[state];
            return D3D_OK;
        },
        [&](RecordedCall& c) { c.args[0] = state; });
}

HRESULT FrontDevice::SetViewport(const D3DVIEWPORT8* viewport) {
    return Traced(
        RecordOp::SetViewport,
        [&]() -> HRESULT {
            // Checked against the size of the current target, so which viewports are accepted
            // depends on the target set at the time of the call.
            if (const HRESULT hr = CheckViewport(viewport, targetWidth_, targetHeight_); hr != D3D_OK) return hr;
            if (recording_) {
                recording_->viewport = *viewport;
                return D3D_OK;
            }
            // Stored without comparing, so setting the same viewport again still marks it as
            // changed.
            viewport_ = *viewport;
            dirty_ |= kChangedViewport | kChangedBlock;
            return D3D_OK;
        },
        [&](RecordedCall& c) {
            if (viewport) c.payload.viewport = *viewport;
        });
}

HRESULT FrontDevice::GetViewport(D3DVIEWPORT8* viewport) {
    return Traced(RecordOp::GetViewport, [&]() -> HRESULT {
        if (!viewport) return D3DERR_INVALIDCALL;
        *viewport = viewport_;
        return D3D_OK;
    });
}

HRESULT FrontDevice::SetMaterial(const D3DMATERIAL8* material) {
    return Traced(
        RecordOp::SetMaterial,
        [&]() -> HRESULT {
            if (!material) return D3DERR_INVALIDCALL;
            if (recording_) {
                recording_->material = *material;
                return D3D_OK;
            }
            material_ = *material;
            // Marked on each accepted call outside recording; unlike a render state, an equal
            // material is not filtered out.
            dirty_ |= kChangedMaterial;
            return D3D_OK;
        },
        [&](RecordedCall& c) {
            if (material) c.payload.material = *material;
        });
}

HRESULT FrontDevice::GetMaterial(D3DMATERIAL8* material) {
    return Traced(RecordOp::GetMaterial, [&]() -> HRESULT {
        if (!material) return D3DERR_INVALIDCALL;
        *material = material_;
        return D3D_OK;
    });
}

HRESULT FrontDevice::SetLight(DWORD index, const D3DLIGHT8* light) {
    return Traced(
        RecordOp::SetLight,
        [&]() -> HRESULT {
            if (const HRESULT hr = CheckLight(index, light); hr != D3D_OK) return hr;
            if (recording_) {
                recording_->lights[index] = *light;
                return D3D_OK;
            }
            // Index 9 in a list of eight grows it to ten, leaving slot 8 empty. The reference
            // below is taken only after this, since resizing may move the slots.
            if (index >= lights_.size()) lights_.resize(index + 1);
            LightSlot& slot = lights_[index];
            // The kind of light is part of the program; its numbers are not.
            if (slot.enabled) dirty_ |= kChangedLights | (slot.light.Type != light->Type ? kChangedProgram : 0u);
            // A light that is switched off is stored without a mark, as it does not affect drawing
            // yet. LightEnable sets the marks when it is switched on.
            slot.light = *light;
            return D3D_OK;
        },
        [&](RecordedCall& c) {
            c.args[0] = index;
            if (light) c.payload.light = *light;
        });
}

HRESULT FrontDevice::GetLight(DWORD index, D3DLIGHT8* light) {
    return Traced(
        RecordOp::GetLight,
        [&]() -> HRESULT {
            // A slot neither set nor enabled has no light to report.
            if (!light || index >= lights_.size() || lights_[index].light.Type == 0) return D3DERR_INVALIDCALL;
            *light = lights_[index].light;
            return D3D_OK;
        },
        [&](RecordedCall& c) { c.args[0] = index; });
}

HRESULT FrontDevice::LightEnable(DWORD index, BOOL enable) {
    return Traced(
        RecordOp::LightEnable,
        [&]() -> HRESULT {
            if (const HRESULT hr = CheckLightIndex(index); hr != D3D_OK) return hr;
            if (recording_) {
                // Any non-zero BOOL is kept as TRUE, so the block holds just the two values.
                recording_->lightEnables[index] = enable ? TRUE : FALSE;
                return D3D_OK;
            }
            if (index >= lights_.size()) lights_.resize(index + 1);
            LightSlot& slot = lights_[index];
            // A slot that was never set receives the default light here, even when the call
            // switches it off. From then on its Type is not 0 and GetLight reports it.
            if (slot.light.Type == 0) slot.light = DefaultLight();
            const bool on = enable != FALSE;
            // Switching a light on or off changes the program as well as the light data, so a
            // repeated call with the same setting is filtered out to spare that work.
            if (slot.enabled != on) {
                slot.enabled = on;
                dirty_ |= kChangedLights | kChangedProgram;
            }
            return D3D_OK;
        },
        [&](RecordedCall& c) {
            c.args[0] = index;
            c.args[1] = static_cast<DWORD>(enable);
        });
}

HRESULT FrontDevice::GetLightEnable(DWORD index, BOOL* enable) {
    return Traced(
        RecordOp::GetLightEnable,
        [&]() -> HRESULT {
            if (!enable || index >= lights_.size() || lights_[index].light.Type == 0) return D3DERR_INVALIDCALL;
            *enable = lights_[index].enabled ? TRUE : FALSE;
            return D3D_OK;
        },
        [&](RecordedCall& c) { c.args[0] = index; });
}

HRESULT FrontDevice::SetClipStatus(const D3DCLIPSTATUS8* status) {
    return Traced(
        RecordOp::SetClipStatus,
        [&]() -> HRESULT {
            if (!status) return D3DERR_INVALIDCALL;
            // Stored for GetClipStatus to return; no change mark is set, because nothing is drawn
            // from it.
            clipStatus_ = *status;
            return D3D_OK;
        },
        [&](RecordedCall& c) {
            // With no record there is nothing to read the two arguments from, so they keep the
            // values the recorded call already has.
            if (!status) return;
            c.args[0] = status->ClipUnion;
            c.args[1] = status->ClipIntersection;
        });
}

HRESULT FrontDevice::GetClipStatus(D3DCLIPSTATUS8* status) {
    return Traced(RecordOp::GetClipStatus, [&]() -> HRESULT {
        if (!status) return D3DERR_INVALIDCALL;
        *status = clipStatus_;
        return D3D_OK;
    });
}

HRESULT FrontDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    return Traced(
        RecordOp::SetRenderState,
        [&]() -> HRESULT {
            if (const HRESULT hr = CheckRenderState(state); hr != D3D_OK) return hr;
            if (recording_) {
                recording_->renderStates[state] = value;
                return D3D_OK;
            }
            ++stateCalls_;
            // Leaving early for an equal value also means that an unsupported setting is reported
            // when it is first set, not on each repetition.
            if (renderStates_[state] == value) {
                ++stateCallsUnchanged_;
                return D3D_OK;
            }
            renderStates_[state] = value;
            // A state may pass the check and still have no row in the table; it is then only
            // stored for GetRenderState. With a row, the row tells which kind of work the change
            // causes.
            if (const RenderStateInfo* row = RenderStateInfoOf(state)) {
                dirty_ |= ChangedBy(row->gl);
                // Reports only if the row names something unsupported and the new value differs
                // from the one value that is drawn as asked.
                if (row->glUnsupported != nullptr && value != row->glDraws) Unsupported(row->glUnsupported);
            }
            return D3D_OK;
        },
        [&](RecordedCall& c) {
            c.args[0] = state;
            c.args[1] = value;
        });
}

HRESULT FrontDevice::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
    return Traced(
        RecordOp::GetRenderState,
        [&]() -> HRESULT {
            if (!value || CheckRenderState(state) != D3D_OK) return D3DERR_INVALIDCALL;
            *value = renderStates_[state];
            return D3D_OK;
        },
        [&](RecordedCall& c) { c.args[0] = state; });
}

HRESULT FrontDevice::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    return Traced(
        RecordOp::SetTextureStageState,
        [&]() -> HRESULT {
            // The check has to come first: stage and type are used directly as array indices
            // further down.
            if (const HRESULT hr = CheckStageState(stage, type); hr != D3D_OK) return hr;
            if (recording_) {
                recording_->stageStates[{stage, type}] = value;
                return D3D_OK;
            }
            ++stateCalls_;
            if (stageStates_[stage][type] == value) {
                ++stateCallsUnchanged_;
                return D3D_OK;
            }
            stageStates_[stage][type] = value;
            // The value is stored in either case; the table row only decides which marks follow
            // from it.
            if (const StageStateInfo* row = StageStateInfoOf(type)) dirty_ |= ChangedBy(row->gl);
            return D3D_OK;
        },
        [&](RecordedCall& c) {
            c.args[0] = stage;
            c.args[1] = type;
            c.args[2] = value;
        });
}

HRESULT FrontDevice::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) {
    return Traced(
        RecordOp::GetTextureStageState,
        [&]() -> HRESULT {
            if (!value || CheckStageState(stage, type) != D3D_OK) return D3DERR_INVALIDCALL;
            *value = stageStates_[stage][type];
            return D3D_OK;
        },
        [&](RecordedCall& c) {
            c.args[0] = stage;
            c.args[1] = type;
        });
}

// Only vertex format codes and the fixed-function pixel path exist: no shader can be created,
// so none can be deleted.
HRESULT FrontDevice::SetVertexShader(DWORD handle) {
    return Traced(
        RecordOp::SetVertexShader,
        [&]() -> HRESULT {
            if (const HRESULT hr = CheckVertexShader(handle); hr != D3D_OK) {
                // The refusal is reported by name as well as returned, so it shows even when the
                // caller ignores the result.
                Unsupported("programmable vertex shaders");
                return hr;
            }
            if (recording_) {
                recording_->vertexShader = handle;
                return D3D_OK;
            }
            if (vertexShader_ != handle) {
                vertexShader_ = handle;
                // The handle is a vertex format code, which decides what the vertices contain, so
                // a new one calls for another program.
                dirty_ |= kChangedProgram;
            }
            return D3D_OK;
        },
        [&](RecordedCall& c) { c.args[0] = handle; });
}

HRESULT FrontDevice::GetVertexShader(DWORD* handle) {
    return Traced(RecordOp::GetVertexShader, [&]() -> HRESULT {
        if (!handle) return D3DERR_INVALIDCALL;
        *handle = vertexShader_;
        return D3D_OK;
    });
}

HRESULT FrontDevice::DeleteVertexShader(DWORD handle) {
    return Traced(
        RecordOp::DeleteVertexShader, []() -> HRESULT { return D3DERR_INVALIDCALL; },
        [&](RecordedCall& c) { c.args[0] = handle; });
}

HRESULT FrontDevice::SetPixelShader(DWORD handle) {
    return Traced(
        RecordOp::SetPixelShader,
        [&]() -> HRESULT {
            if (const HRESULT hr = CheckPixelShader(handle); hr != D3D_OK) {
                Unsupported("pixel shaders");
                return hr;
            }
            if (recording_) {
                recording_->pixelShader = handle;
                return D3D_OK;
            }
            // Sets no change mark, unlike SetVertexShader, whose handle also describes the layout
            // of the vertices.
            pixelShader_ = handle;
            return D3D_OK;
        },
        [&](RecordedCall& c) { c.args[0] = handle; });
}

HRESULT FrontDevice::GetPixelShader(DWORD* handle) {
    return Traced(RecordOp::GetPixelShader, [&]() -> HRESULT {
        if (!handle) return D3DERR_INVALIDCALL;
        *handle = pixelShader_;
        return D3D_OK;
    });
}

HRESULT FrontDevice::DeletePixelShader(DWORD handle) {
    return Traced(
        RecordOp::DeletePixelShader, []() -> HRESULT { return D3DERR_INVALIDCALL; },
        [&](RecordedCall& c) { c.args[0] = handle; });
}

// ---------------------------------------------------------------------------------------------
// Bindings

HRESULT FrontDevice::SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) {
    return Traced(
        RecordOp::SetTexture,
        [&]() -> HRESULT {
            // Made has to accept the object before FactsOf is asked about it on the next line.
            // Null skips both, since it is the way to unbind a stage.
            if (texture && !Made(texture)) return D3DERR_INVALIDCALL;
            // The pool given for a null texture is only a filler; the check is told separately
            // whether there is a texture.
            const D3DPOOL pool = texture ? FactsOf(texture).shape.pool : D3DPOOL_DEFAULT;
            if (const HRESULT hr = CheckTextureBinding(stage, texture != nullptr, pool); hr != D3D_OK) return hr;
            // Asked only after the checks, so a block never records a binding that the device
            // would have refused.
            if (KeptInBlock(stage, texture)) return D3D_OK;
            // Binding the same texture again leaves both the reference count and the program mark
            // alone.
            if (textures_[stage] == texture) return D3D_OK;
            // Whether a stage is textured changes the cascade, so the program.
            StateBlock::Set(textures_[stage], texture);
            dirty_ |= kChangedProgram;
            return D3D_OK;
        },
        [&](RecordedCall& c) {
            c.args[0] = stage;
            c.objects[0] = texture;
        });
}

HRESULT FrontDevice::GetTexture(DWORD stage, IDirect3DBaseTexture8** texture) {
    if (texture) *texture = nullptr;
    return Traced(
        RecordOp::GetTexture,
        [&]() -> HRESULT {
            if (!texture || CheckStage(stage) != D3D_OK) return D3DERR_INVALIDCALL;
            *texture = textures_[stage];
            // The caller gets a reference of its own. A stage without a texture is no error: the
            // call succeeds and gives null.
            if (*texture) (*texture)->AddRef();
            return D3D_OK;
        },
        [&](RecordedCall& c) { c.args[0] = stage; });
}

HRESULT FrontDevice::SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) {
    return Traced(
        RecordOp::SetStreamSource,
        [&]() -> HRESULT {
            // Two limits apply: the size of the slot array, which protects the indexing below, and
            // the number of streams the capabilities allow.
            if (stream >= kStreamSlots || CheckStream(stream, Caps()) != D3D_OK) return D3DERR_INVALIDCALL;
            if (buffer && !Made(buffer)) return D3DERR_INVALIDCALL;
            if (KeptInBlock(stream, buffer, stride)) return D3D_OK;
            StateBlock::Set(streams_[stream].buffer, buffer);
            // The stride is stored for a null buffer too, so GetStreamSource gives back whatever
            // was passed.
            streams_[stream].stride = stride;
            return D3D_OK;
        },
        [&](RecordedCall& c) {
            c.args[0] = stream;
            c.args[1] = stride;
            c.objects[0] = buffer;
        });
}

HRESULT FrontDevice::GetStreamSource(UINT stream, IDirect3DVertexBuffer8** buffer, UINT* stride) {
    if (buffer) *buffer = nullptr;
    return Traced(
        RecordOp::GetStreamSource,
        [&]() -> HRESULT {
            // Both out-pointers are required; with only one of them the call fails, and the buffer
            // pointer, if given, stays null.
            if (!buffer || !stride || stream >= kStreamSlots || CheckStream(stream, Caps()) != D3D_OK) {
                return D3DERR_INVALIDCALL;
            }
            *buffer = streams_[stream].buffer;
            if (*buffer) (*buffer)->AddRef();
            *stride = streams_[stream].stride;
            return D3D_OK;
        },
        [&](RecordedCall& c) { c.args[0] = stream; });
}

HRESULT FrontDevice::SetIndices(IDirect3DIndexBuffer8* buffer, UINT baseVertexIndex) {
    return Traced(
        RecordOp::SetIndices,
        [&]() -> HRESULT {
            if (buffer && !Made(buffer)) return D3DERR_INVALIDCALL;
            if (KeptInBlock(buffer, baseVertexIndex)) return D3D_OK;
            StateBlock::Set(indices_, buffer);
            // The base index is kept beside the buffer and not in the draw call, so it applies to
            // each indexed draw from buffers until SetIndices replaces it.
            baseVertexIndex_ = baseVertexIndex;
            return D3D_OK;
        },
        [&](RecordedCall& c) {
            c.args[0] = baseVertexIndex;
            c.objects[0] = buffer;
        });
}

HRESULT FrontDevice::GetIndices(IDirect3DIndexBuffer8** buffer, UINT* baseVertexIndex) {
    if (buffer) *buffer = nullptr;
    return Traced(RecordOp::GetIndices, [&]() -> HRESULT {
        if (!buffer || !baseVertexIndex) return D3DERR_INVALIDCALL;
        *buffer = indices_;
        if (indices_) indices_->AddRef();
        *baseVertexIndex = baseVertexIndex_;
        return D3D_OK;
    });
}

// Empties the render targets, textures, streams and indices so that the device no longer refers to
// any of them. The slots become null, so calling it twice releases nothing twice.
void FrontDevice::ReleaseBindings() {
    Retarget(target_, nullptr, false);
    Retarget(depthTarget_, nullptr, false);
    for (IDirect3DBaseTexture8*& texture : textures_)
        StateBlock::Set(texture, static_cast<IDirect3DBaseTexture8*>(nullptr));
    for (StreamSlot& stream : streams_) StateBlock::Set(stream.buffer, static_cast<IDirect3DVertexBuffer8*>(nullptr));
    StateBlock::Set(indices_, static_cast<IDirect3DIndexBuffer8*>(nullptr));
}

// Brings about the rule that a draw from the caller's memory leaves stream 0 unbound. The index
// buffer and its base are reset only for the indexed form; other streams keep their buffers.
void FrontDevice::UnbindAfterDrawFromMemory(bool indexed) {
    StateBlock::Set(streams_[0].buffer, static_cast<IDirect3DVertexBuffer8*>(nullptr));
    streams_[0].stride = 0;
    if (indexed) {
        StateBlock::Set(indices_, static_cast<IDirect3DIndexBuffer8*>(nullptr));
        baseVertexIndex_ = 0;
    }
}

// ---------------------------------------------------------------------------------------------
// Draws

HRESULT FrontDevice::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
    return Traced(
        RecordOp::DrawPrimitive,
        [&]() -> HRESULT {
            if (const HRESULT hr = CheckDrawPrimitive(type, startVertex, primitiveCount, StreamZero()); hr != D3D_OK) {
                return hr;
            }
            // Turns primitives into vertices: two triangles of a triangle list need 6, two of a
            // strip need 4.
            const UINT count = ElementCount(type, primitiveCount);
            // Drawing nothing succeeds without calling Draw, but only after the check, so bad
            // arguments fail even with a count of 0.
            return count == 0 ? D3D_OK : Draw({DrawCall::Source::Buffers, type, count, startVertex});
        },
        [&](RecordedCall& c) {
            c.args[0] = type;
            c.args[1] = startVertex;
            c.args[2] = primitiveCount;
        });
}

HRESULT FrontDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount, UINT startIndex,
                                          UINT primitiveCount) {
    return Traced(
        RecordOp::DrawIndexedPrimitive,
        [&]() -> HRESULT {
            // Read once, so the check and the choice between 16-bit and 32-bit indices below rest
            // on the same binding.
            const IndexBinding indices = BoundIndexMemory();
            if (const HRESULT hr = CheckDrawIndexedPrimitive(type, minIndex, vertexCount, startIndex, primitiveCount,
                                                             StreamZero(), indices);
                hr != D3D_OK) {
                return hr;
            }
            const UINT count = ElementCount(type, primitiveCount);
            // From here on the count is in indices, not primitives: four triangles of a list are
            // 12 indices.
            if (count == 0) return D3D_OK;
            DrawCall draw{DrawCall::Source::IndexedBuffers, type, count, startIndex, minIndex, vertexCount};
            draw.wideIndices = indices.wide;
            return Draw(draw);
        },
        [&](RecordedCall& c) {
            c.args[0] = type;
            c.args[1] = minIndex;
            c.args[2] = vertexCount;
            c.args[3] = startIndex;
            c.args[4] = primitiveCount;
        });
}

HRESULT FrontDevice::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride) {
    // Computed outside the lambdas because both use it: the work for the draw, the recorder for
    // the size of its copy. The type has not been checked at this point.
    const UINT count = ElementCount(type, primitiveCount);
    return Traced(
        RecordOp::DrawPrimitiveUP,
        [&]() -> HRESULT {
            if (const HRESULT hr = CheckDrawPrimitiveUP(type, primitiveCount, vertices, stride); hr != D3D_OK) {
                return hr;
            }
            // May run before the draw because the vertices come from the caller's pointer, not
            // from stream 0. It runs for a count of 0 too, while a call refused above leaves the
            // bindings as they were.
            UnbindAfterDrawFromMemory(false);
            if (count == 0) return D3D_OK;
            DrawCall draw{DrawCall::Source::Memory, type, count, 0};
            draw.vertices = vertices;
            draw.stride = stride;
            return Draw(draw);
        },
        [&](RecordedCall& c) {
            c.args[0] = type;
            c.args[1] = primitiveCount;
            c.args[2] = stride;
            c.objects[0] = vertices;
            // The vertices are copied only after a successful call: if the arguments were refused,
            // the pointer, count and stride cannot be relied on for reading.
            if (SUCCEEDED(c.result) && vertices) {
                const auto* bytes = static_cast<const BYTE*>(vertices);
                // Three vertices of 20 bytes give 60 bytes. The cast makes the product a
                // std::size_t, so on a 64-bit build a large draw does not overflow 32 bits.
                c.vertices.assign(bytes, bytes + static_cast<std::size_t>(count) * stride);
            }
        });
}

HRESULT FrontDevice::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount, UINT primitiveCount,
                                            const void* indices, D3DFORMAT indexFormat, const void* vertices,
                                            UINT stride) {
    // Any other format counts as 16-bit here; the check below receives the format itself.
    const bool wide = indexFormat == D3DFMT_INDEX32;
    const UINT count = ElementCount(type, primitiveCount);
    return Traced(
        RecordOp::DrawIndexedPrimitiveUP,
        [&]() -> HRESULT {
            if (const HRESULT hr = CheckDrawIndexedPrimitiveUP(type, minIndex, vertexCount, primitiveCount, indices,
                                                               indexFormat, vertices, stride);
                hr != D3D_OK) {
                return hr;
            }
            // Clears the index binding as well as stream 0. The draw is unaffected, since it takes
            // both from the pointers filled in below.
            UnbindAfterDrawFromMemory(true);
            if (count == 0) return D3D_OK;
            DrawCall draw{DrawCall::Source::IndexedMemory, type, count, 0, minIndex, vertexCount};
            draw.vertices = vertices;
            draw.stride = stride;
            draw.indices = indices;
            draw.wideIndices = wide;
            return Draw(draw);
        },
        [&](RecordedCall& c) {
            c.args[0] = type;
            c.args[1] = minIndex;
            c.args[2] = vertexCount;
            c.args[3] = primitiveCount;
            c.args[4] = indexFormat;
            c.args[5] = stride;
            c.objects[0] = indices;
            c.objects[1] = vertices;
            if (SUCCEEDED(c.result) && count > 0) {
                // Copies only the range the call declares. With minIndex 4, 10 vertices and a
                // stride of 20, it skips 80 bytes and copies 200, so index 4 refers to the first
                // vertex of the copy.
                const auto* v = static_cast<const BYTE*>(vertices) + static_cast<std::size_t>(minIndex) * stride;
                c.vertices.assign(v, v + static_cast<std::size_t>(vertexCount) * stride);
                const auto* i = static_cast<const BYTE*>(indices);
                // Six 16-bit indices take 12 bytes, six 32-bit ones take 24. They are copied as
                // given, without subtracting minIndex.
                c.indices.assign(i, i + static_cast<std::size_t>(count) * (wide ? 4 : 2));
            }
        });
}

// ---------------------------------------------------------------------------------------------
// State blocks

bool FrontDevice::KeptInBlock(DWORD stage, IDirect3DBaseTexture8* texture) {
    // The three forms of KeptInBlock return true when the binding went into the block being
    // recorded; the caller then has to return without touching the device.
    if (!recording_) return false;
    // A stage not yet in the map starts as null, so Set has nothing to release. Recording the same
    // stage twice releases the first texture and keeps the second.
    StateBlock::Set(recording_->textures[stage], texture);
    return true;
}

bool FrontDevice::KeptInBlock(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) {
    if (!recording_) return false;
    // Indexing the map creates a missing entry as a null buffer with stride 0, which makes the
    // pointer valid for Set to read.
    auto& binding = recording_->streams[stream];
    StateBlock::Set(binding.first, buffer);
    binding.second = stride;
    return true;
}

bool FrontDevice::KeptInBlock(IDirect3DIndexBuffer8* buffer, UINT baseVertexIndex) {
    if (!recording_) return false;
    // The optional has to hold a pair before Set can look at its pointer; the null placed here
    // gives it nothing to release.
    if (!recording_->indices) recording_->indices.emplace(nullptr, 0);
    StateBlock::Set(recording_->indices->first, buffer);
    recording_->indices->second = baseVertexIndex;
    return true;
}

// Works in two steps: entries with placeholder values first settle which states the block holds,
// then CaptureInto overwrites them with the device's values.
HRESULT FrontDevice::CreateStateBlock(D3DSTATEBLOCKTYPE type, DWORD* token) {
    return Traced(
        RecordOp::CreateStateBlock,
        [&]() -> HRESULT {
            // Refused while a block is being recorded and for a kind outside the known range,
            // before anything is allocated.
            if (!token || recording_ || type < D3DSBT_ALL || type > D3DSBT_VERTEXSTATE) return D3DERR_INVALIDCALL;
            auto block = std::make_unique<StateBlock>();
            // A mask compared with the halves of each table row. The ALL kind does not depend on
            // it in the loops, because the separate flag below also lets in a row that is marked
            // for neither half.
            const unsigned half = type == D3DSBT_PIXELSTATE    ? kPixelHalf
                                  : type == D3DSBT_VERTEXSTATE ? kVertexHalf
                                                               : kPixelAndVertex;
            const bool all = type == D3DSBT_ALL;
            for (const RenderStateInfo& row : kRenderStates) {
                // The 0 is a placeholder; what matters is that the key now exists.
                if (all || (row.halves & half)) block->renderStates[row.state] = 0;
            }
            for (DWORD stage = 0; stage < D3DTSS_STAGE_COUNT; ++stage) {
                for (const StageStateInfo& row : kStageStates) {
                    if (all || (row.halves & half)) block->stageStates[{stage, row.type}] = 0;
                }
            }
            if (all || half == kVertexHalf) {
                for (DWORD i = 0; i < lights_.size(); ++i) {
                    // Slots that were never set are left out. With an entry for one, applying the
                    // block would call LightEnable on it and so give it the default light.
                    if (lights_[i].light.Type == 0) continue;
                    block->lights[i] = {};
                    block->lightEnables[i] = FALSE;
                }
                block->vertexShader = 0;
            }
            if (all || half == kPixelHalf) block->pixelShader = 0;
            if (all) {
                for (DWORD state = 0; state < kTransformSlots; ++state) {
                    // The slots cover a range of numbers in which not every one is a transform, so
                    // the setter's own check picks out the valid ones.
                    if (CheckTransformState(static_cast<D3DTRANSFORMSTATETYPE>(state)) == D3D_OK) {
                        block->transforms[state] = {};
                    }
                }
                block->viewport.emplace();
                block->material.emplace();
                for (DWORD stage = 0; stage < D3DTSS_STAGE_COUNT; ++stage) block->textures[stage] = nullptr;
                D3DCAPS8 caps{};
                GetDeviceCaps(&caps);
                // The stream count comes from the capabilities, so the block has an entry for each
                // stream the device offers, including those with no buffer.
                for (UINT stream = 0; stream < caps.MaxStreams; ++stream) block->streams[stream] = {nullptr, 0};
                block->indices.emplace(nullptr, 0);
            }
            // The entries are complete now; anything added later would keep its placeholder.
            CaptureInto(*block);
            *token = nextToken_++;
            // The token is taken from a counter that only goes up, so deleting a block does not
            // free its number for the next one.
            blocks_[*token] = std::move(block);
            return D3D_OK;
        },
        [&](RecordedCall& c) { c.args[0] = type; });
}

HRESULT FrontDevice::BeginStateBlock() {
    return Traced(RecordOp::BeginStateBlock, [&]() -> HRESULT {
        if (recording_) return D3DERR_INVALIDCALL;
        // From here until EndStateBlock, the existence of this object is what the setters test to
        // decide where a value goes.
        recording_ = std::make_unique<StateBlock>();
        return D3D_OK;
    });
}

HRESULT FrontDevice::EndStateBlock(DWORD* token) {
    return Traced(RecordOp::EndStateBlock, [&]() -> HRESULT {
        // A null token is refused with the recording left open, so a second call with a valid
        // pointer can still finish the block.
        if (!token || !recording_) return D3DERR_INVALIDCALL;
        *token = nextToken_++;
        // Moving the block out leaves recording_ null, and that alone ends the recording.
        blocks_[*token] = std::move(recording_);
        return D3D_OK;
    });
}

// The common part of applying and capturing: find the block, refuse if it is unknown, run the
// work. The work is a plain function pointer, so its lambdas capture nothing and are handed the
// device and the block.
HRESULT FrontDevice::StateBlockCall(RecordOp op, DWORD token, HRESULT (*work)(FrontDevice& device, StateBlock& block)) {
    return Traced(
        op,
        [&]() -> HRESULT {
            const auto it = blocks_.find(token);
            // Refused during a recording, because the setters called by ApplyBlock would then
            // write into the block being recorded and not to the device.
            if (it == blocks_.end() || recording_) return D3DERR_INVALIDCALL;
            return work(*this, *it->second);
        },
        [&](RecordedCall& c) { c.args[0] = token; });
}

HRESULT FrontDevice::ApplyStateBlock(DWORD token) {
    return StateBlockCall(RecordOp::ApplyStateBlock, token,
                          [](FrontDevice& device, StateBlock& block) -> HRESULT { return device.ApplyBlock(block); });
}

HRESULT FrontDevice::CaptureStateBlock(DWORD token) {
    return StateBlockCall(RecordOp::CaptureStateBlock, token, [](FrontDevice& device, StateBlock& block) -> HRESULT {
        device.CaptureInto(block);
        return D3D_OK;
    });
}

HRESULT FrontDevice::DeleteStateBlock(DWORD token) {
    return Traced(
        RecordOp::DeleteStateBlock,
        [&]() -> HRESULT {
            // The recording test comes first, so nothing is erased while a block is being
            // recorded. Erasing destroys the block and releases the objects it binds.
            if (recording_ || blocks_.erase(token) == 0) return D3DERR_INVALIDCALL;
            return D3D_OK;
        },
        [&](RecordedCall& c) { c.args[0] = token; });
}

// Through the device's own calls, so a back end sees what an application's calls would show it.
HRESULT FrontDevice::ApplyBlock(const StateBlock& block) {
    // No recording can be open here, as StateBlockCall has ruled it out, so the setters reach the
    // device. They skip equal values, so applying a block that matches the device changes no
    // render state.
    for (const auto& [state, value] : block.renderStates) SetRenderState(static_cast<D3DRENDERSTATETYPE>(state), value);
    for (const auto& [key, value] : block.stageStates) {
        SetTextureStageState(key.first, static_cast<D3DTEXTURESTAGESTATETYPE>(key.second), value);
    }
    for (const auto& [state, matrix] : block.transforms)
        SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(state), &matrix);
    if (block.viewport) SetViewport(&*block.viewport);
    if (block.material) SetMaterial(&*block.material);
    // Lights go before their switches. Enabling an empty slot first would give it the default
    // light, which the block's own light would then have to replace.
    for (const auto& [index, light] : block.lights) SetLight(index, &light);
    for (const auto& [index, enable] : block.lightEnables) LightEnable(index, enable);
    if (block.vertexShader) SetVertexShader(*block.vertexShader);
    if (block.pixelShader) SetPixelShader(*block.pixelShader);
    // The setters take references of their own for the device, and the block keeps the ones it
    // holds, so it can be applied again.
    for (const auto& [stage, texture] : block.textures) SetTexture(stage, texture);
    for (const auto& [stream, binding] : block.streams) SetStreamSource(stream, binding.first, binding.second);
    if (block.indices) SetIndices(block.indices->first, block.indices->second);
    return D3D_OK;
}

// Replaces values and adds or removes no keys, so the block goes on holding the same set of
// states. It serves both CreateStateBlock and CaptureStateBlock.
void FrontDevice::CaptureInto(StateBlock& block) {
    for (auto& [state, value] : block.renderStates) value = renderStates_[state];
    for (auto& [key, value] : block.stageStates) value = stageStates_[key.first][key.second];
    for (auto& [state, matrix] : block.transforms) matrix = transforms_[state];
    if (block.viewport) block.viewport = viewport_;
    if (block.material) block.material = material_;
    for (auto& [index, light] : block.lights) {
        // If the device has no light in that slot any more, the block keeps the one it had.
        if (index < lights_.size() && lights_[index].light.Type != 0) light = lights_[index].light;
    }
    for (auto& [index, enable] : block.lightEnables) {
        if (index < lights_.size()) enable = lights_[index].enabled ? TRUE : FALSE;
    }
    if (block.vertexShader) block.vertexShader = vertexShader_;
    if (block.pixelShader) block.pixelShader = pixelShader_;
    for (auto& [stage, texture] : block.textures) {
        IDirect3DBaseTexture8* now = nullptr;
        // Counts for a texture that starts at n: GetTexture makes it n + 1, Set n + 2 for the
        // block, and the Release below n + 1. Without that Release the texture would never be
        // destroyed.
        GetTexture(stage, &now);
        StateBlock::Set(texture, now);
        if (now) now->Release();
    }
    for (auto& [stream, binding] : block.streams) {
        IDirect3DVertexBuffer8* now = nullptr;
        // Starts at 0 so that the block receives a defined stride even if GetStreamSource refuses
        // the stream; the buffer is null in that case.
        UINT stride = 0;
        GetStreamSource(stream, &now, &stride);
        StateBlock::Set(binding.first, now);
        binding.second = stride;
        if (now) now->Release();
    }
    if (block.indices) {
        IDirect3DIndexBuffer8* now = nullptr;
        UINT base = 0;
        // The same exchange as for textures and streams: the getter's reference is temporary, and
        // the one taken by Set is what the block keeps.
        GetIndices(&now, &base);
        StateBlock::Set(block.indices->first, now);
        block.indices->second = base;
        if (now) now->Release();
    }
}

}  // namespace d3d8front

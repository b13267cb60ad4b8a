/*
 * Plays the part of the Direct3D 8 object: it answers adapter and capability questions from the
 * process-wide RecordConfig() and creates recording devices. Most methods pass RecordCall two
 * lambdas, one that works out the result and one that fills in the log entry's arguments.
 * CreateDevice and the CreateDirect3D entry point log through RecordEmit themselves, because their
 * entries also carry the object made. The static helpers hold the built-in answers, and
 * CreateDevice applies several of them again, so its verdict follows the same rules as the
 * queries.
 */
#include "platform/d3d8/record/RecordDirect3D.h"

#include <algorithm>
#include <new>

#include "platform/d3d8/d3d8format.h"
#include "platform/d3d8/d3d8backends.h"
#include "platform/d3d8/record/RecordEmit.h"

namespace {

// Does not own the object; set on construction and cleared by the destructor of the same object.
RecordDirect3D* lastDirect3D = nullptr;

// Null for an index past the end, so with one adapter index 1 gives null. The pointer leads into
// the configuration's vector and is good only until that vector changes, so callers look it up
// again on each call.
const RecordAdapter* AdapterAt(UINT adapter) {
    const auto& adapters = RecordConfig().adapters;
    return adapter < adapters.size() ? &adapters[adapter] : nullptr;
}

// The client area of a window the configuration names; none (0 by 0) for any other.
RecordWindow ClientArea(HWND window) {
    for (const RecordWindow& w : RecordConfig().windows) {
        // The null test keeps a null handle from matching a configured entry whose window was left
        // at its default.
        if (window != nullptr && w.window == window) {
            return w;
        }
    }
    return {};
}

// Other device types, such as the software one, are refused; the callers turn that into
// D3DERR_INVALIDDEVICE.
bool ValidDeviceType(D3DDEVTYPE type) { return type == D3DDEVTYPE_HAL || type == D3DDEVTYPE_REF; }

// Formats with alpha are not display formats, which is why back buffers go through DisplayVariant
// before they are compared with one.
bool IsDisplayFormat(D3DFORMAT format) {
    return format == D3DFMT_X8R8G8B8 || format == D3DFMT_R5G6B5 || format == D3DFMT_X1R5G5B5;
}

// The display format a back-buffer format runs on (its X variant for the alpha formats).
D3DFORMAT DisplayVariant(D3DFORMAT format) {
    switch (format) {
        case D3DFMT_A8R8G8B8: return D3DFMT_X8R8G8B8;
        case D3DFMT_A1R5G5B5: return D3DFMT_X1R5G5B5;
        default: return format;
    }
}

HRESULT DefaultCheckDeviceType(D3DFORMAT display, D3DFORMAT backBuffer) {
    // A8R8G8B8 on an X8R8G8B8 display passes, since its variant equals the display format.
    // X8R8G8B8 on an R5G6B5 display fails, as nothing here converts between depths, and A8R8G8B8
    // given as the display fails the first test.
    return IsDisplayFormat(display) && DisplayVariant(backBuffer) == display ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT AnswerDeviceFormat(const RecordAdapter& a, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                           D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) {
    // A configured replacement decides alone: neither the depth list nor the colour rule below is
    // looked at.
    if (a.checkDeviceFormat) {
        return a.checkDeviceFormat(type, adapterFormat, usage, resourceType, checkFormat);
    }
    // For depth-stencil use the adapter's list is the whole answer; the resource type and adapter
    // format play no part.
    if (usage & D3DUSAGE_DEPTHSTENCIL) {
        return std::find(a.depthFormats.begin(), a.depthFormats.end(), checkFormat) != a.depthFormats.end()
                   ? D3D_OK
                   : D3DERR_NOTAVAILABLE;
    }
    // Without the depth-stencil usage, a depth format is refused even if depthFormats lists it.
    return D3DFormatBitsPerPixel(checkFormat) != 0 && !D3DFormatIsDepth(checkFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT AnswerMultiSample(const RecordAdapter& a, D3DMULTISAMPLE_TYPE samples) {
    if (samples == D3DMULTISAMPLE_NONE) {
        return D3D_OK;
    }
    // A count beyond the range is an invalid call, while one in range but not listed is merely
    // unavailable. With counts 2 and 4 configured, 4 passes, 3 gives D3DERR_NOTAVAILABLE and 17
    // gives D3DERR_INVALIDCALL.
    if (static_cast<DWORD>(samples) > 16) {
        return D3DERR_INVALIDCALL;
    }
    return std::find(a.sampleCounts.begin(), a.sampleCounts.end(), static_cast<UINT>(samples)) != a.sampleCounts.end()
               ? D3D_OK
               : D3DERR_NOTAVAILABLE;
}

// What every capability check asks first: a known adapter, then a known device type.
template <class Answer>
HRESULT AnswerOnAdapter(UINT adapter, D3DDEVTYPE type, Answer&& answer) {
    // The order settles which error is seen: an unknown adapter with an unknown device type gives
    // D3DERR_INVALIDCALL. The answer function can therefore count on a real adapter and a HAL or
    // REF type.
    const RecordAdapter* a = AdapterAt(adapter);
    if (!a) {
        return D3DERR_INVALIDCALL;
    }
    if (!ValidDeviceType(type)) {
        return D3DERR_INVALIDDEVICE;
    }
    return answer(*a);
}

}  // namespace

RecordDirect3D* LastRecordDirect3D() { return lastDirect3D; }

IDirect3D8* d3d8record::CreateDirect3D(UINT sdkVersion) {
    RecordDirect3D* created = nullptr;
    // A wrong SDK version and the createFails switch both end in a null return, since this call
    // has no HRESULT to give back.
    if (sdkVersion == D3D_SDK_VERSION && !RecordConfig().createFails) {
        created = new RecordDirect3D();
    }
    // Logged on failure too, then with a null created object. The object argument is null because
    // no Direct3D object existed when the call was made.
    RecordEmit(RecordOp::Direct3DCreate8, nullptr, created ? D3D_OK : D3DERR_NOTAVAILABLE, [&](RecordedCall& c) {
        c.args[0] = sdkVersion;
        c.created = created;
    });
    return created;
}

RecordDirect3D::RecordDirect3D() {
    ++RecordLive().direct3d;
    lastDirect3D = this;
}

RecordDirect3D::~RecordDirect3D() {
    --RecordLive().direct3d;
    // Only the newest object clears the pointer, so releasing an older one does not hide a newer
    // one from tests.
    if (lastDirect3D == this) {
        lastDirect3D = nullptr;
    }
}

ULONG RecordDirect3D::Release() { return RecordRelease(this, refs_); }

UINT RecordDirect3D::GetAdapterCount() {
    // The method returns a count, not an HRESULT, so the log entry carries a plain D3D_OK.
    RecordEmitPlain(RecordOp::GetAdapterCount, this, D3D_OK);
    return static_cast<UINT>(RecordConfig().adapters.size());
}

HRESULT RecordDirect3D::GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER8* identifier) {
    return RecordCall(
        RecordOp::GetAdapterIdentifier, this,
        [&]() -> HRESULT {
            HRESULT hr = D3D_OK;
            const RecordAdapter* a = AdapterAt(adapter);
            // D3DENUM_NO_WHQL_LEVEL is the one flag accepted; a set bit besides it fails the call.
            if (!a || !identifier || (flags & ~D3DENUM_NO_WHQL_LEVEL) != 0) {
                hr = D3DERR_INVALIDCALL;
            } else {
                *identifier = a->identifier;
                if (flags & D3DENUM_NO_WHQL_LEVEL) {
                    // Cleared in the caller's copy only; the configured identifier keeps its
                    // level.
                    identifier->WHQLLevel = 0;
                }
            }
            return hr;
        },
        [&](RecordedCall& c) {
            c.args[0] = adapter;
            c.args[1] = flags;
        });
}

UINT RecordDirect3D::GetAdapterModeCount(UINT adapter) {
    const RecordAdapter* a = AdapterAt(adapter);
    RecordEmit(RecordOp::GetAdapterModeCount, this, D3D_OK, [&](RecordedCall& c) { c.args[0] = adapter; });
    // An unknown adapter has zero modes, and the call is still logged as D3D_OK.
    return a ? static_cast<UINT>(a->modes.size()) : 0;
}

HRESULT RecordDirect3D::EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* displayMode) {
    return RecordCall(
        RecordOp::EnumAdapterModes, this,
        [&]() -> HRESULT {
            HRESULT hr = D3D_OK;
            const RecordAdapter* a = AdapterAt(adapter);
            // The adapter is tested first, as the last test reads its mode list. The default
            // adapter has 3 sizes * 2 formats * 2 rates = 12 modes, so indices 0 to 11 succeed and
            // 12 fails, which is how a caller finds the end.
            if (!a || !displayMode || mode >= a->modes.size()) {
                hr = D3DERR_INVALIDCALL;
            } else {
                *displayMode = a->modes[mode];
            }
            return hr;
        },
        [&](RecordedCall& c) {
            c.args[0] = adapter;
            c.args[1] = mode;
        });
}

HRESULT RecordDirect3D::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) {
    return RecordCall(
        RecordOp::GetAdapterDisplayMode, this,
        [&]() -> HRESULT {
            HRESULT hr = D3D_OK;
            const RecordAdapter* a = AdapterAt(adapter);
            if (!a || !mode) {
                hr = D3DERR_INVALIDCALL;
            } else {
                *mode = a->desktop;
            }
            return hr;
        },
        [&](RecordedCall& c) { c.args[0] = adapter; });
}

HRESULT RecordDirect3D::CheckDeviceType(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT displayFormat,
                                        D3DFORMAT backBufferFormat, BOOL windowed) {
    return RecordCall(
        RecordOp::CheckDeviceType, this,
        [&]() -> HRESULT {
            return AnswerOnAdapter(adapter, deviceType, [&](const RecordAdapter& a) {
                // Only a configured replacement sees the device type and the windowed flag; the
                // built-in rule depends on the two formats alone.
                return a.checkDeviceType ? a.checkDeviceType(deviceType, displayFormat, backBufferFormat, windowed)
                                         : DefaultCheckDeviceType(displayFormat, backBufferFormat);
            });
        },
        [&](RecordedCall& c) {
            c.args[0] = adapter;
            c.args[1] = deviceType;
            c.args[2] = displayFormat;
            c.args[3] = backBufferFormat;
            c.args[4] = static_cast<DWORD>(windowed);
        });
}

HRESULT RecordDirect3D::CheckDeviceFormat(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat, DWORD usage,
                                          D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) {
    return RecordCall(
        RecordOp::CheckDeviceFormat, this,
        [&]() -> HRESULT {
            return AnswerOnAdapter(adapter, deviceType, [&](const RecordAdapter& a) {
                return AnswerDeviceFormat(a, deviceType, adapterFormat, usage, resourceType, checkFormat);
            });
        },
        [&](RecordedCall& c) {
            c.args[0] = adapter;
            c.args[1] = deviceType;
            c.args[2] = adapterFormat;
            c.args[3] = usage;
            c.args[4] = resourceType;
            c.args[5] = checkFormat;
        });
}

HRESULT RecordDirect3D::CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT surfaceFormat,
                                                   BOOL windowed, D3DMULTISAMPLE_TYPE multiSampleType) {
    return RecordCall(
        RecordOp::CheckDeviceMultiSampleType, this,
        [&]() -> HRESULT {
            // The surface format and the windowed flag are logged below but do not affect the
            // answer.
            return AnswerOnAdapter(adapter, deviceType,
                                   [&](const RecordAdapter& a) { return AnswerMultiSample(a, multiSampleType); });
        },
        [&](RecordedCall& c) {
            c.args[0] = adapter;
            c.args[1] = deviceType;
            c.args[2] = surfaceFormat;
            c.args[3] = static_cast<DWORD>(windowed);
            c.args[4] = multiSampleType;
        });
}

HRESULT RecordDirect3D::CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat,
                                               D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat) {
    return RecordCall(
        RecordOp::CheckDepthStencilMatch, this,
        [&]() -> HRESULT {
            return AnswerOnAdapter(adapter, deviceType, [&](const RecordAdapter& a) {
                // Treated as a depth-stencil surface query, so a configured checkDeviceFormat
                // governs this call as well. The render target format is logged but not weighed.
                return AnswerDeviceFormat(a, deviceType, adapterFormat, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                                          depthStencilFormat);
            });
        },
        [&](RecordedCall& c) {
            c.args[0] = adapter;
            c.args[1] = deviceType;
            c.args[2] = adapterFormat;
            c.args[3] = renderTargetFormat;
            c.args[4] = depthStencilFormat;
        });
}

HRESULT RecordDirect3D::GetDeviceCaps(UINT adapter, D3DDEVTYPE deviceType, D3DCAPS8* caps) {
    return RecordCall(
        RecordOp::GetDeviceCaps, this,
        [&]() -> HRESULT {
            HRESULT hr = D3D_OK;
            const RecordAdapter* a = AdapterAt(adapter);
            // Written out instead of using AnswerOnAdapter so that a null caps pointer is refused
            // before the device type is judged.
            if (!a || !caps) {
                hr = D3DERR_INVALIDCALL;
            } else if (!ValidDeviceType(deviceType)) {
                hr = D3DERR_INVALIDDEVICE;
            } else {
                *caps = a->caps;
                // The configured caps serve both device types, so the type and ordinal asked for
                // are stamped onto the caller's copy.
                caps->DeviceType = deviceType;
                caps->AdapterOrdinal = adapter;
            }
            return hr;
        },
        [&](RecordedCall& c) {
            c.args[0] = adapter;
            c.args[1] = deviceType;
        });
}

HRESULT RecordDirect3D::CreateDevice(UINT adapter, D3DDEVTYPE deviceType, HWND focusWindow, DWORD behaviorFlags,
                                     D3DPRESENT_PARAMETERS* presentation, IDirect3DDevice8** device) {
    HRESULT hr = D3D_OK;
    RecordDevice* created = nullptr;
    // The record as the caller passed it, before any change written back.
    D3DPRESENT_PARAMETERS asPassed{};
    if (presentation) {
        asPassed = *presentation;
    }
    // An injected fault skips the whole block: created stays null, hr holds the fault's result and
    // the caller's presentation record is left alone.
    if (!RecordFaulted(RecordOp::CreateDevice, hr)) {
        const RecordAdapter* a = AdapterAt(adapter);
        if (!a || !presentation || !device) {
            hr = D3DERR_INVALIDCALL;
        } else if (!ValidDeviceType(deviceType)) {
            // The checks run from cheap to specific, and the first that fails decides hr. Each
            // later step tests SUCCEEDED(hr), so an earlier failure is not overwritten.
            hr = D3DERR_INVALIDDEVICE;
        } else if (d3d8front::CheckCreateDevice(deviceType, behaviorFlags, *presentation, a->caps) != D3D_OK) {
            hr = D3DERR_INVALIDCALL;
        } else {
            const RecordWindow window = ClientArea(d3d8front::DeviceWindow(*presentation, focusWindow));
            D3DPRESENT_PARAMETERS accepted{};
            // Takes the caller's record as well as the accepted copy, because a back-buffer count
            // above the maximum is lowered in the caller's record. From here on the checks use
            // accepted.
            hr = d3d8front::AcceptPresentation(*presentation, a->desktop.Format, window.width, window.height,
                                               a->maxBackBufferCount, accepted);
            // Holds for a windowed device; a full-screen one replaces it with the matched mode
            // below.
            D3DDISPLAYMODE displayMode = a->desktop;
            if (SUCCEEDED(hr) && accepted.Windowed) {
                // Asks the built-in rule directly, so a configured checkDeviceType has no say in
                // device creation.
                if (DefaultCheckDeviceType(a->desktop.Format, accepted.BackBufferFormat) != D3D_OK) {
                    hr = D3DERR_INVALIDCALL;
                }
            } else if (SUCCEEDED(hr)) {
                // Takes the first mode that fits, with a refresh rate of 0 fitting them all. On
                // the default adapter an accepted 800x600 A8R8G8B8 at rate 0 matches the X8R8G8B8
                // mode at 60 Hz, which is listed before the 85 Hz one.
                const auto mode = std::find_if(a->modes.begin(), a->modes.end(), [&](const D3DDISPLAYMODE& m) {
                    return m.Width == accepted.BackBufferWidth && m.Height == accepted.BackBufferHeight &&
                           (m.Format == accepted.BackBufferFormat ||
                            m.Format == DisplayVariant(accepted.BackBufferFormat)) &&
                           (accepted.FullScreen_RefreshRateInHz == 0 ||
                            m.RefreshRate == accepted.FullScreen_RefreshRateInHz);
                });
                if (mode == a->modes.end()) {
                    hr = D3DERR_INVALIDCALL;
                } else {
                    displayMode = *mode;
                }
            }
            if (SUCCEEDED(hr) && AnswerMultiSample(*a, accepted.MultiSampleType) != D3D_OK) {
                // An unavailable sample count is reported as an invalid call here, unlike in
                // CheckDeviceMultiSampleType.
                hr = D3DERR_INVALIDCALL;
            }
            // Must follow the choice of displayMode, whose format is passed on as the adapter
            // format.
            if (SUCCEEDED(hr) && accepted.EnableAutoDepthStencil &&
                AnswerDeviceFormat(*a, deviceType, displayMode.Format, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                                   accepted.AutoDepthStencilFormat) != D3D_OK) {
                hr = D3DERR_INVALIDCALL;
            }
            if (SUCCEEDED(hr)) {
                // Stamped the same way as in GetDeviceCaps, so the device and the query report the
                // same type and ordinal.
                D3DCAPS8 caps = a->caps;
                caps.DeviceType = deviceType;
                caps.AdapterOrdinal = adapter;
                created = RecordCreate<RecordDevice>(hr, this, adapter, deviceType, focusWindow, behaviorFlags,
                                                     accepted, caps, displayMode);
            }
        }
    }
    // Written on failure too, so the caller's pointer becomes null rather than keeping an old
    // value.
    if (device) {
        *device = created;
    }
    // Logged last, when hr and created are final, so refused and faulted calls appear in the log
    // as well.
    RecordEmit(RecordOp::CreateDevice, this, hr, [&](RecordedCall& c) {
        c.args[0] = adapter;
        c.args[1] = deviceType;
        c.args[2] = behaviorFlags;
        c.objects[0] = focusWindow;
        c.payload.presentation = asPassed;
        c.created = created;
    });
    return hr;
}

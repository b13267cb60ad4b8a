/*
 * Surveys the display adapters through Direct3D 8 and turns a settings record into a working
 * device. The constructor stores each adapter's accepted modes and hardware capabilities, and
 * CreateContext later checks requests against that record instead of enumerating again. Each stage
 * feeds the next: the chosen mode gives the adapter format, which the depth and multisample checks
 * need, and all three fill the presentation parameters. Refusals leave either through Fail, as
 * null with a stored reason, or as an EngineInitException.
 */
#include "3deng_dx8/3dengine/Engine.h"

#include <cstring>

#include "3deng_dx8/3dengine/Formats.h"
#include "3deng_dx8/3dengine/GraphicsContext.h"

namespace {

// Takes at most `capacity` characters, so a fixed-size field with no terminating zero is not read
// past its end.
std::string CopyText(const char* text, std::size_t capacity) { return std::string(text, strnlen(text, capacity)); }

bool Has(const EngineSettings& settings, DontCare bit) { return (settings.dontcareabout & bit) != 0; }

}  // namespace

Engine::Engine() {
    direct3d = Direct3DCreate8(D3D_SDK_VERSION);
    if (!direct3d) throw EngineInitException("DirectX 8.1 is required to run this program");

    adapterCount = direct3d->GetAdapterCount();
    adapters.resize(adapterCount);
    for (std::uint32_t i = 0; i < adapterCount; ++i) {
        AdapterInfo& info = adapters[i];

        D3DADAPTER_IDENTIFIER8 id{};
        direct3d->GetAdapterIdentifier(i, D3DENUM_NO_WHQL_LEVEL, &id);
        info.driver = CopyText(id.Driver, sizeof id.Driver);
        info.description = CopyText(id.Description, sizeof id.Description);
        info.driverVersion = id.DriverVersion.QuadPart;
        info.vendorId = id.VendorId;
        info.deviceId = id.DeviceId;
        info.subSysId = id.SubSysId;
        info.revision = id.Revision;
        info.deviceIdentifier = id.DeviceIdentifier;

        const UINT modeCount = direct3d->GetAdapterModeCount(i);
        for (UINT j = 0; j < modeCount; ++j) {
            D3DDISPLAYMODE mode{};
            direct3d->EnumAdapterModes(i, j, &mode);
            const FormatBitCounts bits = FormatBits(mode.Format);
            // A display format carries no alpha, so an A8R8G8B8 mode (32, 24, 8) is tested as a
            // back buffer on an X8R8G8B8 display. The mode itself keeps its 8 alpha bits in the
            // record.
            const D3DFORMAT display = FormatFromBits(bits.bpp, bits.colorBits, bits.alphaBits, true);
            if (direct3d->CheckDeviceType(i, D3DDEVTYPE_HAL, display, mode.Format, FALSE) != D3D_OK) continue;
            info.modes.push_back({mode.Width, mode.Height, mode.RefreshRate, bits.bpp, bits.colorBits, bits.alphaBits});
        }
        // Counts the modes that passed the check, which may be fewer than the adapter enumerated.
        info.modeCount = static_cast<std::uint32_t>(info.modes.size());

        direct3d->GetDeviceCaps(i, D3DDEVTYPE_HAL, &info.caps);
    }
}

Engine::~Engine() {
    contexts.clear();
    if (direct3d) direct3d->Release();
}

std::unique_ptr<ModeList> Engine::GetModeList(std::uint32_t adapter) const {
    if (adapter >= adapterCount) return nullptr;
    auto list = std::make_unique<ModeList>();
    // Copies into a fresh list, so that CreateContext can filter it without losing the adapter's
    // recorded modes.
    for (const DisplayModeInfo& mode : adapters[adapter].modes) list->Append(mode);
    return list;
}

// Returns null so that a caller can store the reason and leave in one statement.
GraphicsContext* Engine::Fail(std::string reason) {
    lastFailureReason = std::move(reason);
    return nullptr;
}

GraphicsContext* Engine::CreateContext(HWND window, std::uint32_t adapter, EngineSettings& settings) {
    // Cleared before any check, so a call that succeeds or throws does not leave an earlier reason
    // behind.
    lastFailureReason.clear();
    if (adapter >= adapterCount) {
        return Fail("Graphics adapter " + std::to_string(adapter) + " not present");
    }
    const AdapterInfo& info = adapters[adapter];
    const D3DDEVTYPE deviceType = static_cast<D3DDEVTYPE>(settings.device);

    // Vertex processing.
    const bool hardwareTnl = (info.caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) != 0;
    // The bit overrides the request both ways: tnl=false also becomes true on an adapter with
    // hardware support. Without it, only a request for missing hardware fails, and false stays
    // software.
    if (Has(settings, DontCareTnl)) {
        settings.tnl = hardwareTnl;
    } else if (settings.tnl && !hardwareTnl) {
        return Fail("Hardware transform and lighting not available");
    }

    // Display mode: looked up among the full-screen modes also for a windowed context.
    DisplayModeInfo mode;
    {
        std::unique_ptr<ModeList> modes = GetModeList(adapter);
        // Resolution has no bit that relaxes it, whereas depth, alpha and refresh rate are each
        // filtered only when their bit is clear.
        FilterModes(*modes, ModeFilter::Resolution, static_cast<std::uint32_t>(settings.width),
                    static_cast<std::uint32_t>(settings.height));
        if (!Has(settings, DontCareBpp)) FilterModes(*modes, ModeFilter::Bpp, static_cast<std::uint32_t>(settings.bpp));
        if (!Has(settings, DontCareAlpha)) FilterModes(*modes, ModeFilter::Alpha, settings.alpha ? 1 : 0);
        if (!Has(settings, DontCareRefresh)) {
            FilterModes(*modes, ModeFilter::Refresh, static_cast<std::uint32_t>(settings.refresh));
        }
        // Must come before PickBestMode, which needs at least one candidate to choose from.
        if (modes->Size() == 0) throw EngineInitException("Requested video mode parameters not available");
        mode = PickBestMode(*modes);
    }
    const D3DFORMAT adapterFormat = FormatFromBits(mode.bpp, mode.colorBits, mode.alphaBits, false);

    // Depth buffer.
    auto firstAccepted = [&](D3DFORMAT withStencil, D3DFORMAT without) {
        // The order sets the preference: a format with stencil bits wins whenever the adapter
        // accepts it. D3DFMT_UNKNOWN means that neither was accepted.
        for (D3DFORMAT format : {withStencil, without}) {
            if (direct3d->CheckDeviceFormat(adapter, deviceType, adapterFormat, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                                            format) == D3D_OK) {
                return format;
            }
        }
        return D3DFMT_UNKNOWN;
    };
    if (settings.zbufferdepth == 0) settings.zbufferdepth = 32;
    D3DFORMAT depthFormat =
        firstAccepted(DepthFormat(settings.zbufferdepth, true), DepthFormat(settings.zbufferdepth, false));
    bool depthFound = depthFormat != D3DFMT_UNKNOWN;
    if (!depthFound) {
        // Falling back helps only if the request was not already 16. A request for 24 with the bit
        // set goes on to try D15S1, then D16, and the caller sees 16 in its settings.
        if (!Has(settings, DontCareZBufferDepth) || settings.zbufferdepth == 16) {
            return Fail("Requested ZBuffer depth not available");
        }
        settings.zbufferdepth = 16;
        depthFormat = firstAccepted(D3DFMT_D15S1, D3DFMT_D16);
        depthFound = depthFormat != D3DFMT_UNKNOWN;
        if (!depthFound) throw EngineInitException("Requested ZBuffer depth not available");
    }

    // Multisampling.
    DWORD samples = 0;
    if (settings.antialiasing) {
        const BOOL windowed = settings.fullscreen ? FALSE : TRUE;
        auto accepted = [&](DWORD count) {
            return direct3d->CheckDeviceMultiSampleType(adapter, deviceType, adapterFormat, windowed,
                                                        static_cast<D3DMULTISAMPLE_TYPE>(count)) == D3D_OK;
        };
        if (settings.antialiasingBest) {
            // Searches downwards and stops at the first accepted count: if 16 to 5 are refused and
            // 4 is accepted, samples becomes 4.
            for (DWORD count = 16; count >= 1 && samples == 0; --count) {
                if (accepted(count)) samples = count;
            }
        } else if (accepted(2)) {
            samples = 2;
        }
        // With the bit set, samples stays 0 and the device is created without multisampling.
        if (samples == 0 && !Has(settings, DontCareAaMode)) {
            throw EngineInitException("Requested Antialiasing mode not available");
        }
    }

    // Back-buffer format.
    D3DFORMAT backBufferFormat;
    if (settings.fullscreen) {
        backBufferFormat = FormatFromBits(mode.bpp, mode.colorBits, mode.alphaBits, false);
    } else {
        // A windowed device shares the desktop, so its back buffer takes the desktop's current
        // format rather than that of the mode picked above.
        D3DDISPLAYMODE desktop{};
        direct3d->GetAdapterDisplayMode(adapter, &desktop);
        backBufferFormat = desktop.Format;
    }

    D3DPRESENT_PARAMETERS parameters{};
    parameters.BackBufferWidth = static_cast<UINT>(settings.width);
    parameters.BackBufferHeight = static_cast<UINT>(settings.height);
    parameters.BackBufferFormat = backBufferFormat;
    parameters.BackBufferCount = static_cast<UINT>(settings.flipchain);
    parameters.MultiSampleType = static_cast<D3DMULTISAMPLE_TYPE>(samples);
    // Direct3D 8 allows multisampling only with the discard swap effect.
    parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    parameters.hDeviceWindow = window;
    parameters.Windowed = settings.fullscreen ? FALSE : TRUE;
    parameters.EnableAutoDepthStencil = TRUE;
    parameters.AutoDepthStencilFormat = depthFormat;
    parameters.Flags = 0;
    if (settings.fullscreen) {
        parameters.FullScreen_RefreshRateInHz = mode.refresh;
        parameters.FullScreen_PresentationInterval =
            settings.vsync ? D3DPRESENT_INTERVAL_ONE : D3DPRESENT_INTERVAL_IMMEDIATE;
    } else {
        // Direct3D 8 requires a zero refresh rate and the default interval for a windowed device,
        // so vsync has no effect here.
        parameters.FullScreen_RefreshRateInHz = 0;
        parameters.FullScreen_PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;
    }

    // Device.
    auto context = std::make_unique<GraphicsContext>();
    const DWORD behaviour = settings.tnl ? D3DCREATE_HARDWARE_VERTEXPROCESSING : D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    IDirect3DDevice8* device = nullptr;
    HRESULT result = direct3d->CreateDevice(adapter, deviceType, window, behaviour, &parameters, &device);
    if (result != D3D_OK) {
        // The runtime lowers the back-buffer count it cannot provide; that count may be taken.
        const bool lowered = parameters.BackBufferCount != static_cast<UINT>(settings.flipchain);
        // For example, flipchain 2 may come back as a count of 1. If the bit allows it, the second
        // call reuses the same parameters with that 1, while settings.flipchain still says 2.
        if (!lowered || !Has(settings, DontCareFlipChain))
            throw EngineInitException("Could not create Direct3D device");
        device = nullptr;
        result = direct3d->CreateDevice(adapter, deviceType, window, behaviour, &parameters, &device);
        if (result != D3D_OK) throw EngineInitException("Could not create Direct3D device");
    }
    context->Attach(device, static_cast<std::int32_t>(info.caps.MaxSimultaneousTextures));

    // The texture manager and its stock textures are made here, with the device ready.
    context->CreateTextureManager();

    context->ApplyDefaultStates();

    // Recorded only once set-up is complete, so a failed attempt adds no entry. The unique_ptr
    // gives up ownership last, after push_back can no longer throw.
    contexts.push_back(context.get());
    return context.release();
}

// IDirect3D8 over OpenGL: adapters from SDL2's displays when the program has opened the video
// subsystem (the show), otherwise one offscreen adapter through EGL (tests, capture).
#include "platform/d3d8/d3d8.h"
#include "platform/d3d8/d3d8front.h"
#include "platform/d3d8/d3d8backends.h"
#include "platform/d3d8/gl/GlDevice.h"
#include "platform/d3d8/gl/GlDialect.h"
#include "platform/d3d8/gl/GlFormats.h"
#include "platform/win32/SdlWindow.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace d3d8gl {
namespace {

// Set by D3D8GlUseOffscreenAdapter; read when an IDirect3D8 is created.
struct OffscreenRequest {
    // True once a non-zero size has been asked for. EnumerateAdapters then leaves out the SDL
    // displays even when the video subsystem is running.
    bool only = false;
    // Size of an additional mode for the offscreen adapter, read only while the flag above is set.
    UINT width = 0, height = 0;
} offscreenRequest;

// One adapter as the interface reports it. Its position in the adapter list is the ordinal callers
// pass in, which need not equal the SDL display index.
struct Adapter {
    std::string name;
    int display = -1;  // SDL display index; -1 = offscreen
    // The position here is the mode number of EnumAdapterModes. AddMode fills the list, so it
    // holds no duplicates.
    std::vector<D3DDISPLAYMODE> modes;
    // Reported as the current display mode. CreateDevice also hands its format to
    // AcceptPresentation.
    D3DDISPLAYMODE desktop{};
};

// What GL offers, asked once per process through a throwaway offscreen context, so that the
// adapter can answer capability questions before any device exists.
GlLimits ProbeLimits(GlProfile profile) {
    // One flag and one result per profile, since the two kinds of context can report different
    // limits. Threads that arrive during the first probe wait in call_once until it has finished.
    static std::once_flag once[2];
    static GlLimits probed[2];
    const int which = profile == GlProfile::Es30 ? 1 : 0;
    GlLimits& limits = probed[which];
    std::call_once(once[which], [&limits, profile] {
        std::string error;
        auto context = CreateOffscreenContext(false, error, profile);
        // Returning normally marks the flag as done, so a failed probe is not repeated and the
        // defaults hold for the rest of the process.
        if (!context) return;  // defaults: GL 3.3's guaranteed minimums
        glGetIntegerv(GL_MAX_SAMPLES, &limits.maxSamples);
        // These starting values stay in place if the query writes nothing.
        float range[2] = {1.0f, 64.0f};
        glGetFloatv(GL_ALIASED_POINT_SIZE_RANGE, range);
        // A positive limit in the profile's dialect overrides the driver's answer; otherwise the
        // upper end of the reported range is used.
        const float fixedLimit = (profile == GlProfile::Es30 ? kGles30 : kDesktopGl33).pointSizeLimit;
        limits.maxPointSize = fixedLimit > 0.0f ? fixedLimit : range[1];
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limits.maxTextureSize);
        // A driver that allows larger textures is still reported with kMaxTextureSize, and
        // GetDeviceCaps passes that figure on.
        limits.maxTextureSize = std::min(limits.maxTextureSize, kMaxTextureSize);
        glGetError();
        context.reset();
        ForgetCurrentContext();
    });
    return limits;
}

// Only exactly 16 bits become R5G6B5. Everything else is reported as X8R8G8B8, including SDL's
// RGB888, which counts as 24 bits.
D3DFORMAT FormatOfBits(int bitsPerPixel) { return bitsPerPixel == 16 ? D3DFMT_R5G6B5 : D3DFMT_X8R8G8B8; }

// Appends a mode unless all four fields match an existing one, so the order of first insertion is
// kept. 640x480 at 60 Hz in two formats makes two modes.
void AddMode(std::vector<D3DDISPLAYMODE>& modes, UINT w, UINT h, UINT refresh, D3DFORMAT format) {
    for (const auto& m : modes) {
        if (m.Width == w && m.Height == h && m.RefreshRate == refresh && m.Format == format) return;
    }
    modes.push_back({w, h, refresh, format});
}

// The device draws into its own framebuffer and scales on Present, so every common size up to
// the desktop's is offered besides the display's own modes.
void AddCommonSizes(std::vector<D3DDISPLAYMODE>& modes, UINT maxW, UINT maxH, UINT refresh) {
    static const UINT sizes[][2] = {{640, 480},   {800, 600},   {1024, 768},  {1152, 864}, {1280, 960},
                                    {1600, 1200}, {640, 360},   {854, 480},   {1280, 720}, {1366, 768},
                                    {1600, 900},  {1920, 1080}, {2560, 1440}, {3840, 2160}};
    for (const auto& s : sizes) {
        // The table is not sorted by size, so an oversized entry is skipped rather than ending the
        // loop. A 1920x1080 limit rejects 1600x1200 by its height but still takes the later
        // 640x360; 11 sizes pass, which makes 22 modes.
        if (s[0] > maxW || s[1] > maxH) continue;
        AddMode(modes, s[0], s[1], refresh, D3DFMT_X8R8G8B8);
        AddMode(modes, s[0], s[1], refresh, D3DFMT_R5G6B5);
    }
}

std::vector<Adapter> EnumerateAdapters() {
    std::vector<Adapter> adapters;
    // SDL is asked about displays only if its video subsystem is already up; this code does not
    // start it.
    if (SDL_WasInit(SDL_INIT_VIDEO) && !offscreenRequest.only) {
        // SDL returns a negative number on failure. The loop then does not run and the offscreen
        // adapter below takes over.
        const int displays = SDL_GetNumVideoDisplays();
        for (int d = 0; d < displays; ++d) {
            Adapter a;
            a.display = d;
            const char* name = SDL_GetDisplayName(d);
            a.name = name ? name : "display";
            SDL_DisplayMode desktop{};
            // A display without a readable desktop mode is dropped, and later ones move up. If
            // display 1 of 0, 1, 2 fails, adapter 1 has display index 2.
            if (SDL_GetDesktopDisplayMode(d, &desktop) != 0) continue;
            // SDL gives 0 for an unspecified refresh rate; 60 is reported in its place.
            const UINT refresh = desktop.refresh_rate > 0 ? static_cast<UINT>(desktop.refresh_rate) : 60;
            a.desktop = {static_cast<UINT>(desktop.w), static_cast<UINT>(desktop.h), refresh,
                         FormatOfBits(SDL_BITSPERPIXEL(desktop.format))};
            // A failure gives a negative count, which skips the loop. The common sizes below still
            // fill the list.
            const int count = SDL_GetNumDisplayModes(d);
            for (int i = 0; i < count; ++i) {
                SDL_DisplayMode m{};
                if (SDL_GetDisplayMode(d, i, &m) != 0) continue;
                // A mode without a rate of its own takes the desktop's rate found above.
                const UINT r = m.refresh_rate > 0 ? static_cast<UINT>(m.refresh_rate) : refresh;
                // Either format can be shown: the device converts on Present.
                AddMode(a.modes, static_cast<UINT>(m.w), static_cast<UINT>(m.h), r, D3DFMT_X8R8G8B8);
                AddMode(a.modes, static_cast<UINT>(m.w), static_cast<UINT>(m.h), r, D3DFMT_R5G6B5);
            }
            // Added after the display's own modes, so a size the display already listed at this
            // rate keeps its earlier place.
            AddCommonSizes(a.modes, a.desktop.Width, a.desktop.Height, refresh);
            adapters.push_back(std::move(a));
        }
    }
    // Also reached when SDL is running but yielded no usable display. The list therefore has at
    // least one entry, and ordinal 0 is valid.
    if (adapters.empty()) {
        Adapter a;
        a.name = "Offscreen OpenGL (EGL)";
        a.desktop = {1920, 1080, 60, D3DFMT_X8R8G8B8};
        AddCommonSizes(a.modes, 1920, 1080, 60);
        if (offscreenRequest.only) {
            // The requested size may lie outside the common table or above 1920x1080. The desktop
            // mode stays 1920x1080, and a size already listed is not added twice.
            AddMode(a.modes, offscreenRequest.width, offscreenRequest.height, 60, D3DFMT_X8R8G8B8);
            AddMode(a.modes, offscreenRequest.width, offscreenRequest.height, 60, D3DFMT_R5G6B5);
        }
        adapters.push_back(std::move(a));
    }
    return adapters;
}

// Reference-counted object that takes its adapter list once, in the constructor. Ordinals and mode
// numbers therefore stay valid for its lifetime, while a display connected later shows up only in
// a newly created object.
class GlDirect3D final : public IDirect3D8 {
public:
    explicit GlDirect3D(GlProfile profile) : profile_(profile), adapters_(EnumerateAdapters()) {}

    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        // The count is copied first because refs_ no longer exists after the delete.
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }

    UINT GetAdapterCount() override { return static_cast<UINT>(adapters_.size()); }

    HRESULT GetAdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER8* id) override {
        if (!id || adapter >= adapters_.size()) return D3DERR_INVALIDCALL;
        // Fields not set below are handed back as zero.
        std::memset(id, 0, sizeof *id);
        const bool es = profile_ == GlProfile::Es30;
        std::snprintf(id->Driver, sizeof id->Driver, "%s", es ? "lumare-gles" : "lumare-gl");
        // snprintf cuts a long display name to the field's size and still terminates it.
        std::snprintf(id->Description, sizeof id->Description, "%s on %s", es ? "OpenGL ES" : "OpenGL",
                      adapters_[adapter].name.c_str());
        id->DriverVersion.QuadPart = 0x0001000000000000LL;
        id->DeviceIdentifier.Data1 = 0x4C554D41u + adapter;  // stable per adapter
        return D3D_OK;
    }

    UINT GetAdapterModeCount(UINT adapter) override {
        // An ordinal out of range gives 0 modes, as this call has no way to return an error.
        return adapter < adapters_.size() ? static_cast<UINT>(adapters_[adapter].modes.size()) : 0;
    }

    HRESULT EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* out) override {
        // The order of the tests matters: adapters_ is indexed for the mode check only after the
        // ordinal has passed.
        if (!out || adapter >= adapters_.size() || mode >= adapters_[adapter].modes.size()) return D3DERR_INVALIDCALL;
        *out = adapters_[adapter].modes[mode];
        return D3D_OK;
    }

    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override {
        if (!mode || adapter >= adapters_.size()) return D3DERR_INVALIDCALL;
        *mode = adapters_[adapter].desktop;
        return D3D_OK;
    }

    // The windowed flag is ignored, so the answer is the same for windowed and full-screen use.
    HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT display, D3DFORMAT backBuffer, BOOL) override {
        if (adapter >= adapters_.size()) return D3DERR_INVALIDCALL;
        if (type != D3DDEVTYPE_HAL && type != D3DDEVTYPE_REF) return D3DERR_INVALIDDEVICE;
        const auto displayOk = [](D3DFORMAT f) { return f == D3DFMT_X8R8G8B8 || f == D3DFMT_R5G6B5; };
        if (!displayOk(display)) return D3DERR_NOTAVAILABLE;
        // The back buffer must match the display, with one exception: A8R8G8B8 on an X8R8G8B8
        // display. A8R8G8B8 on R5G6B5 is refused.
        if (backBuffer != display && !(display == D3DFMT_X8R8G8B8 && backBuffer == D3DFMT_A8R8G8B8))
            return D3DERR_NOTAVAILABLE;
        return D3D_OK;
    }

    // The display format is ignored. The answer depends on the format itself, the usage and, for
    // depth formats, the resource type.
    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT, DWORD usage, D3DRESOURCETYPE resource,
                              D3DFORMAT format) override {
        if (adapter >= adapters_.size()) return D3DERR_INVALIDCALL;
        if (type != D3DDEVTYPE_HAL && type != D3DDEVTYPE_REF) return D3DERR_INVALIDDEVICE;
        const GlFormat f = GlFormatOf(format);
        // An internal format of 0 means that GlFormatOf has no GL counterpart for this format.
        if (f.internalFormat == 0) return D3DERR_NOTAVAILABLE;
        if (usage & D3DUSAGE_DEPTHSTENCIL) {
            // Only the exact GL depth formats; D15S1 and D24X4S4 would be stand-ins.
            const bool exact =
                format == D3DFMT_D16 || format == D3DFMT_D24X8 || format == D3DFMT_D24S8 || format == D3DFMT_D32;
            // Depth formats are offered as surfaces only, so a query for a depth texture is
            // refused.
            return exact && resource == D3DRTYPE_SURFACE ? D3D_OK : D3DERR_NOTAVAILABLE;
        }
        // Without the depth usage flag a depth format is refused. A colour format passes whatever
        // the other usage flags and the resource type.
        return f.depth ? D3DERR_NOTAVAILABLE : D3D_OK;
    }

    HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT format, BOOL,
                                       D3DMULTISAMPLE_TYPE samples) override {
        if (adapter >= adapters_.size() || samples > 16 || format == D3DFMT_UNKNOWN) return D3DERR_INVALIDCALL;
        if (type != D3DDEVTYPE_HAL && type != D3DDEVTYPE_REF) return D3DERR_INVALIDDEVICE;
        if (GlFormatOf(format).internalFormat == 0) return D3DERR_NOTAVAILABLE;
        if (samples == D3DMULTISAMPLE_NONE) return D3D_OK;
        // Power-of-two counts GL can allocate, as drivers of the device's own era offered.
        const UINT n = static_cast<UINT>(samples);
        // A power of two shares no bits with its predecessor: 4 & 3 is 0 and passes, 6 & 5 is 4
        // and fails. The n >= 2 test keeps out 1.
        const bool powerOfTwo = n >= 2 && (n & (n - 1)) == 0;
        return powerOfTwo && static_cast<int>(n) <= ProbeLimits(profile_).maxSamples ? D3D_OK : D3DERR_NOTAVAILABLE;
    }

    HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT, D3DFORMAT renderTarget,
                                   D3DFORMAT depthStencil) override {
        if (adapter >= adapters_.size()) return D3DERR_INVALIDCALL;
        if (type != D3DDEVTYPE_HAL && type != D3DDEVTYPE_REF) return D3DERR_INVALIDDEVICE;
        // Any colour texture format pairs with any depth format GlFormatOf knows; the two need not
        // have the same bit depth.
        return IsColorTextureFormat(renderTarget) && GlFormatOf(depthStencil).depth ? D3D_OK : D3DERR_NOTAVAILABLE;
    }

    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps) override {
        if (!caps || adapter >= adapters_.size()) return D3DERR_INVALIDCALL;
        if (type != D3DDEVTYPE_HAL && type != D3DDEVTYPE_REF) return D3DERR_INVALIDDEVICE;
        const GlLimits limits = ProbeLimits(profile_);
        // Built in a zeroed local and copied out at the end, so a capability not set below is
        // reported as absent.
        D3DCAPS8 c{};
        c.DeviceType = type;
        c.AdapterOrdinal = adapter;
        c.PresentationIntervals = D3DPRESENT_INTERVAL_ONE | D3DPRESENT_INTERVAL_IMMEDIATE;
        c.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
        c.PrimitiveMiscCaps = d3d8front::kPrimitiveMiscCaps;
        c.TextureOpCaps = d3d8front::kTextureOpCaps;
        // OpenGL ES has neither a border colour nor mirror-once: those stages fall back (GlDraw.cpp).
        c.TextureAddressCaps =
            D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_MIRROR | D3DPTADDRESSCAPS_CLAMP | D3DPTADDRESSCAPS_INDEPENDENTUV;
        if (profile_ != GlProfile::Es30) c.TextureAddressCaps |= D3DPTADDRESSCAPS_BORDER | D3DPTADDRESSCAPS_MIRRORONCE;
        c.MaxTextureWidth = c.MaxTextureHeight = static_cast<DWORD>(limits.maxTextureSize);
        c.MaxTextureRepeat = 8192;
        // The same figure as the size limit, so the aspect ratio restricts nothing further: a
        // strip one texel high may use the full width.
        c.MaxTextureAspectRatio = static_cast<DWORD>(limits.maxTextureSize);
        c.MaxAnisotropy = 16;
        c.MaxVertexW = 1e10f;
        c.MaxTextureBlendStages = kMaxStages;
        c.MaxSimultaneousTextures = kMaxStages;
        c.MaxActiveLights = kMaxLights;
        c.MaxVertexBlendMatrices = 1;
        c.MaxPointSize = limits.maxPointSize;
        c.MaxPrimitiveCount = 0xFFFFFF;
        c.MaxVertexIndex = 0xFFFFFF;
        // The draw path reads stream 0 only, so one stream is all that can be offered.
        c.MaxStreams = 1;
        c.MaxStreamStride = 255;
        // The low bits of FVFCaps carry the number of texture coordinate sets.
        c.FVFCaps = kMaxTexCoordSets;
        *caps = c;
        return D3D_OK;
    }

    // Validates the request, completes the presentation parameters, picks a context that suits the
    // window, then builds and initialises the device. The out pointer receives a device only after
    // the last step has succeeded.
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                         D3DPRESENT_PARAMETERS* pp, IDirect3DDevice8** device) override {
        // Tested on its own first, so that every later failure can leave the caller with a null
        // device.
        if (!device) return D3DERR_INVALIDCALL;
        *device = nullptr;
        if (!pp || adapter >= adapters_.size()) return D3DERR_INVALIDCALL;
        if (type != D3DDEVTYPE_HAL && type != D3DDEVTYPE_REF) return D3DERR_INVALIDDEVICE;
        D3DCAPS8 adapterCaps{};
        // The result needs no check: adapter and type have just passed the same tests that
        // GetDeviceCaps makes.
        GetDeviceCaps(adapter, type, &adapterCaps);
        if (const HRESULT hr = d3d8front::CheckCreateDevice(type, behaviorFlags, *pp, adapterCaps); hr != D3D_OK)
            return hr;
        const HWND hwnd = d3d8front::DeviceWindow(*pp, focusWindow);
        // Stays 0 by 0 when there is no window or the handle does not lead to an SDL window.
        int clientWidth = 0, clientHeight = 0;
        if (auto* shown = hwnd ? static_cast<SDL_Window*>(GetSdlWindow(hwnd)) : nullptr)
            SDL_GetWindowSize(shown, &clientWidth, &clientHeight);
        D3DPRESENT_PARAMETERS accepted{};
        // The clamp to 0 keeps a negative size from turning into a huge unsigned one. From here on
        // the accepted parameters count, not the caller's.
        if (const HRESULT hr = d3d8front::AcceptPresentation(
                *pp, adapters_[adapter].desktop.Format, static_cast<UINT>(std::max(clientWidth, 0)),
                static_cast<UINT>(std::max(clientHeight, 0)), D3DPRESENT_BACK_BUFFERS_MAX, accepted);
            hr != D3D_OK)
            return hr;
        // Checked against the accepted back buffer format. An unsupported sample count is an
        // invalid call here, though the query itself may answer "not available".
        if (accepted.MultiSampleType != D3DMULTISAMPLE_NONE &&
            CheckDeviceMultiSampleType(adapter, type, accepted.BackBufferFormat, accepted.Windowed,
                                       accepted.MultiSampleType) != D3D_OK)
            return D3DERR_INVALIDCALL;
        // An automatic depth buffer must name a format that GlFormatOf marks as depth.
        if (accepted.EnableAutoDepthStencil && !GlFormatOf(accepted.AutoDepthStencilFormat).depth)
            return D3DERR_INVALIDCALL;
        const bool software = type == D3DDEVTYPE_REF;
        std::string error;
        std::unique_ptr<GlContext> context;
        SDL_Window* window = nullptr;
        // A device without a window renders offscreen on any adapter (tools, tests).
        if (profile_ == GlProfile::Es30) {
            // Always offscreen: a plain window is shown by copying finished frames into it.
            if (adapters_[adapter].display >= 0 && hwnd != nullptr)
                window = static_cast<SDL_Window*>(GetSdlWindow(hwnd));
            // Unlike the desktop branch below, this one goes on when the handle has no SDL window;
            // the device then gets a null window.
            context = CreateOffscreenContext(software, error, profile_);
        } else if (adapters_[adapter].display >= 0 && hwnd != nullptr) {
            window = static_cast<SDL_Window*>(GetSdlWindow(hwnd));
            if (!window) {
                std::fprintf(stderr, "d3d8 gl: CreateDevice: the device window is not a live window\n");
                return D3DERR_INVALIDCALL;
            }
            // A window made for OpenGL gets a context of its own; any other window is shown by
            // copying finished frames into its SDL surface from an offscreen context.
            if (SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL) {
                context = CreateWindowContext(window, software, error);
            } else {
                context = CreateOffscreenContext(software, error);
            }
        } else {
            context = CreateOffscreenContext(software, error);
        }
        if (!context) {
            std::fprintf(stderr, "d3d8 gl: CreateDevice: %s\n", error.c_str());
            return D3DERR_NOTAVAILABLE;
        }
        D3DCAPS8 caps{};
        GetDeviceCaps(adapter, type, &caps);
        // The context moves into the device, which owns it from here on. The window is passed as a
        // plain pointer.
        auto* gl = new GlDevice(this, std::move(context), accepted, type, caps, window);
        if (!gl->Initialise(error)) {
            std::fprintf(stderr, "d3d8 gl: CreateDevice: %s\n", error.c_str());
            // The half-built device is given up through Release, like any COM object. The caller's
            // pointer is still null.
            gl->Release();
            return D3DERR_NOTAVAILABLE;
        }
        *device = gl;
        return D3D_OK;
    }

private:
    // Private, so code outside the class cannot delete the object or put it on the stack; it ends
    // through Release.
    ~GlDirect3D() override = default;
    GlProfile profile_;
    // Starts at 1, the reference that belongs to whoever called the create function.
    ULONG refs_ = 1;
    std::vector<Adapter> adapters_;
};

}  // namespace
}  // namespace d3d8gl

namespace d3d8gl {

IDirect3D8* CreateDirect3D(UINT sdkVersion) {
    // A caller built against another SDK version gets null and no further reason.
    if (sdkVersion != D3D_SDK_VERSION) return nullptr;
    return new GlDirect3D(GlProfile::DesktopCore33);
}

IDirect3D8* CreateDirect3DEs(UINT sdkVersion) {
    if (sdkVersion != D3D_SDK_VERSION) return nullptr;
    return new GlDirect3D(GlProfile::Es30);
}

void UseOffscreenAdapter(unsigned width, unsigned height) {
    // Both sizes must be non-zero: 1280 by 0 leaves the request off, and 0 by 0 cancels an earlier
    // one. Objects that already exist keep the adapters they listed when created.
    offscreenRequest = {width > 0 && height > 0, width, height};
}

}  // namespace d3d8gl

/*
 * Checks how the engine turns settings into a Direct3D 8 device, using a recording adapter in
 * place of a real one. A test alters the adapter, starts from GoodSettings, changes a few fields
 * and creates a context, then compares the recorded calls and their arguments. Run sorts the
 * result into a context, a null return with a reason, or an exception. Tables that need a new
 * engine for each case drop the contexts first, then the engine, and clear the log last. The
 * settings are passed by reference, so some tests also check what the engine wrote back into them.
 */
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "EngineFixture.h"

namespace {

// The fixed start of every initialisation message; the text is compared letter for letter, line
// break included.
const std::string kPrefix = "An error occured while initializing the 3D Engine\nReason: ";

D3DDISPLAYMODE Mode(UINT w, UINT h, UINT refresh, D3DFORMAT format) { return D3DDISPLAYMODE{w, h, refresh, format}; }

// The presentation parameters and behaviour flags of the last CreateDevice.
const RecordedCall& LastCreateDevice() {
    const RecordedCall* call = RecordCalls().Last(RecordOp::CreateDevice);
    EXPECT_NE(call, nullptr);
    // Stands in when no device was created, so the caller still gets a valid reference and the
    // test goes on after the failure noted above. It is static because the reference outlives this
    // call.
    static RecordedCall none;
    return call ? *call : none;
}

// What CreateContext did: a context, a null return with a reason, or an exception's reason.
struct Outcome {
    bool context = false;
    std::string failure;  // LastFailureReason after a null return
    std::string thrown;   // reason of an EngineInitException
};

// Adds Run to the fixture, so that a table can state the expected outcome as data whether creation
// succeeds, returns null or throws.
class CreateContextTest : public RecordingTest {
protected:
    // Creates a context through the fixture, which makes an engine if there is none and keeps the
    // context until it is cleared. Only EngineInitException is caught; another exception escapes
    // and fails the test.
    Outcome Run(EngineSettings& settings) {
        Outcome outcome;
        try {
            outcome.context = Create(settings) != nullptr;
            // The reason is read only after a null return; for a raised failure it comes from the
            // exception, and failure stays empty.
            if (!outcome.context) outcome.failure = engine->LastFailureReason();
        } catch (const EngineInitException& e) {
            // Checked here for each raised failure, so the tables need to compare only the bare
            // reason.
            EXPECT_EQ(e.Message(), kPrefix + e.Reason());
            outcome.thrown = e.Reason();
        }
        return outcome;
    }
};

TEST_F(CreateContextTest, BuildsPresentationParametersFromTheSettings) {
    // A 16-bit desktop differs from the 32-bit mode that the settings ask for, so the back buffer
    // format shows which of the two was used.
    Adapter().desktop = Mode(1280, 1024, 60, D3DFMT_R5G6B5);
    const struct {
        const char* label;
        std::function<void(EngineSettings&)> change;
        D3DFORMAT backBuffer;
        BOOL windowed;
        UINT refresh;
        UINT interval;
    } cases[] = {
        {"full screen", [](EngineSettings&) {}, D3DFMT_X8R8G8B8, FALSE, 60, D3DPRESENT_INTERVAL_IMMEDIATE},
        {"full screen with vsync", [](EngineSettings& s) { s.vsync = true; }, D3DFMT_X8R8G8B8, FALSE, 60,
         D3DPRESENT_INTERVAL_ONE},
        {"windowed takes the desktop format",
         [](EngineSettings& s) {
             s.fullscreen = false;
             // Vertical sync is on, yet the expected interval is DEFAULT and the refresh rate 0:
             // in a window neither setting reaches the device.
             s.vsync = true;
         },
         D3DFMT_R5G6B5, TRUE, 0, D3DPRESENT_INTERVAL_DEFAULT},
    };
    // The engine is not renewed between these cases, so its list of contexts grows and the newest
    // one must be at the back.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EngineSettings settings = GoodSettings();
        c.change(settings);
        GraphicsContext* context = Create(settings);
        ASSERT_NE(context, nullptr);
        EXPECT_EQ(engine->Contexts().back(), context);
        EXPECT_EQ(context->textureStageCount, static_cast<std::int32_t>(Adapter().caps.MaxSimultaneousTextures));
        EXPECT_NE(context->defaultRenderTarget, nullptr);
        EXPECT_NE(context->defaultDepthStencil, nullptr);

        const RecordedCall& call = LastCreateDevice();
        // The recorded arguments are in the order of the call: adapter, device type, behaviour
        // flags.
        EXPECT_EQ(call.args[0], 0u);
        EXPECT_EQ(call.args[1], static_cast<DWORD>(D3DDEVTYPE_HAL));
        EXPECT_EQ(call.args[2], D3DCREATE_HARDWARE_VERTEXPROCESSING);
        const D3DPRESENT_PARAMETERS& pp = call.payload.presentation;
        EXPECT_EQ(pp.BackBufferWidth, 800u);
        EXPECT_EQ(pp.BackBufferHeight, 600u);
        EXPECT_EQ(pp.BackBufferFormat, c.backBuffer);
        EXPECT_EQ(pp.BackBufferCount, 1u);
        EXPECT_EQ(pp.MultiSampleType, D3DMULTISAMPLE_NONE);
        EXPECT_EQ(pp.SwapEffect, D3DSWAPEFFECT_DISCARD);
        EXPECT_EQ(pp.hDeviceWindow, TestWindow());
        EXPECT_EQ(pp.Windowed, c.windowed);
        EXPECT_EQ(pp.EnableAutoDepthStencil, TRUE);
        EXPECT_EQ(pp.AutoDepthStencilFormat, D3DFMT_D24S8);
        EXPECT_EQ(pp.Flags, 0u);
        EXPECT_EQ(pp.FullScreen_RefreshRateInHz, c.refresh);
        EXPECT_EQ(pp.FullScreen_PresentationInterval, c.interval);
    }
}

TEST_F(CreateContextTest, EngineKeepsOnlyModesTheHardwareDeviceAccepts) {
    Adapter().modes = {Mode(640, 480, 60, D3DFMT_R5G6B5), Mode(640, 480, 60, D3DFMT_A8R8G8B8),
                       Mode(640, 480, 60, D3DFMT_X8R8G8B8), Mode(640, 480, 60, D3DFMT_A4R4G4B4)};
    // Accepts full-screen hardware modes only, with equal formats or an alpha back buffer on an
    // X8R8G8B8 display. Of the four modes above, R5G6B5 is refused by name and A4R4G4B4 because
    // its display format arrives as UNKNOWN, which leaves two.
    Adapter().checkDeviceType = [](D3DDEVTYPE type, D3DFORMAT display, D3DFORMAT backBuffer, BOOL windowed) {
        const bool ok = type == D3DDEVTYPE_HAL && !windowed && backBuffer != D3DFMT_R5G6B5 &&
                        (display == backBuffer || (display == D3DFMT_X8R8G8B8 && backBuffer == D3DFMT_A8R8G8B8));
        return ok ? D3D_OK : D3DERR_NOTAVAILABLE;
    };
    Engine& e = MakeEngine();
    ASSERT_EQ(e.AdapterCount(), 1u);
    const AdapterInfo& info = e.Adapter(0);
    // The alpha mode is checked as an X8R8G8B8 display with an A8R8G8B8 back buffer; a format
    // the engine has no bits for is checked as UNKNOWN and refused.
    EXPECT_EQ(info.modes, (std::vector<DisplayModeInfo>{{640, 480, 60, 32, 24, 8}, {640, 480, 60, 32, 24, 0}}));
    EXPECT_EQ(info.modeCount, 2u);
    // Each enumerated mode is asked about once, in order, whether or not it is kept.
    EXPECT_EQ(RecordCalls().Only({RecordOp::CheckDeviceType}),
              (RecordLog::List{
                  rec::CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, D3DFMT_R5G6B5, FALSE),
                  rec::CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, FALSE),
                  rec::CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, FALSE),
                  rec::CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_UNKNOWN, D3DFMT_A4R4G4B4, FALSE),
              }));
    EXPECT_EQ(info.caps.MaxSimultaneousTextures, Adapter().caps.MaxSimultaneousTextures);
    EXPECT_EQ(info.description, std::string(Adapter().identifier.Description));
    // The list holds the two modes that were kept, not the four the adapter offers. For an adapter
    // index that does not exist the result is null, as the last check shows.
    auto list = e.GetModeList(0);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Size(), 2u);
    EXPECT_EQ(e.GetModeList(1), nullptr);
}

// A mode has to match size, bit depth, refresh rate and alpha unless the matching don't-care bit
// is set. Where several remain, the highest refresh rate or largest depth wins, and equal ones go
// to the first enumerated.
TEST_F(CreateContextTest, ChoosesTheDisplayMode) {
    const std::vector<D3DDISPLAYMODE> standard = {
        Mode(640, 480, 60, D3DFMT_R5G6B5),   Mode(800, 600, 60, D3DFMT_R5G6B5),   Mode(800, 600, 85, D3DFMT_R5G6B5),
        Mode(800, 600, 60, D3DFMT_X8R8G8B8), Mode(800, 600, 85, D3DFMT_X8R8G8B8),
    };
    const struct {
        const char* label;
        std::vector<D3DDISPLAYMODE> modes;
        std::function<void(EngineSettings&)> change;
        D3DFORMAT backBuffer;  // UNKNOWN: "Requested video mode parameters not available"
        UINT refresh;
    } cases[] = {
        {"exact mode", standard, [](EngineSettings&) {}, D3DFMT_X8R8G8B8, 60},
        {"16 bits", standard, [](EngineSettings& s) { s.bpp = 16; }, D3DFMT_R5G6B5, 60},
        {"refresh not offered", standard, [](EngineSettings& s) { s.refresh = 75; }, D3DFMT_UNKNOWN, 0},
        {"no refresh line passes only refresh 0", standard, [](EngineSettings& s) { s.refresh = 0; }, D3DFMT_UNKNOWN,
         0},
        {"any refresh takes the highest", standard,
         [](EngineSettings& s) {
             s.refresh = 75;
             // With the rate left open, 800x600 in 32 bits is offered at 60 and 85 Hz, and 85 is
             // taken although 75 was asked for.
             s.dontcareabout = DontCareRefresh;
         },
         D3DFMT_X8R8G8B8, 85},
        {"any bpp takes the largest", standard,
         [](EngineSettings& s) {
             s.bpp = 24;
             // No mode has 24 bits, so the choice falls to the largest depth, 32. The refresh rate
             // is still binding, which leaves the 60 Hz mode.
             s.dontcareabout = DontCareBpp;
         },
         D3DFMT_X8R8G8B8, 60},
        {"bpp not offered", standard, [](EngineSettings& s) { s.bpp = 24; }, D3DFMT_UNKNOWN, 0},
        {"size not offered", standard,
         [](EngineSettings& s) {
             // None of the standard modes has this size, and no don't-care bit is set to relax it.
             s.width = 1024;
             s.height = 768;
         },
         D3DFMT_UNKNOWN, 0},
        {"windowed still needs a full-screen mode of that size",
         {Mode(640, 480, 60, D3DFMT_X8R8G8B8)},
         [](EngineSettings& s) { s.fullscreen = false; },
         D3DFMT_UNKNOWN,
         0},
        {"alpha required but none offered", standard, [](EngineSettings& s) { s.alpha = true; }, D3DFMT_UNKNOWN, 0},
        {"alpha not cared about", standard,
         [](EngineSettings& s) {
             // The same request without the bit, one case up, finds no mode, since X8R8G8B8
             // carries no alpha.
             s.alpha = true;
             s.dontcareabout = DontCareAlpha;
         },
         D3DFMT_X8R8G8B8, 60},
        {"16-bit tie takes the first enumerated",
         {Mode(800, 600, 60, D3DFMT_X1R5G5B5), Mode(800, 600, 60, D3DFMT_R5G6B5)},
         [](EngineSettings& s) { s.bpp = 16; },
         D3DFMT_X1R5G5B5,
         60},
        {"16-bit tie, other order",
         {Mode(800, 600, 60, D3DFMT_R5G6B5), Mode(800, 600, 60, D3DFMT_X1R5G5B5)},
         [](EngineSettings& s) { s.bpp = 16; },
         D3DFMT_R5G6B5,
         60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Contexts go before the engine, as in TearDown. The log is cleared after both, so that
        // calls made while they are destroyed do not count towards the next case.
        contexts.clear();
        engine.reset();
        RecordCalls().Clear();
        // Set while no engine exists; Run then makes one that enumerates these modes.
        Adapter().modes = c.modes;
        EngineSettings settings = GoodSettings();
        c.change(settings);
        const Outcome outcome = Run(settings);
        if (c.backBuffer == D3DFMT_UNKNOWN) {
            EXPECT_EQ(outcome.thrown, "Requested video mode parameters not available");
            // The choice of mode fails before a device is attempted, so the log must hold no
            // CreateDevice at all.
            EXPECT_EQ(RecordCalls().Count(RecordOp::CreateDevice), 0u);
            continue;
        }
        ASSERT_TRUE(outcome.context) << outcome.thrown << outcome.failure;
        const D3DPRESENT_PARAMETERS& pp = LastCreateDevice().payload.presentation;
        EXPECT_EQ(pp.BackBufferFormat, c.backBuffer);
        EXPECT_EQ(pp.FullScreen_RefreshRateInHz, c.refresh);
        // Depth and multisampling are checked against the chosen mode's format.
        const RecordedCall* check = RecordCalls().Last(RecordOp::CheckDeviceFormat);
        ASSERT_NE(check, nullptr);
        // Argument 2 of CheckDeviceFormat is the display format, which ties the depth check to the
        // mode just chosen.
        EXPECT_EQ(check->args[2], static_cast<DWORD>(c.backBuffer));
    }
}

// For each depth the format with stencil bits is tried first and the one without second. With the
// don't-care bit a failed depth is followed by the 16-bit pair: a request for 24 where only D16
// exists asks for D24S8, D24X8, D15S1 and D16 in turn.
TEST_F(CreateContextTest, ChoosesTheDepthFormat) {
    using Formats = std::vector<D3DFORMAT>;
    const struct {
        const char* label;
        Formats available;
        std::int32_t depth;
        bool dontCare;
        Formats checked;   // CheckDeviceFormat calls, in order
        D3DFORMAT chosen;  // UNKNOWN: no context
        // The depth settled on is written back: 0 becomes 32, and a fallback leaves 16 even when
        // that fails as well.
        std::int32_t depthAfter;
        // The same reason arrives in two ways. A depth that fails with no fallback tried gives a
        // null return, while a fallback that fails too is raised as an exception.
        const char* thrown;  // when CreateContext raises
    } cases[] = {
        {"32 prefers D24S8 over D32", {D3DFMT_D32, D3DFMT_D24S8}, 32, false, {D3DFMT_D24S8}, D3DFMT_D24S8, 32, nullptr},
        {"32 without stencil", {D3DFMT_D32}, 32, false, {D3DFMT_D24S8, D3DFMT_D32}, D3DFMT_D32, 32, nullptr},
        {"0 means 32", {D3DFMT_D32}, 0, false, {D3DFMT_D24S8, D3DFMT_D32}, D3DFMT_D32, 32, nullptr},
        {"24 without stencil", {D3DFMT_D24X8}, 24, false, {D3DFMT_D24S8, D3DFMT_D24X8}, D3DFMT_D24X8, 24, nullptr},
        {"16 with stencil", {D3DFMT_D15S1, D3DFMT_D16}, 16, false, {D3DFMT_D15S1}, D3DFMT_D15S1, 16, nullptr},
        {"24 falls back to 16 bits",
         {D3DFMT_D16, D3DFMT_D15S1},
         24,
         true,
         {D3DFMT_D24S8, D3DFMT_D24X8, D3DFMT_D15S1},
         D3DFMT_D15S1,
         16,
         nullptr},
        {"fallback to D16",
         {D3DFMT_D16},
         24,
         true,
         {D3DFMT_D24S8, D3DFMT_D24X8, D3DFMT_D15S1, D3DFMT_D16},
         D3DFMT_D16,
         16,
         nullptr},
        {"no fallback without the dontcare bit",
         {D3DFMT_D16},
         24,
         false,
         {D3DFMT_D24S8, D3DFMT_D24X8},
         D3DFMT_UNKNOWN,
         24,
         nullptr},
        {"16 unavailable has nothing to fall back to",
         {D3DFMT_D24S8},
         16,
         true,
         {D3DFMT_D15S1, D3DFMT_D16},
         D3DFMT_UNKNOWN,
         16,
         nullptr},
        {"fallback unavailable too",
         {},
         24,
         true,
         {D3DFMT_D24S8, D3DFMT_D24X8, D3DFMT_D15S1, D3DFMT_D16},
         D3DFMT_UNKNOWN,
         16,
         "Requested ZBuffer depth not available"},
        {"unknown depth", {D3DFMT_D24S8}, 20, false, {D3DFMT_UNKNOWN, D3DFMT_UNKNOWN}, D3DFMT_UNKNOWN, 20, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        contexts.clear();
        engine.reset();
        RecordCalls().Clear();
        Adapter().depthFormats = c.available;
        EngineSettings settings = GoodSettings();
        settings.zbufferdepth = c.depth;
        // The assignment replaces the whole mask, so no other relaxation can affect the result.
        if (c.dontCare) settings.dontcareabout = DontCareZBufferDepth;
        const Outcome outcome = Run(settings);

        RecordLog::List expectedChecks;
        // Rebuilds the exact calls, so a check too many, one missing or one out of order fails,
        // not just a wrong choice.
        for (D3DFORMAT f : c.checked) {
            expectedChecks.push_back(
                rec::CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, f));
        }
        EXPECT_EQ(RecordCalls().Only({RecordOp::CheckDeviceFormat}), expectedChecks);
        EXPECT_EQ(settings.zbufferdepth, c.depthAfter);
        if (c.thrown) {
            EXPECT_EQ(outcome.thrown, c.thrown);
        } else if (c.chosen == D3DFMT_UNKNOWN) {
            EXPECT_FALSE(outcome.context);
            EXPECT_TRUE(outcome.thrown.empty());
            EXPECT_EQ(outcome.failure, "Requested ZBuffer depth not available");
            // Without a depth format the engine must stop before it tries to create a device.
            EXPECT_EQ(RecordCalls().Count(RecordOp::CreateDevice), 0u);
        } else {
            ASSERT_TRUE(outcome.context) << outcome.thrown << outcome.failure;
            EXPECT_EQ(LastCreateDevice().payload.presentation.AutoDepthStencilFormat, c.chosen);
        }
    }
}

TEST_F(CreateContextTest, DeviceTypeComesFromTheSettings) {
    // Without a device line the type is 0, which no device accepts: every depth check fails.
    const struct {
        const char* label;
        DWORD device;
        // With the depth bit set the 16-bit fallback is tried and fails too, which turns the null
        // return into an exception, as in the depth table.
        std::uint16_t dontCare;
        bool created;
        const char* thrown;
    } cases[] = {
        {"reference rasteriser", 2, 0, true, nullptr},
        {"no device line", 0, 0, false, nullptr},
        {"no device line, any depth", 0, DontCareZBufferDepth, false, "Requested ZBuffer depth not available"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        contexts.clear();
        engine.reset();
        RecordCalls().Clear();
        EngineSettings settings = GoodSettings();
        settings.device = c.device;
        settings.dontcareabout = c.dontCare;
        const Outcome outcome = Run(settings);
        EXPECT_EQ(outcome.context, c.created);
        // Both calls carry the device type as argument 1. CheckDeviceType is left out because the
        // mode list is built by asking for the hardware device, whatever the settings say.
        for (const RecordedCall& call : RecordCalls().Only({RecordOp::CheckDeviceFormat, RecordOp::CreateDevice})) {
            EXPECT_EQ(call.args[1], c.device) << call;
        }
        EXPECT_EQ(RecordCalls().Count(RecordOp::CreateDevice), c.created ? 1u : 0u);
        // A null thrown stands for no exception, which Run reports as an empty string.
        EXPECT_EQ(outcome.thrown, c.thrown ? c.thrown : "");
    }
}

TEST_F(CreateContextTest, ChoosesTheSampleCount) {
    const struct {
        const char* label;
        std::vector<UINT> accepted;
        bool antialiasing, best, dontCare, fullscreen;
        // The counts asked about, in order. The search for the best stops at the first one
        // accepted, so with 2 and 4 on offer it ends at 4 and 2 is never asked about.
        std::vector<DWORD> tried;
        // 0 means no multisampling. With the don't-care bit a refused request ends there; "speed"
        // asks for 2 alone and does not move on to 4.
        DWORD samples;
        bool throws;
    } cases[] = {
        {"off", {2, 4}, false, false, false, true, {}, 0, false},
        {"best takes the largest from 16 down",
         {2, 4},
         true,
         true,
         false,
         true,
         {16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4},
         4,
         false},
        {"speed takes exactly 2", {2, 4}, true, false, false, true, {2}, 2, false},
        {"2 refused", {4}, true, false, false, true, {2}, 0, true},
        {"2 refused, any mode will do", {4}, true, false, true, true, {2}, 0, false},
        {"none accepted, any mode will do",
         {},
         true,
         true,
         true,
         false,
         {16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1},
         0,
         false},
        {"none accepted",
         {},
         true,
         true,
         false,
         false,
         {16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1},
         0,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        contexts.clear();
        engine.reset();
        RecordCalls().Clear();
        Adapter().sampleCounts = c.accepted;
        EngineSettings settings = GoodSettings();
        settings.antialiasing = c.antialiasing;
        settings.antialiasingBest = c.best;
        settings.fullscreen = c.fullscreen;
        if (c.dontCare) settings.dontcareabout = DontCareAaMode;
        const Outcome outcome = Run(settings);

        RecordLog::List expectedChecks;
        for (DWORD n : c.tried) {
            // The fourth argument says whether the device is windowed, the inverse of fullscreen;
            // the two cases with nothing accepted cover TRUE.
            expectedChecks.push_back(rec::CheckDeviceMultiSampleType(
                0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, c.fullscreen ? FALSE : TRUE, static_cast<D3DMULTISAMPLE_TYPE>(n)));
        }
        EXPECT_EQ(RecordCalls().Only({RecordOp::CheckDeviceMultiSampleType}), expectedChecks);
        if (c.throws) {
            EXPECT_EQ(outcome.thrown, "Requested Antialiasing mode not available");
            // A raised failure leaves no device whose parameters could be compared.
            continue;
        }
        ASSERT_TRUE(outcome.context) << outcome.thrown << outcome.failure;
        EXPECT_EQ(LastCreateDevice().payload.presentation.MultiSampleType, static_cast<D3DMULTISAMPLE_TYPE>(c.samples));
    }
}

// Without the don't-care bit the request is binding: software is used when asked for, and missing
// hardware is a failure. With the bit the adapter decides and the request is ignored in both
// directions.
TEST_F(CreateContextTest, VertexProcessing) {
    const struct {
        const char* label;
        bool hardware, tnl, dontCare;
        bool created;
        // The setting is brought into line with what was used: a request for hardware ends as
        // false on an adapter without it, and one for software ends as true where hardware exists.
        bool tnlAfter;
        // Compared only when a device was created, so the 0 in the failing case is a filler.
        DWORD behaviour;
    } cases[] = {
        {"hardware asked and offered", true, true, false, true, true, D3DCREATE_HARDWARE_VERTEXPROCESSING},
        {"software asked", true, false, false, true, false, D3DCREATE_SOFTWARE_VERTEXPROCESSING},
        {"hardware asked, not offered", false, true, false, false, true, 0},
        {"dontcare takes software where there is no hardware", false, true, true, true, false,
         D3DCREATE_SOFTWARE_VERTEXPROCESSING},
        {"dontcare takes hardware where there is", true, false, true, true, true, D3DCREATE_HARDWARE_VERTEXPROCESSING},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        contexts.clear();
        engine.reset();
        RecordCalls().Clear();
        // Both branches write the bit, because the adapter keeps the change made for the case
        // before.
        if (c.hardware) {
            Adapter().caps.DevCaps |= D3DDEVCAPS_HWTRANSFORMANDLIGHT;
        } else {
            Adapter().caps.DevCaps &= ~D3DDEVCAPS_HWTRANSFORMANDLIGHT;
        }
        EngineSettings settings = GoodSettings();
        settings.tnl = c.tnl;
        if (c.dontCare) settings.dontcareabout = DontCareTnl;
        const Outcome outcome = Run(settings);
        EXPECT_EQ(outcome.context, c.created);
        EXPECT_EQ(settings.tnl, c.tnlAfter);
        if (c.created) {
            // Argument 2 of CreateDevice holds the behaviour flags.
            EXPECT_EQ(LastCreateDevice().args[2], c.behaviour);
        } else {
            EXPECT_EQ(outcome.failure, "Hardware transform and lighting not available");
            // Nothing else was looked at.
            EXPECT_EQ(RecordCalls().Count(RecordOp::CheckDeviceFormat), 0u);
        }
    }
}

// When a device is refused for too many back buffers, Direct3D lowers the count in the parameters.
// The engine tries once more with that count, but only if it was lowered and the don't-care bit
// allows it.
TEST_F(CreateContextTest, FlipChainRetry) {
    const struct {
        const char* label;
        UINT maxBackBuffers;
        // The fault in the fourth case hits the first creation, which leaves the count at 2 and so
        // gives no reason to retry. In the last case the first creation is refused for its count
        // and the fault hits the second.
        std::optional<RecordFault> fault;
        bool dontCare;
        // The count passed to each attempt, so {2, 1} is one refusal and one retry with the
        // lowered number.
        std::vector<UINT> countsTried;
        bool created;
    } cases[] = {
        {"triple buffering accepted", 2, std::nullopt, false, {2}, true},
        {"lowered count taken when allowed", 1, std::nullopt, true, {2, 1}, true},
        {"lowered count refused without the dontcare bit", 1, std::nullopt, false, {2}, false},
        {"failure without a lowered count is not retried",
         2,
         RecordFault{RecordOp::CreateDevice, 0, 1, D3DERR_NOTAVAILABLE},
         true,
         {2},
         false},
        {"retry fails too", 1, RecordFault{RecordOp::CreateDevice, 1, 1, D3DERR_NOTAVAILABLE}, true, {2, 1}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        contexts.clear();
        engine.reset();
        RecordCalls().Clear();
        // Faults stay in the list from case to case, so an old one could strike the wrong creation
        // if it were not removed.
        RecordConfig().faults.clear();
        Adapter().maxBackBufferCount = c.maxBackBuffers;
        if (c.fault) RecordConfig().faults.push_back(*c.fault);
        EngineSettings settings = GoodSettings();
        settings.flipchain = 2;
        if (c.dontCare) settings.dontcareabout = DontCareFlipChain;
        const Outcome outcome = Run(settings);

        std::vector<UINT> tried;
        for (const RecordedCall& call : RecordCalls().Only({RecordOp::CreateDevice})) {
            // The log keeps the count as it was passed in, which is why the first attempt still
            // shows 2 after it has been lowered to 1.
            tried.push_back(call.payload.presentation.BackBufferCount);
        }
        EXPECT_EQ(tried, c.countsTried);
        EXPECT_EQ(outcome.context, c.created);
        if (!c.created) {
            // Each failure here is raised, not returned as null, so the reason is looked for in
            // the exception.
            EXPECT_EQ(outcome.thrown, "Could not create Direct3D device");
        }
    }
    // The last case puts a fault in the list, and it is removed before the test ends.
    RecordConfig().faults.clear();
}

TEST_F(CreateContextTest, ReasonsAndMessages) {
    // Every raised reason reaches the user as the one message form.
    {
        RecordConfig().createFails = true;
        try {
            // The constructor itself raises the failure, so no call on the engine is needed.
            Engine e;
            FAIL() << "no exception";
        } catch (const EngineInitException& ex) {
            EXPECT_EQ(ex.Message(), kPrefix + "DirectX 8.1 is required to run this program");
        }
        // Later creations in this test run need Direct3D to be available again.
        RecordConfig().createFails = false;
    }
    try {
        // The reader of the settings file is a free function and needs no engine, yet its failure
        // has to carry the same prefix.
        ReadConfiguration("missing/k3dinit.conf");
        FAIL() << "no exception";
    } catch (const EngineException& ex) {
        EXPECT_EQ(ex.Message(), kPrefix + "Could not open configuration file");
    }
    // The other four are checked above through Run, which compares Message with the reason.
}

TEST_F(CreateContextTest, NoContextForAMissingAdapter) {
    Engine& e = MakeEngine();
    EngineSettings settings = GoodSettings();
    // Called on the engine directly because the fixture's Create passes adapter 0. Index 1 is one
    // past the single adapter, and the result is a null return with a reason, not an exception.
    EXPECT_EQ(e.CreateContext(TestWindow(), 1, settings), nullptr);
    EXPECT_EQ(e.LastFailureReason(), "Graphics adapter 1 not present");
    EXPECT_TRUE(e.Contexts().empty());

    // Runs on the same engine, since MakeEngine has already stored it. A successful creation has
    // to clear the reason left by the failure before it.
    GraphicsContext* context = Create(settings);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(e.LastFailureReason(), "");
}

// The order of the calls is part of what is checked. A state that is sent twice, such as the
// culling mode, must appear twice.
TEST_F(CreateContextTest, AppliesTheWorkingStates) {
    EngineSettings settings = GoodSettings();
    GraphicsContext* context = Create(settings);
    ASSERT_NE(context, nullptr);
    // The expected list below is written out for four texture stages, so another count would make
    // the comparison meaningless.
    ASSERT_EQ(context->textureStageCount, 4);

    Matrix4x4 projection;
    // These numbers have to be the ones the engine uses, as the resulting matrix is compared both
    // with the recorded transform and with the copy kept in the context.
    Perspective(projection, 0.7853982f, 1.3333334f, 1.0f, 10000.0f);
    RecordLog::List expected{
        rec::RenderState(D3DRS_LOCALVIEWER, TRUE),
        rec::RenderState(D3DRS_CULLMODE, D3DCULL_CCW),  // SetFrontFace (2) while culling is on
        rec::RenderState(D3DRS_CULLMODE, D3DCULL_CCW),  // SetCulling (true)
        rec::RenderState(D3DRS_LIGHTING, TRUE),
        rec::RenderState(D3DRS_COLORVERTEX, FALSE),
        rec::RenderState(D3DRS_AMBIENT, 0xFF000000u),
    };
    // Bilinear filtering while mip-mapping is still off sends no mip filter ...
    for (DWORD s = 0; s < 4; ++s) {
        // The three filters are sent stage by stage, not filter by filter, so the loop has to run
        // over the stages.
        expected.push_back(rec::StageState(s, D3DTSS_MINFILTER, D3DTEXF_LINEAR));
        expected.push_back(rec::StageState(s, D3DTSS_MAGFILTER, D3DTEXF_LINEAR));
        expected.push_back(rec::StageState(s, D3DTSS_MIPFILTER, D3DTEXF_NONE));
    }
    // ... until mip-mapping is switched on with the remembered point filter.
    for (DWORD s = 0; s < 4; ++s) expected.push_back(rec::StageState(s, D3DTSS_MIPFILTER, D3DTEXF_POINT));
    expected.push_back(rec::Transform(D3DTS_WORLD, ToD3D(Matrix4x4())));
    expected.push_back(rec::RenderState(D3DRS_SPECULARENABLE, TRUE));
    expected.push_back(rec::Transform(D3DTS_PROJECTION, ToD3D(projection)));

    // Only these three kinds of call are compared, so texture creation and other calls between
    // them do not disturb the list.
    EXPECT_EQ(RecordCalls().Only({RecordOp::SetRenderState, RecordOp::SetTextureStageState, RecordOp::SetTransform}),
              expected);
    // The context keeps its own record of the working states, and it must agree with what was sent
    // to the device.
    EXPECT_EQ(context->primitiveType, D3DPT_TRIANGLELIST);
    EXPECT_TRUE(context->cullingEnabled);
    EXPECT_TRUE(context->mipmapping);
    EXPECT_FALSE(context->billboard);
    EXPECT_EQ(context->mipFilter, D3DTEXF_POINT);
    EXPECT_TRUE(context->projection == projection);

    // The texture manager (and its stock textures) is made with the device ready, before the
    // working states are applied.
    EXPECT_NE(context->GetTextureManager(), nullptr);
    const RecordLog::List& calls = RecordCalls().Calls();
    // firstState starts past the end to mean not found yet, while 0 does the same for surfaces. If
    // no texture were created, lastTexture would stay 0 and the first comparison below would fail.
    std::size_t lastTexture = 0, firstState = calls.size(), surfaces = 0;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        // Overwritten at each match and so ends at the last texture, while the two lines after it
        // keep the first match.
        if (calls[i].op == RecordOp::CreateTexture) lastTexture = i;
        if (calls[i].op == RecordOp::SetRenderState && firstState == calls.size()) firstState = i;
        if (calls[i].op == RecordOp::GetDepthStencilSurface && surfaces == 0) surfaces = i;
    }
    EXPECT_GT(lastTexture, surfaces);
    EXPECT_LT(lastTexture, firstState);
}

}  // namespace

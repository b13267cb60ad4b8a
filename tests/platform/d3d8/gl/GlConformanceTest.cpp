// The shared device suite on the OpenGL device, offscreen.
#include "tests/platform/d3d8/DeviceConformance.h"

namespace {

struct GlDeviceUnderTest {
    static constexpr const char* kName = "gl";
    static constexpr bool kDrawsPixels = true;
    static constexpr bool kBackBufferAlwaysLocks = true;
    static void Start() {}
    static void Finish() {}
    static HWND Window(UINT, UINT) { return nullptr; }  // offscreen here; the window tests have one
};

}  // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(Gl, DeviceConformance, GlDeviceUnderTest);

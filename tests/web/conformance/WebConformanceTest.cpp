// The shared device suite on the OpenGL device in the browser: OpenGL ES 3.0 on the page's
// WebGL2 context. Run in headless Chromium by tests/web/run.mjs, which reads the summary.
#include "tests/platform/d3d8/DeviceConformance.h"

namespace {

struct WebGlDeviceUnderTest {
    static constexpr const char* kName = "gles";
    static constexpr bool kDrawsPixels = true;
    static constexpr bool kBackBufferAlwaysLocks = true;
    static void Start() {}
    static void Finish() {}
    static HWND Window(UINT, UINT) { return nullptr; }  // the page's one canvas is the show's
};

}  // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(WebGl, DeviceConformance, WebGlDeviceUnderTest);

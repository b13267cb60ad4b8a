// The shared device suite on the OpenGL device, offscreen.
#include "tests/platform/d3d8/DeviceConformance.h"
#include "tests/platform/d3d8/OffscreenGlDevice.h"

namespace {

struct GlDeviceUnderTest : OffscreenGlDevice {
    static constexpr const char* kName = "gl";
};

}  // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(Gl, DeviceConformance, GlDeviceUnderTest);

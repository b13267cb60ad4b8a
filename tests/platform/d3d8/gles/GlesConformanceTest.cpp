// The shared device suite on the OpenGL device speaking OpenGL ES 3.0, offscreen.
#include "tests/platform/d3d8/DeviceConformance.h"
#include "tests/platform/d3d8/OffscreenGlDevice.h"

namespace {

struct GlesDeviceUnderTest : OffscreenGlDevice {
    static constexpr const char* kName = "gles";
};

}  // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(Gles, DeviceConformance, GlesDeviceUnderTest);

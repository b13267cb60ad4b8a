// The shared device suite on the recording device.
#include "tests/platform/d3d8/DeviceConformance.h"
#include "tests/support/RecordTestSupport.h"

namespace {

// Runs the shared typed device suite against the recording device, with one file-wide leak check
// spanning Start and Finish, which resets the configuration before looking for leaks.
RecordLeakCheck leaks;

struct RecordDeviceUnderTest {
    static constexpr const char* kName = "record";
    static constexpr bool kDrawsPixels = false;
    static constexpr bool kBackBufferAlwaysLocks = false;
    static void Start() { leaks.Start(); }
    static void Finish() {
        ResetRecordConfig();
        leaks.ExpectNoLeaks();
    }
    // A window the configuration names: only its handle and client area exist.
    static HWND Window(UINT width, UINT height) {
        const HWND window = reinterpret_cast<HWND>(0x5EED);
        RecordConfig().windows.push_back({window, width, height});
        return window;
    }
};

}  // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(Record, DeviceConformance, RecordDeviceUnderTest);

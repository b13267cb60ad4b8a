// Every device is linked into this program: each is made by its name, whatever the link order,
// and the process's choice goes before the environment's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/d3d8/d3d8.h"
#include "platform/d3d8/d3d8devices.h"
#include "platform/d3d8/d3d8extras.h"
#include "tests/support/DevicePresentation.h"

namespace {

// The description of adapter 0 tells the tests which back end made an object. A failed query gives
// an empty string, which compares unequal to "Record Adapter".
std::string AdapterDescription(IDirect3D8* d3d) {
    D3DADAPTER_IDENTIFIER8 id{};
    if (d3d->GetAdapterIdentifier(0, 0, &id) != D3D_OK) return {};
    return id.Description;
}

// Keeps the environment's and the process's choice as they were for the other tests.
class DeviceTable : public ::testing::Test {
protected:
    void SetUp() override {
        const char* setting = std::getenv("LUMARE_D3D8_DEVICE");
        // Copied at once: the tests call setenv and unsetenv, after which the pointer getenv
        // returned may no longer hold the old value.
        if (setting) saved_ = setting;
        // Kept beside the text so that a variable set to nothing and a variable not set at all are
        // each put back as they were.
        hadSetting_ = setting != nullptr;
    }
    // googletest runs this after a fatal failure in the body too, so a test that stops at an
    // ASSERT midway leaves neither its choice nor its variable to the next one.
    void TearDown() override {
        D3D8UseDevice("");
        if (hadSetting_) {
            setenv("LUMARE_D3D8_DEVICE", saved_.c_str(), 1);
        } else {
            unsetenv("LUMARE_D3D8_DEVICE");
        }
    }
    std::string saved_;
    bool hadSetting_ = false;
};

}  // namespace

TEST_F(DeviceTable, EveryBackEndIsMadeByItsNameAndTheShowsComesFirst) {
    // Fatal, because the next line reads entry 0.
    ASSERT_GE(D3D8Backends().size(), 2u);
    EXPECT_STREQ(D3D8Backends()[0].name, "gl");
    for (const D3D8Backend& backend : D3D8Backends()) {
        SCOPED_TRACE(backend.name);
        // Compared by address: the lookup has to return the table's own entry. Two entries sharing
        // a name would fail here, since one name can find just one of them.
        EXPECT_EQ(D3D8FindBackend(backend.name), &backend);
        // Bit and pointer must agree both ways, so a caller that has tested the bit may call the
        // pointer.
        EXPECT_EQ((backend.supports & kD3D8OffscreenAdapter) != 0, backend.useOffscreenAdapter != nullptr);
        EXPECT_EQ(Direct3DCreate8ByName(backend.name, 120), nullptr) << "only the 8.1 SDK version";
    }
    IDirect3D8* record = Direct3DCreate8ByName("record", D3D_SDK_VERSION);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(AdapterDescription(record), "Record Adapter");
    IDirect3D8* gl = Direct3DCreate8ByName("gl", D3D_SDK_VERSION);
    ASSERT_NE(gl, nullptr);
    EXPECT_NE(AdapterDescription(gl), "Record Adapter");
    EXPECT_EQ(gl->Release(), 0u);
    EXPECT_EQ(record->Release(), 0u);
    EXPECT_EQ(D3D8FindBackend("GL"), nullptr);
    EXPECT_EQ(Direct3DCreate8ByName("vulkan", D3D_SDK_VERSION), nullptr);
}

TEST_F(DeviceTable, TheProcesssChoiceGoesBeforeTheEnvironmentsAndABadNameMakesNothing) {
    struct Case {
        const char* environment;  // null: unset
        const char* chosen;       // "": none
        const char* inUse;
        bool makes;
    };
    // The fourth row, for example, has "gl" in the environment and "record" chosen, and "record"
    // wins. In the sixth the unknown name is still reported as in use and creation returns null;
    // it does not fall back to "gl".
    const Case cases[] = {
        {nullptr, "", "gl", true},
        {"record", "", "record", true},
        {"record", "gl", "gl", true},
        {"gl", "record", "record", true},
        {"", "", "gl", true},
        {"nonsense", "", "nonsense", false},
        {"nonsense", "record", "record", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.environment ? c.environment : "(unset)") + " / " + c.chosen);
        if (c.environment) {
            setenv("LUMARE_D3D8_DEVICE", c.environment, 1);
        } else {
            unsetenv("LUMARE_D3D8_DEVICE");
        }
        ASSERT_TRUE(D3D8UseDevice(c.chosen));
        EXPECT_EQ(D3D8DeviceInUse(), c.inUse);
        IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
        EXPECT_EQ(d3d != nullptr, c.makes);
        if (d3d) {
            // One side is wrapped in std::string because == on two char pointers would compare
            // addresses.
            EXPECT_EQ(AdapterDescription(d3d) == "Record Adapter", std::string(c.inUse) == "record");
            d3d->Release();
        }
    }
    ASSERT_TRUE(D3D8UseDevice("record"));
    EXPECT_FALSE(D3D8UseDevice("nonsense"));
    EXPECT_EQ(D3D8DeviceInUse(), "record") << "a refused name changes nothing";
}

TEST_F(DeviceTable, OnlyTheOpenGlDeviceAnswersTheExtrasQuery) {
    EXPECT_EQ(D3D8QueryExtras(nullptr), nullptr);
    for (const D3D8Backend& backend : D3D8Backends()) {
        SCOPED_TRACE(backend.name);
        IDirect3D8* d3d = Direct3DCreate8ByName(backend.name, D3D_SDK_VERSION);
        ASSERT_NE(d3d, nullptr);
        D3DPRESENT_PARAMETERS pp = WindowedPresentation(16, 16);
        IDirect3DDevice8* device = nullptr;
        if (d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device) !=
            D3D_OK) {
            // GTEST_SKIP returns from the test, so the adapter object has to be released before
            // it.
            d3d->Release();
            GTEST_SKIP() << backend.name << ": no device on this machine";
        }
        const bool offered = (backend.supports & kD3D8DeviceExtras) != 0;
        EXPECT_EQ(D3D8QueryExtras(device) != nullptr, offered);
        D3D8GlStats stats;
        EXPECT_EQ(D3D8GlGetStats(device, &stats), offered);
        EXPECT_EQ(D3D8GlSetWarmUp(device, false), offered);
        EXPECT_EQ(D3D8GlFinish(device), offered);
        if (!offered) {
            EXPECT_TRUE(D3D8GlRecordedStates(device).empty());
            EXPECT_FALSE(D3D8GlPrepareStates(device, nullptr, 0));
        }
        // A count of 0 also shows that the extras query added no reference to the device.
        EXPECT_EQ(device->Release(), 0u);
        EXPECT_EQ(d3d->Release(), 0u);
    }
}

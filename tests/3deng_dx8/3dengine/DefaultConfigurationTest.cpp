// The configuration the show ships with must start on cards other than the one it was tried on:
// its relaxations cover what a modest or unusual adapter lacks.
#include <functional>
#include <string>
#include <vector>

#include "EngineFixture.h"

namespace {

// One way in which an adapter differs from the default recording adapter; the label becomes part
// of the test name.
struct ModestAdapter {
    const char* label;
    std::function<void(RecordAdapter&)> change;
};

class DefaultConfigurationTest : public RecordingTest, public ::testing::WithParamInterface<ModestAdapter> {};

TEST_P(DefaultConfigurationTest, StartsWindowed) {
    // Has to come before MakeEngine, so that the engine sees the adapter already altered.
    GetParam().change(Adapter());
    // A local copy is needed because Create takes the settings by reference and may write the
    // values it settled on back into them.
    EngineSettings settings = MakeEngine().ReadConfiguration(LUMARE_SOURCE_DIR "/app/k3dinit.conf");
    EXPECT_FALSE(settings.fullscreen);
    GraphicsContext* context = Create(settings);
    ASSERT_NE(context, nullptr) << engine->LastFailureReason();
}

const ModestAdapter kAdapters[] = {
    {"Typical", [](RecordAdapter&) {}},
    {"NoHardwareTransform", [](RecordAdapter& a) { a.caps.DevCaps &= ~DWORD(D3DDEVCAPS_HWTRANSFORMANDLIGHT); }},
    {"SixteenBitDepthOnly", [](RecordAdapter& a) { a.depthFormats = {D3DFMT_D16}; }},
    {"SixteenBitModesAt75Hz",
     [](RecordAdapter& a) {
         // Even a windowed start needs a full-screen mode that matches, and none here has 32 bits
         // or 60 Hz.
         a.modes = {{640, 480, 75, D3DFMT_R5G6B5}, {800, 600, 75, D3DFMT_R5G6B5}, {1024, 768, 75, D3DFMT_R5G6B5}};
     }},
    {"NoMultisampling", [](RecordAdapter& a) { a.sampleCounts.clear(); }},
    {"OneBackBufferAtMost", [](RecordAdapter& a) { a.maxBackBufferCount = 1; }},
};

INSTANTIATE_TEST_SUITE_P(Adapters, DefaultConfigurationTest, ::testing::ValuesIn(kAdapters),
                         [](const ::testing::TestParamInfo<ModestAdapter>& info) {
                             // GoogleTest accepts no blanks in these names, hence the run-together
                             // labels.
                             return std::string(info.param.label);
                         });

}  // namespace

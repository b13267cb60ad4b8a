// lumare-capture run as a user runs it: the same range twice gives the same pictures and sound,
// frames run without being drawn leave the later frames exactly as drawing them does, and a few
// times of the show match the stored reference frames.
//
// The reference frames (golden/) are remade, on purpose only, with
//     LUMARE_UPDATE_GOLDEN=1 ctest --test-dir build -R CaptureGolden
// after a change that is meant to change the picture; look at them before committing them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/ScratchDirectory.h"
#include "tools/capture/Image.h"

namespace fs = std::filesystem;

namespace {

const fs::path kShow = fs::path(LUMARE_BUILD_DIR) / "show";
const fs::path kGolden = fs::path(LUMARE_SOURCE_DIR) / "tests/tools/capture/golden";

// The golden frames: small, ten frames a second, times spread over both effects.
const char* const kGoldenSize = "160x120";
const char* const kGoldenFps = "10";
const std::vector<std::string> kGoldenTimes = {"5", "12", "30", "44.5", "50", "75", "100"};

// Pictures from another Mesa version differ a little at edges; anything more is a change.
constexpr int kChannelTolerance = 24;
constexpr double kMaxDifferingShare = 0.005;
constexpr double kMaxMeanDifference = 1.5;

bool ShowHasData() { return fs::exists(kShow / "data/tourta.3ds") && fs::exists(kShow / "data/orvennia.3ds"); }

// The exit status; the output goes to `log` and is printed when the run fails.
// `environment`: settings put before the command (VAR=value ...).
int Capture(const std::string& args, const fs::path& log, const std::string& environment = "") {
    const std::string command = environment + (environment.empty() ? "" : " ") + "\"" + LUMARE_CAPTURE_EXE + "\" " +
                                args + " > \"" + log.string() + "\" 2>&1";
    const int status = std::system(command.c_str());
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (code != 0) {
        std::ifstream in(log);
        ADD_FAILURE() << "lumare-capture " << args << " ended with " << code << ":\n" << in.rdbuf();
    }
    return code;
}

std::string Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string StillName(const std::string& seconds) {
    char name[48];
    std::snprintf(name, sizeof name, "still-%07.3f.png", std::stod(seconds));
    return name;
}

std::string Join(const std::vector<std::string>& times) {
    std::string out;
    for (const std::string& t : times) out += (out.empty() ? "" : ",") + t;
    return out;
}

class Capture_ : public ::testing::Test {
protected:
    void SetUp() override {
        // The show stops at start-up without its scenes; the build generates them.
        if (!ShowHasData()) GTEST_SKIP() << "the show's data is not generated in " << kShow;
        scratch.Enter("capture");
        entered = true;
    }
    void TearDown() override {
        if (entered) scratch.Leave();
    }

    ScratchDirectory scratch;
    bool entered = false;
    const fs::path show = kShow;
};

TEST_F(Capture_, TwoCapturesOfARangeAreIdenticalAndUndrawnLeadInChangesNothing) {
    const bool sound = fs::exists(show / "data/ZEP-MOON.XM");
    const std::string common = "--show \"" + show.string() + "\" --size 160x120 --fps 20 --stills 44.5,45.5 ";
    const std::string wav = sound ? " --wav " : "";
    ASSERT_EQ(Capture(common + "--from 44 --to 46 --out a" + (sound ? wav + "a.wav" : ""), "a.log"), 0);
    ASSERT_EQ(Capture(common + "--from 44 --to 46 --out b" + (sound ? wav + "b.wav" : ""), "b.log"), 0);
    // Every frame drawn from the start.
    ASSERT_EQ(Capture(common + "--from 0 --to 46 --out c", "c.log"), 0);
    for (const char* still : {"still-044.500.png", "still-045.500.png"}) {
        SCOPED_TRACE(still);
        const std::string a = Bytes(fs::path("a") / still);
        ASSERT_FALSE(a.empty());
        EXPECT_TRUE(a == Bytes(fs::path("b") / still)) << "two captures differ";
        EXPECT_TRUE(a == Bytes(fs::path("c") / still)) << "frames run without drawing changed a later frame";
    }
    if (sound) {
        const std::string a = Bytes("a.wav");
        EXPECT_EQ(a.size(), 44u + 2 * 44100 * 4);
        EXPECT_TRUE(a == Bytes("b.wav")) << "two renderings of the sound differ";
    }
    EXPECT_TRUE(fs::exists("a/sheet.png"));
    EXPECT_TRUE(fs::exists("a/report.json"));
    EXPECT_TRUE(fs::exists("a/frames.csv"));
    EXPECT_TRUE(fs::exists("a/report.png"));
}

// By default a still is the show drawn at twice the size and box-filtered down: exactly the
// plain still of twice the size, reduced.
TEST_F(Capture_, StillsAreAntialiasedByDefault) {
    const std::string common = "--show \"" + show.string() + "\" --fps 10 --from 0 --to 0 --stills 5 ";
    ASSERT_EQ(Capture(common + "--size 160x120 --out aa", "aa.log"), 0);
    ASSERT_EQ(Capture(common + "--size 320x240 --no-aa --out plain", "plain.log"), 0);
    ASSERT_EQ(Capture(common + "--size 160x120 --no-aa --out small", "small.log"), 0);
    RgbImage aa, plain, small;
    std::string error;
    ASSERT_TRUE(ReadPng("aa/still-005.000.png", aa, error)) << error;
    ASSERT_TRUE(ReadPng("plain/still-005.000.png", plain, error)) << error;
    ASSERT_TRUE(ReadPng("small/still-005.000.png", small, error)) << error;
    std::vector<std::uint8_t> bgrx(plain.pixels.size() / 3 * 4, 255), reduced;
    for (std::size_t i = 0, j = 0; i < plain.pixels.size(); i += 3, j += 4) {
        bgrx[j] = plain.pixels[i + 2];
        bgrx[j + 1] = plain.pixels[i + 1];
        bgrx[j + 2] = plain.pixels[i];
    }
    ReduceBgrx(bgrx.data(), 160, 120, 2, reduced);
    EXPECT_TRUE(FromBgrx(reduced.data(), 160, 120).pixels == aa.pixels) << "not the reduced picture of twice the size";
    EXPECT_FALSE(small.pixels == aa.pixels) << "the default still is the plain one";
}

// A reference frame and a new one agree when few pixels differ beyond the channel tolerance
// and the mean difference is small. On failure the new frame and an amplified difference are
// kept under the build folder.
TEST_F(Capture_, CaptureGoldenFramesMatchTheReferences) {
    const bool update = std::getenv("LUMARE_UPDATE_GOLDEN") != nullptr;
    if (!update && !fs::exists(kGolden / StillName(kGoldenTimes[0]))) {
        GTEST_SKIP() << "no reference frames in " << kGolden << "; make them with LUMARE_UPDATE_GOLDEN=1";
    }
    // The plain frames: the references show the show's own pictures, not the capture's filter.
    const std::string args = "--show \"" + kShow.string() + "\" --size " + kGoldenSize + " --fps " + kGoldenFps +
                             " --no-aa --from 0 --to 0 --stills " + Join(kGoldenTimes) + " --out frames";
    ASSERT_EQ(Capture(args, "capture.log"), 0);
    const fs::path failures = fs::path(LUMARE_BUILD_DIR) / "golden-failures";
    for (const std::string& t : kGoldenTimes) {
        SCOPED_TRACE(t + " s");
        const std::string name = StillName(t);
        if (update) {
            fs::create_directories(kGolden);
            fs::copy_file(fs::path("frames") / name, kGolden / name, fs::copy_options::overwrite_existing);
            std::printf("updated %s\n", (kGolden / name).c_str());
            continue;
        }
        RgbImage now, reference;
        std::string error;
        ASSERT_TRUE(ReadPng((fs::path("frames") / name).string(), now, error)) << error;
        ASSERT_TRUE(ReadPng((kGolden / name).string(), reference, error)) << error;
        ASSERT_EQ(now.width, reference.width);
        ASSERT_EQ(now.height, reference.height);
        RgbImage diff(now.width, now.height);
        std::size_t differing = 0;
        double total = 0.0;
        for (std::size_t i = 0; i < now.pixels.size(); i += 3) {
            int worst = 0;
            for (int c = 0; c < 3; ++c) {
                const int d = std::abs(now.pixels[i + c] - reference.pixels[i + c]);
                worst = std::max(worst, d);
                total += d;
                diff.pixels[i + c] = static_cast<std::uint8_t>(std::min(255, d * 4));
            }
            differing += worst > kChannelTolerance;
        }
        const double pixels = static_cast<double>(now.width) * now.height;
        const double share = differing / pixels, mean = total / (pixels * 3);
        if (share > kMaxDifferingShare || mean > kMaxMeanDifference) {
            fs::create_directories(failures);
            const fs::path stem = failures / fs::path(name).stem();
            WritePng(stem.string() + "-new.png", now, error);
            WritePng(stem.string() + "-diff.png", diff, error);
            ADD_FAILURE() << name << ": " << share * 100 << "% of the pixels differ by more than " << kChannelTolerance
                          << ", mean difference " << mean << "; new frame and difference in " << stem.string()
                          << "-new.png and -diff.png. If the change is meant, remake the "
                          << "references with LUMARE_UPDATE_GOLDEN=1 ctest --test-dir build -R CaptureGolden "
                          << "and look at them before committing.";
        }
    }
}

// The OpenGL device on OpenGL ES 3.0 (what a browser's WebGL2 gives) draws the show's stills as
// on desktop GL: every channel within 2 levels on 99.5% of the pixels and none beyond 24.
TEST_F(Capture_, OpenGlEsStillsMatchTheDesktopOnes) {
    const std::vector<std::string> times = {"0.5", "5.5", "20", "30", "44.5", "46", "60", "75", "100", "111.9"};
    const std::string args = "--show \"" + show.string() + "\" --no-aa --from 0 --to 0 --stills " + Join(times);
    ASSERT_EQ(Capture(args + " --out gl", "gl.log"), 0);
    ASSERT_EQ(Capture(args + " --out gles", "gles.log", "LUMARE_D3D8_DEVICE=gles"), 0);
    for (const std::string& t : times) {
        SCOPED_TRACE(t + " s");
        RgbImage gl, gles;
        std::string error;
        ASSERT_TRUE(ReadPng((fs::path("gl") / StillName(t)).string(), gl, error)) << error;
        ASSERT_TRUE(ReadPng((fs::path("gles") / StillName(t)).string(), gles, error)) << error;
        ASSERT_EQ(gl.pixels.size(), gles.pixels.size());
        std::size_t near = 0;
        int worst = 0;
        for (std::size_t i = 0; i < gl.pixels.size(); i += 3) {
            int pixel = 0;
            for (int c = 0; c < 3; ++c) pixel = std::max(pixel, std::abs(gl.pixels[i + c] - gles.pixels[i + c]));
            near += pixel <= 2;
            worst = std::max(worst, pixel);
        }
        EXPECT_GE(static_cast<double>(near) / (gl.pixels.size() / 3), 0.995);
        EXPECT_LE(worst, 24);
    }
}

}  // namespace

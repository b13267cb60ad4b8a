// The view3ds program on the box-over-floor file: the pictures it writes, and what it says and
// returns for bad input.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "3deng_dx8/3dengine/EngineException.h"
#include "3deng_dx8/FatalError.h"
#include "3deng_dx8/SceneLoader/SceneLoader.h"
#include "3deng_dx8/objects/Scene.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/tools/view3ds/BoxOverFloor.h"
#include "tools/view3ds/OffscreenContext.h"

namespace {

using namespace boxfloor;

// Pixels are packed RGB bytes, top row first, with no padding between rows. A width of 0 means the
// file could not be read, which is why the tests assert the width before they call At: At does no
// bounds check.
struct Picture {
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> rgb;

    std::uint32_t At(int x, int y) const {
        // Three bytes per pixel: in a picture 160 wide, At(1, 1) starts at byte (160 + 1) * 3 =
        // 483. Red ends up in the highest of the three bytes, the layout Pack produces and the
        // 0x404850 literals use.
        const std::size_t i = (std::size_t(y) * width + std::size_t(x)) * 3;
        return std::uint32_t(rgb[i]) << 16 | std::uint32_t(rgb[i + 1]) << 8 | rgb[i + 2];
    }
};

Picture ReadPng(const std::string& path) {
    Picture picture;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return picture;
    // The format has to be set before PNG_IMAGE_SIZE, which works out the buffer from it, and
    // makes libpng convert whatever layout the file has. A 160 x 120 picture takes 57600 bytes.
    image.format = PNG_FORMAT_RGB;
    picture.rgb.resize(PNG_IMAGE_SIZE(image));
    // A failure here returns a fresh Picture, so half-decoded pixels never reach a test.
    if (!png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr)) return {};
    picture.width = image.width;
    picture.height = image.height;
    return picture;
}

std::uint32_t Pack(float r, float g, float b) {
    // Rounds to the nearest step, so 0.5 becomes 127.5 and then 128. Nothing clamps: the inputs
    // must lie in 0 to 1, or a channel would spill into its neighbour.
    auto channel = [](float v) { return std::uint32_t(std::lround(v * 255.0f)); };
    return channel(r) << 16 | channel(g) << 8 | channel(b);
}

::testing::AssertionResult Near(std::uint32_t got, std::uint32_t expected) {
    // Channels are compared one at a time as signed ints, so a small negative difference does not
    // wrap. 0x404850 against 0x42464F passes with differences of 2, 2 and 1; a red of 0x43 would
    // fail.
    for (int shift : {16, 8, 0}) {
        if (std::abs(int(got >> shift & 0xFF) - int(expected >> shift & 0xFF)) > 2)
            return ::testing::AssertionFailure() << std::hex << "got " << got << ", expected " << expected;
    }
    return ::testing::AssertionSuccess();
}

// Runs the program as a child process, which inherits this process's working directory, so a
// relative file name means the same file to the test and to the program.
class Viewer : public ::testing::Test {
protected:
    void SetUp() override {
        // The program needs what this process needs for an offscreen OpenGL device.
        try {
            // Only the constructor's exception matters; the probe is destroyed again at the end of
            // the try block.
            OffscreenContext probe(16, 16);
        } catch (const EngineInitException& e) {
            GTEST_SKIP() << "no offscreen OpenGL device: " << e.Reason();
        }
        scratch_.Enter("view3ds");
    }
    void TearDown() override {
        // GoogleTest calls TearDown even after SetUp has skipped, and in that case the scratch
        // directory was not entered.
        if (!scratch_.Path().empty()) scratch_.Leave();
    }

    // Runs the program; its standard error is kept in `errors`.
    int Run(const std::string& arguments) {
        const std::string program = std::string(LUMARE_BUILD_DIR) + "/tools/view3ds/view3ds";
        // The command goes through the shell, which splits the arguments at spaces. The
        // redirection empties errors.txt first, so `errors` holds the messages of the latest run
        // only.
        const int raw = std::system((program + " " + arguments + " >/dev/null 2>errors.txt").c_str());
        std::ifstream in("errors.txt");
        errors.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // std::system gives a wait status, and WEXITSTATUS has a meaning only after a normal exit.
        // The -1 matches no status the tests expect.
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }

    // Where the fixture's camera draws a point given in file coordinates, in a 160 x 120 picture.
    void Where(float x, float y, float z, int& px, int& py) {
        Camera camera;
        CameraDesc desc = Fixture().cameras[0];
        camera.SetPositionTargetUp(EnginePoint(desc.position[0], desc.position[1], desc.position[2]),
                                   EnginePoint(desc.target[0], desc.target[1], desc.target[2]), Vector3(0, 1, 0));
        // 2400 / lens is the angle in degrees that WriteKeyframer stores for a camera, and
        // 0.0055555557 is 1/180. A lens of 50 would give 48 degrees and a fov of 48 / 180 * 2,
        // about 0.533.
        camera.fov = 0.0055555557f / desc.lens * 2400.0f * 2.0f;
        camera.UpdateView();
        PixelOf(camera, EnginePoint(x, y, z), 160, 120, px, py);
    }

    ScratchDirectory scratch_;
    std::string errors;
};

TEST_F(Viewer, DrawsTheFileFromItsCameraWithAndWithoutShadows) {
    ASSERT_TRUE(WriteScene(Fixture()).Save("box.3ds"));
    ASSERT_EQ(Run("--size 160x120 --out plain.png box.3ds"), 0) << errors;
    ASSERT_EQ(Run("--shadows --size 160x120 --out shadows.png box.3ds"), 0) << errors;
    // Run refills `errors`, so this looks at the run with shadows.
    EXPECT_EQ(errors, "");
    ASSERT_EQ(Run("--object Box --size 160x120 --out box.png box.3ds"), 0) << errors;
    const Picture plain = ReadPng("plain.png"), shadows = ReadPng("shadows.png"), box = ReadPng("box.png");
    ASSERT_EQ(plain.width, 160u);
    ASSERT_EQ(plain.height, 120u);
    ASSERT_EQ(shadows.width, 160u);

    // Floor colour times the sum of ambient and light, per channel. There is no factor for angle
    // or distance, so the fixture's light has to reach the floor at full strength.
    const std::uint32_t lit = Pack(kFloor.r * (kAmbient.r + kLight.r), kFloor.g * (kAmbient.g + kLight.g),
                                   kFloor.b * (kAmbient.b + kLight.b));
    // In shadow the light's term drops out and ambient alone remains.
    const std::uint32_t dark = Pack(kFloor.r * kAmbient.r, kFloor.g * kAmbient.g, kFloor.b * kAmbient.b);
    int x = 0, y = 0;
    EXPECT_EQ(plain.At(1, 1), 0x404850u) << "background";
    // The same pixel is then checked in all three pictures: lit floor in two of them, background
    // where only the box is drawn.
    Where(-6, -5, 0, x, y);
    EXPECT_TRUE(Near(plain.At(x, y), lit)) << "floor away from the box";
    EXPECT_TRUE(Near(shadows.At(x, y), lit)) << "floor away from the box, shadows on";
    ASSERT_EQ(box.width, 160u);
    EXPECT_EQ(box.At(x, y), 0x404850u) << "only the box drawn";
    Where(0, -1, 0, x, y);
    EXPECT_TRUE(Near(plain.At(x, y), lit)) << "floor under the box";
    EXPECT_TRUE(Near(shadows.At(x, y), dark)) << "floor under the box, shadows on";
    Where(0, 0, kBoxTop, x, y);
    const std::uint32_t top = plain.At(x, y);
    EXPECT_GT(top & 0xFF, top >> 16) << "the box's top is blue";
    // An exact match, unlike the Near checks: leaving out the other objects must not change the
    // box's own pixel.
    EXPECT_EQ(box.At(x, y), top) << "the box alone, as in the whole scene";
}

TEST_F(Viewer, MissingMapsDrawUntexturedAndAreNamedOnce) {
    SceneDesc desc = Fixture();
    // 0xA200 becomes the id of the map's chunk in WriteMaterial. One name is bare and one has a
    // folder part, and both must be reported as written in the file.
    desc.materials[0].maps = {{0xA200, "GONE.PNG", 100}};
    desc.materials[1].maps = {{0xA200, "../UP.PNG", 100}};
    ASSERT_TRUE(WriteScene(desc).Save("mapped.3ds"));
    ASSERT_EQ(Run("--size 160x120 --out mapped.png mapped.3ds"), 0) << errors;
    for (const char* name : {"GONE.PNG", "../UP.PNG"}) {
        SCOPED_TRACE(name);
        const std::size_t first = errors.find(name);
        ASSERT_NE(first, std::string::npos) << errors;
        // Searching again from one character past the first hit finds any repeat of the name.
        EXPECT_EQ(errors.find(name, first + 1), std::string::npos) << errors;
    }
    const Picture picture = ReadPng("mapped.png");
    ASSERT_EQ(picture.width, 160u);
    int x = 0, y = 0;
    Where(-6, -5, 0, x, y);
    EXPECT_TRUE(Near(picture.At(x, y), Pack(kFloor.r * (kAmbient.r + kLight.r), kFloor.g * (kAmbient.g + kLight.g),
                                            kFloor.b * (kAmbient.b + kLight.b))));
}

TEST_F(Viewer, BadInputIsAMessageAndAStatus) {
    ChunkWriter good = WriteScene(Fixture());
    ChunkWriter cut = good;
    // The chunk lengths were filled in before the cut, so the outermost one still promises 20
    // bytes more than the file has.
    cut.Truncate(good.Bytes().size() - 20);
    ChunkWriter text;
    // The file begins with "ju", which reads as the little-endian id 0x756A instead of the main
    // chunk's 0x4D4D.
    text.String("just some text");
    ASSERT_TRUE(good.Save("good.3ds") && cut.Save("cut.3ds") && text.Save("text.3ds"));

    // `says` is a fragment looked for anywhere in the standard error, so the wording around it may
    // change freely.
    const struct {
        std::string arguments;
        int status;
        const char* says;
    } cases[] = {
        {"cut.3ds", 2, "cut.3ds: broken scene file: Fatal error in SceneLoader"},
        {"text.3ds", 2, "main chunk"},
        {"none.3ds", 2, "cannot open"},
        {"--size 0x10 good.3ds", 2, "--size"},
        {"--size 640 good.3ds", 2, "--size"},
        {"--orbit north good.3ds", 2, "--orbit"},
        {"--object Nope good.3ds", 2, "no mesh object named \"Nope\""},
        {"--out", 2, "--out needs a value"},
        {"--out nowhere/x.png good.3ds", 2, "nowhere/x.png"},
        {"", 2, "no FILE given"},
        {"good.3ds text.3ds", 2, "unexpected operand \"text.3ds\""},
        {"--help", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        EXPECT_EQ(Run(c.arguments), c.status);
        EXPECT_NE(errors.find(c.says), std::string::npos) << errors;
    }
    EXPECT_FALSE(std::filesystem::exists("cut.png")) << "no picture for a broken file";
}

TEST_F(Viewer, OrbitLooksAtTheWholeSceneWithoutACamera) {
    SceneDesc desc = Fixture();
    // Without cameras the writer leaves out the camera objects and also their key-framer nodes, as
    // both loops run over this list.
    desc.cameras.clear();
    ASSERT_TRUE(WriteScene(desc).Save("nocamera.3ds"));
    ASSERT_EQ(Run("--size 160x120 --out default.png nocamera.3ds"), 0) << errors;
    // A file without a camera is still drawn with status 0; the message is a notice, not a
    // failure.
    EXPECT_NE(errors.find("no camera"), std::string::npos) << errors;
    for (const char* degrees : {"0", "135"}) {
        SCOPED_TRACE(degrees);
        ASSERT_EQ(Run(std::string("--orbit ") + degrees + " --size 160x120 --out orbit.png nocamera.3ds"), 0) << errors;
        const Picture picture = ReadPng("orbit.png");
        ASSERT_EQ(picture.width, 160u);
        // The whole floor is in the picture: the border is background all round, the middle is not.
        int border = 0;
        // Each comparison adds 0 or 1. Corner pixels are counted by both loops, which does not
        // matter as the expected total is 0.
        for (int x = 0; x < 160; ++x) border += (picture.At(x, 0) != 0x404850u) + (picture.At(x, 119) != 0x404850u);
        for (int y = 0; y < 120; ++y) border += (picture.At(0, y) != 0x404850u) + (picture.At(159, y) != 0x404850u);
        EXPECT_EQ(border, 0);
        EXPECT_NE(picture.At(80, 60), 0x404850u);
    }
}

}  // namespace

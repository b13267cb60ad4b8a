/*
 * Checks the file lookup that ignores case and the image loader built on top of it. Tests lay out
 * files, folders and a named pipe in a scratch directory, then ask for them by differently spelled
 * or unusable paths. Lookup results are compared with the spelling on disk, and load failures with
 * their complete message.
 */
#include "platform/d3dx/ImageFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "tests/platform/d3dx/ImageEncode.h"
#include "tests/support/ScratchDirectory.h"

namespace fs = std::filesystem;

namespace {

// Runs each test inside a fresh directory, as the program runs inside its show folder.
class ImageFileTest : public testing::Test {
protected:
    void SetUp() override { scratch_.Enter("imagefile"); }
    void TearDown() override { scratch_.Leave(); }
    static void Write(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
        // A bare name has an empty parent path, for which the current directory stands in.
        fs::create_directories(path.parent_path().empty() ? fs::path(".") : path.parent_path());
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    static std::vector<std::uint8_t> TwoPixelPng() {
        PngPicture p;
        p.width = 2;
        p.height = 1;
        p.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
        p.rows = {1, 2, 3, 4, 250, 251, 252, 253};
        return EncodePng(p);
    }

    ScratchDirectory scratch_;
};

TEST_F(ImageFileTest, FindsFilesWhateverTheCaseOfEachComponent) {
    Write("data/Textures/Test.png", {1});
    Write("data/Textures/other.PNG", {2});
    // The folder has to exist for the case that goes into it and back out through "..".
    fs::create_directories("data/Empty");
    struct Case {
        const char* asked;
        const char* found;  // empty: not found
    };
    // A found path takes the spelling on disk for its names, keeps "." and ".." as asked, and
    // loses a doubled slash. A path that continues below a regular file counts as not found.
    const Case cases[] = {
        {"data/Textures/Test.png", "data/Textures/Test.png"},
        {"DATA/TEXTURES/TEST.PNG", "data/Textures/Test.png"},
        {"data/textures/test.png", "data/Textures/Test.png"},
        {"data//textures/./OTHER.png", "data/Textures/./other.PNG"},
        {"data/Empty/../textures/test.PNG", "data/Empty/../Textures/Test.png"},
        {"data/textures/missing.png", ""},
        {"nodir/test.png", ""},
        {"data/Textures/Test.png/x", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        const std::optional<std::string> found = FindFileIgnoringCase(c.asked);
        if (*c.found == '\0') {
            EXPECT_FALSE(found.has_value()) << *found;
        } else {
            ASSERT_TRUE(found.has_value());
            EXPECT_EQ(*found, c.found);
        }
    }
    // An absolute path must work as well, with the scratch directory's own path returned
    // unchanged.
    const std::string absolute = (scratch_.Path() / "DATA/textures/test.png").string();
    EXPECT_EQ(FindFileIgnoringCase(absolute), (scratch_.Path() / "data/Textures/Test.png").string());
}

TEST_F(ImageFileTest, SeveralMatchesPickTheFirstInByteOrder) {
    Write("dir/b.PNG", {1});
    Write("dir/B.png", {2});
    // The asked spelling matches neither file exactly, so both are candidates. 'B' is 0x42 and 'b'
    // is 0x62, so B.png comes first. The two names need a file system that tells case apart.
    EXPECT_EQ(FindFileIgnoringCase("dir/B.PNG"), "dir/B.png");
}

TEST_F(ImageFileTest, LoadsThroughTheCaseFallback) {
    Write("maps/Wall.png", TwoPixelPng());
    DecodedImage image;
    std::string error;
    ASSERT_TRUE(LoadImageFile("MAPS/WALL.PNG", image, error)) << error;
    EXPECT_EQ(image.width, 2u);
    // The file stores R, G, B, A and the decoder returns A8R8G8B8, so 1, 2, 3, 4 becomes
    // 0x04010203 and 250, 251, 252, 253 becomes 0xFDFAFBFC.
    EXPECT_EQ(image.pixels, (std::vector<std::uint32_t>{0x04010203, 0xFDFAFBFC}));
}

TEST_F(ImageFileTest, FailuresNameTheFileAndTheProblem) {
    const std::vector<std::uint8_t> png = TwoPixelPng();
    // The signature takes 8 bytes and the IHDR chunk 25, so 40 bytes keep a whole header and 7
    // bytes of the next chunk.
    Write("data/cut.png", std::vector<std::uint8_t>(png.begin(), png.begin() + 40));
    Write("data/notes.png", {'j', 'u', 's', 't', ' ', 't', 'e', 'x', 't'});
    Write("data/empty.jpg", {});
    fs::create_directories("data/folder.png");
    // A plain blocking open of a pipe without a writer would wait forever, so returning at all is
    // part of what is tested.
    ASSERT_EQ(::mkfifo("data/pipe.png", 0600), 0);
    Write("file", {'x'});
    struct Case {
        const char* path;
        const char* message;
    };
    const Case cases[] = {
        {"data/missing.png", "data/missing.png: no such file"},
        {"data/cut.png", "data/cut.png: PNG data ends early (truncated file)"},
        {"data/notes.png", "data/notes.png: not a PNG or JPEG image"},
        {"data/empty.jpg", "data/empty.jpg: file is empty"},
        {"data/folder.png", "data/folder.png: is a directory, not a regular file"},
        {"data/pipe.png", "data/pipe.png: is a named pipe (FIFO), not a regular file"},
        // The case-blind lookup fails on the way; what is named is the folder that is wrong.
        {"nofolder/a.png", "nofolder/a.png: its folder nofolder/ does not exist"},
        {"file/a.png", "file/a.png: its folder file/ is not a folder but a file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        DecodedImage image;
        std::string error;
        EXPECT_FALSE(LoadImageFile(c.path, image, error));
        // The whole text is compared, so a changed word in a message needs a change here.
        EXPECT_EQ(error, c.message);
        // A failed load must not hand back partly decoded pixels, which matters for cut.png with
        // its valid header.
        EXPECT_TRUE(image.pixels.empty());
    }
}

}  // namespace

// The opener every reader of the show's files goes through: what it refuses, at once and with
// what words, and how far it reads.
#include "platform/files/InputFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/ScratchDirectory.h"

namespace fs = std::filesystem;

namespace {

// Runs each test in a scratch directory of its own, so the relative paths in the tests and in the
// expected messages refer to files made there.
class InputFileTest : public testing::Test {
protected:
    void SetUp() override { scratch_.Enter("inputfile"); }
    void TearDown() override { scratch_.Leave(); }
    // Unlike the image tests' helper, this creates no folders, so the target folder has to exist.
    static void Write(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }

private:
    ScratchDirectory scratch_;
};

TEST_F(InputFileTest, RefusesWhatIsNotARegularFileWithinItsBound) {
    Write("settings.conf", "bpp = 32\n");
    Write("empty.conf", "");
    // One byte over the limit of 100, to pin the boundary and the size quoted in the message.
    Write("large.conf", std::string(101, 'x'));
    Write("file", "x");
    // Opening a pipe that has no writer can block, so the refusal must come without waiting.
    ASSERT_EQ(::mkfifo("pipe.conf", 0600), 0);
    fs::create_directory("folder.conf");
    // The link's target decides: zero.conf gets the same words as /dev/zero, which has no end to
    // read to.
    fs::create_symlink("/dev/zero", "zero.conf");
    // Links to themselves cannot be resolved. One stands where the file should be and the other
    // where a folder should be, as the messages differ.
    fs::create_symlink("loop.conf", "loop.conf");
    fs::create_symlink("loopdir", "loopdir");
    const std::uint64_t limit = 100;
    const struct {
        const char* path;
        const char* problem;  // empty: read
        std::size_t bytes;
    } cases[] = {
        {"settings.conf", "", 9},
        {"empty.conf", "", 0},
        {"large.conf", "is too large (101 bytes, over the limit of 100 bytes)", 0},
        {"pipe.conf", "is a named pipe (FIFO), not a regular file", 0},
        {"folder.conf", "is a directory, not a regular file", 0},
        {"/dev/zero", "is a character device, not a regular file", 0},
        {"/dev/urandom", "is a character device, not a regular file", 0},
        {"zero.conf", "is a character device, not a regular file", 0},
        {"loop.conf", "is a loop of symbolic links", 0},
        {"missing.conf", "No such file or directory", 0},
        {"data/missing.conf", "its folder data/ does not exist", 0},
        {"file/a.conf", "its folder file/ is not a folder but a file", 0},
        {"pipe.conf/a.conf", "its folder pipe.conf/ is not a folder but a named pipe (FIFO)", 0},
        {"loopdir/a.conf", "its folder loopdir/ is a loop of symbolic links", 0},
        {"folder.conf/deeper/a.conf", "its folder folder.conf/deeper/ does not exist", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Starts with stale text, because a successful Open must clear it and not merely leave it
        // unset.
        std::string problem = "left over";
        std::unique_ptr<InputFile> file = InputFile::Open(c.path, limit, problem);
        EXPECT_EQ(file != nullptr, c.problem[0] == '\0');
        EXPECT_EQ(problem, c.problem);
        // The three old bytes must be replaced on success and dropped on refusal, so empty.conf
        // and the refused paths both end with size 0.
        std::vector<unsigned char> bytes{1, 2, 3};
        EXPECT_EQ(ReadInputFile(c.path, limit, bytes, problem), c.problem[0] == '\0');
        EXPECT_EQ(problem, c.problem);
        EXPECT_EQ(bytes.size(), c.bytes);
    }
}

TEST_F(InputFileTest, ReadsTheFileAsItWasWhenOpened) {
    Write("scene.3ds", "0123456789");
    std::string problem;
    std::unique_ptr<InputFile> file = InputFile::Open("scene.3ds", 1000, problem);
    ASSERT_TRUE(file) << problem;
    // Appends through a second handle while the first is open. The reader must keep to the 10
    // bytes present at opening.
    std::ofstream("scene.3ds", std::ios::binary | std::ios::app) << "more that came later";
    char buffer[64] = {};
    EXPECT_EQ(file->Read(buffer, 4), 4u);
    file->Seek(8);
    // From offset 8 two of the original 10 bytes remain, so a request for 64 returns 2 even though
    // the file on disk has grown.
    EXPECT_EQ(file->Read(buffer, sizeof buffer), 2u);
    EXPECT_EQ(std::string(buffer, 2), "89");
    // Seeking past the end stops at offset 10, and reading there gives 0 bytes without counting as
    // a failure.
    file->Seek(1000);
    EXPECT_EQ(file->Offset(), 10u);
    EXPECT_EQ(file->Read(buffer, sizeof buffer), 0u);
    EXPECT_FALSE(file->Failed());
}

// A regular file that says it is empty and is not (as the kernel's own files do) is read to its
// end, but never past the bound.
TEST_F(InputFileTest, AFileLongerThanItSaysIsReadOnlyUpToTheBound) {
    std::string problem;
    // The kernel reports size 0 for this file although reading it gives text, so the reported size
    // cannot decide when to stop.
    std::unique_ptr<InputFile> file = InputFile::Open("/proc/self/maps", 1 << 20, problem);
    ASSERT_TRUE(file) << problem;
    EXPECT_EQ(file->Size(), 0u);
    std::vector<unsigned char> bytes;
    ASSERT_TRUE(ReadInputFile("/proc/self/maps", 1 << 20, bytes, problem)) << problem;
    EXPECT_GT(bytes.size(), 0u);
    // The true length is unknown here, so the message says longer than the limit and gives no byte
    // count. The bytes from the successful read above must be gone too.
    EXPECT_FALSE(ReadInputFile("/proc/self/maps", 16, bytes, problem));
    EXPECT_EQ(problem, "is too large (longer than the limit of 16 bytes)");
    EXPECT_TRUE(bytes.empty());
}

// Whole multiples take the larger unit: 65536 is 64 KiB and 2 to the power 28 is 256 MiB, while
// 1000 is no multiple of 1024 and stays in bytes.
TEST(DescribeByteCount, NamesBoundsInTheirUnit) {
    EXPECT_EQ(DescribeByteCount(64 * 1024), "64 KiB");
    EXPECT_EQ(DescribeByteCount(std::uint64_t{256} << 20), "256 MiB");
    EXPECT_EQ(DescribeByteCount(1000), "1000 bytes");
}

}  // namespace

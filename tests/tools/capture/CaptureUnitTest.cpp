// The capture's own arithmetic and pictures: options and frame numbers, the statistics of the
// report, the contact sheet, the antialiasing filter, and files that are complete or absent.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/ScratchDirectory.h"
#include "tools/capture/Cleanup.h"
#include "tools/capture/ContactSheet.h"
#include "tools/capture/FrameReport.h"
#include "tools/capture/Image.h"
#include "tools/capture/Options.h"
#include "tools/capture/OutputFile.h"

namespace {

// Resets to the defaults on each call, so one CaptureOptions can serve several parses and nothing
// from an earlier argument list is left in it.
bool Parse(const std::vector<std::string>& args, CaptureOptions& options, std::string& error) {
    options = CaptureOptions();
    return ParseOptions(args, options, error);
}

TEST(CaptureOptions, RefusesBadArgumentsNamingThem) {
    struct Case {
        std::vector<std::string> args;
        const char* mentions;
    };
    const std::vector<Case> cases = {
        {{"--out", "o", "--size", "640"}, "--size 640"},
        {{"--out", "o", "--size", "8x8"}, "--size 8x8"},
        {{"--out", "o", "--size", "640x480x"}, "--size"},
        {{"--out", "o", "--fps", "0"}, "--fps 0"},
        {{"--out", "o", "--fps", "6O"}, "--fps 6O"},
        {{"--out", "o", "--from", "-1"}, "--from -1"},
        {{"--out", "o", "--to", "113"}, "--to 113"},
        {{"--out", "o", "--from", "nan"}, "--from nan"},
        {{"--out", "o", "--from", "50", "--to", "40"}, "--from must be before --to"},
        {{"--out", "o", "--from", "50", "--to", "50"}, "--from must be before --to"},
        {{"--out", "o", "--stills", "1,,2"}, "--stills"},
        {{"--out", "o", "--stills", "112"}, "--stills 112"},
        {{"--stills", "1"}, "--stills needs --out"},
        {{"--size", "640x480"}, "nothing to write"},
        {{"--video", "a.mp4", "--size", "641x480"}, "even"},
        {{"--out"}, "--out needs a value"},
        {{"--out", "o", "--frobnicate"}, "unknown option --frobnicate"},
        {{"--out", "o", "stray"}, "unexpected argument stray"},
        {{"--out", "o", "--aa", "0"}, "--aa 0"},
        {{"--out", "o", "--aa", "5"}, "--aa 5"},
        {{"--out", "o", "--size", "4096x2048", "--aa", "3"}, "12288x6144"},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const std::string& a : c.args) joined += a + " ";
        SCOPED_TRACE(joined);
        CaptureOptions options;
        std::string error;
        EXPECT_FALSE(Parse(c.args, options, error));
        EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
    }
}

TEST(CaptureOptions, ReadsEveryOption) {
    CaptureOptions o;
    std::string error;
    ASSERT_TRUE(
        Parse({"--show",    "s",     "--size", "800x600", "--fps", "30",    "--from", "44.5",  "--to", "46", "--stills",
               "44.5,45,0", "--out", "o",      "--video", "v.mp4", "--wav", "w.wav",  "--gpu", "--aa", "3"},
              o, error))
        << error;
    EXPECT_EQ(o.showFolder, "s");
    EXPECT_EQ(o.width, 800);
    EXPECT_EQ(o.height, 600);
    EXPECT_EQ(o.fps, 30);
    EXPECT_EQ(o.from, 44.5);
    EXPECT_EQ(o.to, 46.0);
    EXPECT_EQ(o.stills, (std::vector<double>{44.5, 45.0, 0.0}));
    EXPECT_EQ(o.outFolder, "o");
    EXPECT_EQ(o.video, "v.mp4");
    EXPECT_EQ(o.wav, "w.wav");
    EXPECT_TRUE(o.gpu);
    EXPECT_EQ(o.supersample, 3);
    ASSERT_TRUE(Parse({"--out", "o"}, o, error));
    EXPECT_EQ(o.supersample, 2) << "antialiased by default";
    ASSERT_TRUE(Parse({"--out", "o", "--no-aa"}, o, error));
    EXPECT_EQ(o.supersample, 1);
    ASSERT_TRUE(Parse({"--help"}, o, error));
    EXPECT_TRUE(o.help);
    ASSERT_TRUE(Parse({"--version"}, o, error));
    EXPECT_TRUE(o.version);
    // Stills alone: an empty range.
    EXPECT_TRUE(Parse({"--out", "o", "--stills", "5", "--from", "5", "--to", "5"}, o, error)) << error;
}

// Frame n is at n x 1000 / fps ms, a still is the nearest frame, and the sound of frame n
// starts at sample n x 44100 / fps, the rate the show mixes at.
TEST(CaptureOptions, PlansFramesAndSamplesExactly) {
    CaptureOptions o;
    std::string error;
    ASSERT_TRUE(Parse({"--out", "o", "--from", "44", "--to", "45.01", "--stills", "12.5,0.004,111.999"}, o, error));
    FramePlan plan = PlanFrames(o);
    EXPECT_EQ(plan.totalFrames, 6720);
    EXPECT_EQ(plan.firstFrame, 2640);
    EXPECT_EQ(plan.endFrame, 2701);
    EXPECT_EQ(plan.stillFrames, (std::vector<int>{750, 0, 6719}));
    EXPECT_EQ(plan.StopFrame(), 6720);
    EXPECT_EQ(plan.Milliseconds(1), 16u);
    EXPECT_EQ(plan.Milliseconds(2), 33u);
    EXPECT_EQ(plan.Milliseconds(6719), 111983u);
    EXPECT_EQ(plan.FirstSample(1), 735);
    EXPECT_EQ(plan.FirstSample(6720), 112 * 44100);

    ASSERT_TRUE(Parse({"--out", "o", "--fps", "7", "--to", "1"}, o, error));
    plan = PlanFrames(o);
    EXPECT_EQ(plan.totalFrames, 784);
    EXPECT_EQ(plan.endFrame, 7);
    EXPECT_EQ(plan.Milliseconds(3), 428u);
    EXPECT_EQ(plan.FirstSample(3), 18900);
}

TEST(CaptureReport, SummaryUsesTheMedianAndTheNearestRank) {
    std::vector<double> hundred;
    // Counts down from 100, so the summary can't rely on sorted input. The median is the mean of
    // 50 and 51; the p99 is the value at rank 0.99 x 100 = 99, and for three values rank 2.97 goes
    // up to 3.
    for (int i = 100; i >= 1; --i) hundred.push_back(i);
    Summary s = Summarise(hundred);
    EXPECT_EQ(s.count, 100u);
    EXPECT_DOUBLE_EQ(s.median, 50.5);
    EXPECT_DOUBLE_EQ(s.p99, 99.0);
    EXPECT_DOUBLE_EQ(s.max, 100.0);

    s = Summarise({3.0, 1.0, 2.0});
    EXPECT_DOUBLE_EQ(s.median, 2.0);
    EXPECT_DOUBLE_EQ(s.p99, 3.0);

    s = Summarise({});
    EXPECT_EQ(s.count, 0u);
    EXPECT_DOUBLE_EQ(s.max, 0.0);
}

// Five stills of 640 x 480: halved, four to a row, each with its time written under it.
TEST(CaptureSheet, LaysOutReducedStillsWithTheirTimesUnderThem) {
    std::vector<SheetEntry> entries;
    for (int i = 0; i < 5; ++i) {
        SheetEntry e;
        e.seconds = i * 10.25;
        // Greys from 20 to 180 in steps of 40: all different, so a misplaced still shows, and all
        // below the 200 that counts as ink.
        e.still = RgbImage(640, 480, static_cast<std::uint8_t>(40 * i + 20));
        entries.push_back(e);
    }
    const RgbImage sheet = MakeContactSheet(entries);
    const int labelH = 7 * 2 + 16;
    EXPECT_EQ(sheet.width, 8 + 4 * (320 + 8));
    EXPECT_EQ(sheet.height, 8 + 2 * (240 + labelH));
    // The middle of each reduced still has the still's colour.
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        // Cells are 328 wide and 270 high. Still 4 wraps to the second row, so its middle is at x
        // = 168, y = 398.
        const int x = 8 + i % 4 * 328 + 160, y = 8 + i / 4 * (240 + labelH) + 120;
        EXPECT_EQ(sheet.At(x, y)[0], 40 * i + 20);
    }
    // Ink in the label band under the first still, none in the band of the empty cell.
    auto inkIn = [&](int x0, int y0) {
        int ink = 0;
        for (int y = y0; y < y0 + labelH - 8; ++y) {
            for (int x = x0; x < x0 + 320; ++x) ink += sheet.At(x, y)[1] > 200;
        }
        return ink;
    };
    EXPECT_GT(inkIn(8, 8 + 240), 20);
    // Five stills leave column 3 of the second row empty. Zero ink also requires a sheet
    // background no brighter than 200 there.
    EXPECT_EQ(inkIn(8 + 3 * 328, 8 + 2 * 240 + labelH), 0);
    EXPECT_EQ(TimeLabel(10.25), "10.250 s");
}

// Each pixel is the rounded mean of its block, channel by channel, and the blocks are the
// right ones (a 2 x 2 picture drawn at 4 x 4, every source pixel different).
TEST(CaptureImage, ReducesSupersampledPicturesBlockByBlock) {
    std::vector<std::uint8_t> source(4 * 4 * 4);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            std::uint8_t* p = &source[static_cast<std::size_t>(y * 4 + x) * 4];
            p[0] = static_cast<std::uint8_t>(10 * x + y);  // blue
            p[1] = static_cast<std::uint8_t>(y < 2 ? 0 : 255);
            p[2] = static_cast<std::uint8_t>(x == 0 && y == 0 ? 3 : 0);  // one bright corner in the first block
            p[3] = 255;
        }
    }
    std::vector<std::uint8_t> out;
    ReduceBgrx(source.data(), 2, 2, 2, out);
    ASSERT_EQ(out.size(), 2u * 2 * 4);
    struct Case {
        int x, y;
        std::uint8_t b, g, r;
    };
    // Blue of block (1, 0): (20 + 30 + 21 + 31) / 4 = 25.5, rounded up; red 3 / 4 rounds to 1.
    const Case cases[] = {{0, 0, 6, 0, 1}, {1, 0, 26, 0, 0}, {0, 1, 8, 255, 0}, {1, 1, 28, 255, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        const std::uint8_t* p = &out[static_cast<std::size_t>(c.y * 2 + c.x) * 4];
        EXPECT_EQ(p[0], c.b);
        EXPECT_EQ(p[1], c.g);
        EXPECT_EQ(p[2], c.r);
        EXPECT_EQ(p[3], 255);
    }
}

std::string Contents(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The names in a folder, sorted.
std::vector<std::string> Listing(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// A file size limit for the duration of a scope: writes past it fail with EFBIG, as on a full
// disk (the capture ignores SIGXFSZ for the same reason).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        signal(SIGXFSZ, previous_);
    }

private:
    rlimit saved_{};
    sighandler_t previous_ = SIG_DFL;
};

// Whatever goes wrong, nothing partial stands under the asked-for name: a file that was there
// before stays as it was, and no temporary file is left beside it.
TEST(CaptureOutputFile, IsCompleteUnderItsNameOrNotThere) {
    ScratchDirectory scratch;
    scratch.Enter("capture-output");
    const std::string big(256 * 1024, 'x');
    RgbImage picture(300, 200);
    std::uint32_t noise = 1;  // does not compress: the PNG is far larger than the limits below
    for (std::uint8_t& v : picture.pixels) {
        noise = noise * 214013u + 2531011u;
        v = static_cast<std::uint8_t>(noise >> 16);
    }
    struct Case {
        const char* label;
        const char* name;
        const char* before;  // the file's contents before the write; null: no file
        rlim_t limit;        // 0: none
        bool png;            // WritePng of the picture, else WriteWholeFile of `big`
        const char* reason;  // null: the write succeeds
    };
    const Case cases[] = {
        {"a new file", "new.bin", nullptr, 0, false, nullptr},
        {"a file replaced", "old.bin", "old", 0, false, nullptr},
        {"a new PNG", "new.png", nullptr, 0, true, nullptr},
        {"too large for the limit", "cut.bin", nullptr, 64 * 1024, false, "File too large"},
        {"too large, replacing a file", "kept.bin", "old", 64 * 1024, false, "File too large"},
        {"a PNG too large for the limit", "cut.png", "old", 8 * 1024, true, "File too large"},
        {"in a missing folder", "missing/a.bin", nullptr, 0, false, "No such file or directory"},
        {"over a folder", "folder", nullptr, 0, false, "not a regular file"},
        {"over a device", "/dev/null", nullptr, 0, false, "not a regular file"},
    };
    std::filesystem::create_directory("folder");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.before != nullptr) std::ofstream(c.name) << c.before;
        std::string error;
        bool ok = false;
        {
            std::unique_ptr<FileSizeLimit> limit;
            if (c.limit != 0) limit = std::make_unique<FileSizeLimit>(c.limit);
            ok = c.png ? WritePng(c.name, picture, error) : capture::WriteWholeFile(c.name, big, error);
        }
        if (c.reason == nullptr) {
            EXPECT_TRUE(ok) << error;
            if (c.png) {
                RgbImage back;
                ASSERT_TRUE(ReadPng(c.name, back, error)) << error;
                EXPECT_EQ(back.pixels, picture.pixels);
            } else {
                EXPECT_EQ(Contents(c.name), big);
            }
            struct stat info {};
            ASSERT_EQ(stat(c.name, &info), 0);
            EXPECT_EQ(info.st_mode & 0777, 0666 & ~capture::CreationMask()) << "permissions of a new file";
        } else {
            EXPECT_FALSE(ok);
            EXPECT_NE(error.find(c.name), std::string::npos) << error;
            EXPECT_NE(error.find(c.reason), std::string::npos) << error;
            if (c.before != nullptr) {
                EXPECT_EQ(Contents(c.name), c.before) << "the earlier file was touched";
            } else if (std::string(c.name) != "folder" && std::string(c.name) != "/dev/null") {
                EXPECT_FALSE(std::filesystem::exists(c.name));
            }
        }
    }
    EXPECT_TRUE(std::filesystem::is_directory("folder"));
    EXPECT_EQ(Listing("."),
              (std::vector<std::string>{"cut.png", "folder", "kept.bin", "new.bin", "new.png", "old.bin"}))
        << "a temporary file was left behind";
    scratch.Leave();
}

}  // namespace

// The capture's own arithmetic and pictures: options and frame numbers, the statistics of the
// report, the contact sheet.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/capture/ContactSheet.h"
#include "tools/capture/FrameReport.h"
#include "tools/capture/Options.h"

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
    // Where a row carries --out o there is something to write, so the refusal has to come from its
    // other arguments. The value 6O ends in a letter: reading only the leading 6 would accept it.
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
    ASSERT_TRUE(Parse({"--show", "s", "--size", "800x600", "--fps", "30", "--from", "44.5", "--to", "46",
                       "--stills", "44.5,45,0", "--out", "o", "--video", "v.mp4", "--wav", "w.wav", "--gpu"},
                      o, error))
        << error;
    EXPECT_EQ(o.showFolder, "s");
    EXPECT_EQ(o.width, 800);
    EXPECT_EQ(o.height, 600);
    EXPECT_EQ(o.fps, 30);
    EXPECT_EQ(o.from, 44.5);
    EXPECT_EQ(o.to, 46.0);
    // Stills keep the order given, and the one at 0 is kept although it lies outside the range of
    // 44.5 to 46.
    EXPECT_EQ(o.stills, (std::vector<double>{44.5, 45.0, 0.0}));
    EXPECT_EQ(o.outFolder, "o");
    EXPECT_EQ(o.video, "v.mp4");
    EXPECT_EQ(o.wav, "w.wav");
    EXPECT_TRUE(o.gpu);
    ASSERT_TRUE(Parse({"--help"}, o, error));
    EXPECT_TRUE(o.help);
    // Stills alone: an empty range.
    EXPECT_TRUE(Parse({"--out", "o", "--stills", "5", "--from", "5", "--to", "5"}, o, error)) << error;
}

// Frame n is at n x 1000 / fps ms, a still is the nearest frame, and the sound of frame n
// starts at sample n x 48000 / fps.
TEST(CaptureOptions, PlansFramesAndSamplesExactly) {
    CaptureOptions o;
    std::string error;
    ASSERT_TRUE(Parse({"--out", "o", "--from", "44", "--to", "45.01", "--stills", "12.5,0.004,111.999"}, o, error));
    FramePlan plan = PlanFrames(o);
    // Without --fps the rate is 60, so the 112 s show has frames 0 to 6719. The range starts at 44
    // x 60 = 2640, and 45.01 x 60 = 2700.6 becomes an end of 2701.
    EXPECT_EQ(plan.totalFrames, 6720);
    EXPECT_EQ(plan.firstFrame, 2640);
    EXPECT_EQ(plan.endFrame, 2701);
    // 0.004 x 60 = 0.24 rounds to 0. 111.999 x 60 = 6719.94 would round to 6720, past the end, so
    // it is held at the last frame.
    EXPECT_EQ(plan.stillFrames, (std::vector<int>{750, 0, 6719}));
    // One past the last still, 6719, which lies beyond the range's own end at 2701.
    EXPECT_EQ(plan.StopFrame(), 6720);
    EXPECT_EQ(plan.Milliseconds(1), 16u);
    EXPECT_EQ(plan.Milliseconds(2), 33u);
    EXPECT_EQ(plan.Milliseconds(6719), 111983u);
    EXPECT_EQ(plan.FirstSample(1), 800);
    EXPECT_EQ(plan.FirstSample(6720), 112 * 48000);

    ASSERT_TRUE(Parse({"--out", "o", "--fps", "7", "--to", "1"}, o, error));
    plan = PlanFrames(o);
    EXPECT_EQ(plan.totalFrames, 784);
    EXPECT_EQ(plan.endFrame, 7);
    // 428.57 ms and, below, 20571.4 samples lose their fraction. Each is worked out from the frame
    // number, so errors don't add up: three truncated steps of 142 ms would give 426.
    EXPECT_EQ(plan.Milliseconds(3), 428u);
    EXPECT_EQ(plan.FirstSample(3), 20571);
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

}  // namespace

/*
 * Holds the fast noise fills to a plain reference, bit for bit, on small odd shapes and on the
 * full 128 x 128 x 200 volumes, then checks the finished frame stack built from them. The random
 * state is global, so tests that need known tables call SetRandState(1) right before building
 * them. The thread count, the wide vector switch and the fatal error handler are global as well,
 * and a test that changes one puts it back. The slow reference volumes are built once and shared
 * through the CloudVolumes fixture, so they must not be modified.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "3deng_dx8/FatalError.h"
#include "3deng_dx8/math/Random.h"
#include "parts/clouds/NoiseFill.h"
#include "parts/clouds/NoiseFrames.h"
#if defined(__x86_64__) || defined(__i386__)
#include "parts/clouds/NoiseWide.h"
#endif
#include "tests/parts/clouds/ReferenceNoise.h"

namespace {

// Index of the first value whose bits differ, or -1.
long FirstDifference(const float* a, const float* b, std::uint32_t count) {
    // Compares bits, not values: 0.0f and -0.0f count as different, and two NaNs with the same
    // bits count as equal, which == would judge the other way round.
    for (std::uint32_t i = 0; i < count; ++i)
        if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0) return static_cast<long>(i);
    return -1;
}

// Puts the count back to 0 in a destructor because a failed ASSERT returns from the test at once
// and would skip a plain call at the end.
struct ThreadCountGuard {
    ~ThreadCountGuard() { SetNoiseThreadCount(0); }
};

TEST(NoiseTables, DrawFourValuesPerEntryFromTheStartOfRand) {
    SetRandState(1);
    auto tables = std::make_unique<NoiseTables>();
    // Kept to compare with the state after the same draws are replayed by hand below.
    const std::uint32_t after = RandState();

    SetRandState(1);
    // The mask keeps 0 to 8191, the range of valid gradient indices. This draw comes before the
    // three gradient components, and the order decides which number lands where.
    EXPECT_EQ(tables->perm[0], Rand() & 0x1FFF);
    // Maps a draw to roughly -0.5 to 0.5: 0 gives about -0.5 and 32767 about 0.5. Each component
    // has its own statement so that x, y and z are drawn in that order.
    const float gx = static_cast<float>(Rand() - 16383) * 3.0518509e-05f;
    const float gy = static_cast<float>(Rand() - 16383) * 3.0518509e-05f;
    const float gz = static_cast<float>(Rand() - 16383) * 3.0518509e-05f;
    const float length = std::sqrt(gx * gx + gy * gy + gz * gz);
    EXPECT_EQ(tables->gradients[0].x, gx / length);
    EXPECT_EQ(tables->gradients[0].y, gy / length);
    EXPECT_EQ(tables->gradients[0].z, gz / length);
    // Entry 0 used four draws above, so the count starts at 4; 8192 entries of four draws make
    // 32768.
    for (int i = 4; i < 32768; ++i) Rand();
    EXPECT_EQ(RandState(), after) << "exactly 32768 draws";

    // The first 4096 entries are repeated behind the 8192, so a table value of at most 8191 plus
    // an offset of up to 4096 ends at 12287, still inside, with no wrapping.
    for (int j = 0; j < 4096; ++j) ASSERT_EQ(tables->perm[8192 + j], tables->perm[j]) << j;
    for (int i = 0; i < 8192; ++i) {
        const NoiseGradient& g = tables->gradients[i];
        ASSERT_LT(tables->perm[i], 8192);
        // Rounding in the division leaves the length slightly off 1, hence a tolerance here, while
        // entry 0 was compared exactly.
        ASSERT_NEAR(g.x * g.x + g.y * g.y + g.z * g.z, 1.0f, 1e-5f) << i;
    }
}

// Small volumes that take the paths the show's 128 x 128 x 200 does not: widths that are no
// multiple of the SIMD width, oblong lattices, lattices finer than the samples, odd thread splits.
TEST(NoiseFill, FastFillsEqualTheReferenceOnOddShapes) {
    ThreadCountGuard guard;
    SetRandState(1);
    auto tables = std::make_unique<NoiseTables>();
    struct Case {
        const char* label;
        std::uint32_t w, h;
        std::uint16_t d;
        // The third number is the frequency factor and the second the last octave: in the fine
        // case 2^5 = 32 cells lie across only 12 samples.
        float a, b, c, dd, e;
        // Counts that do not divide the depth where more than one thread runs: 7 slices for 3
        // threads, 5 for 2, 9 for 4.
        unsigned threads;
    } cases[] = {
        {"oblong 23 x 6 x 7", 23, 6, 7, 1.0f, 4.0f, 2.0f, 0.7f, 1.0f, 3},
        {"tall 8 x 33 x 5", 8, 33, 5, 0.0f, 3.0f, 2.0f, 0.5f, 2.0f, 2},
        {"fine lattice 12 x 12 x 3", 12, 12, 3, 3.0f, 5.0f, 2.0f, 1.0f, 0.5f, 1},
        {"factor 3 octaves 20 x 20 x 9", 20, 20, 9, 1.0f, 5.0f, 3.0f, 0.8f, 1.0f, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SetNoiseThreadCount(c.threads);
        for (bool gradient : {false, true}) {
            SCOPED_TRACE(gradient ? "gradient" : "value");
            NoiseVolume fast, reference;
            ASSERT_TRUE(fast.Init(c.w, c.h, c.d));
            ASSERT_TRUE(reference.Init(c.w, c.h, c.d));
            if (gradient) {
                ASSERT_TRUE(FillGradientNoise(fast, *tables, c.a, c.b, c.c, c.dd, c.e));
                ReferenceFillGradientNoise(reference, *tables, c.a, c.b, c.c, c.dd, c.e);
            } else {
                ASSERT_TRUE(FillValueNoise(fast, c.a, c.b, c.c, c.dd, c.e));
                ReferenceFillValueNoise(reference, c.a, c.b, c.c, c.dd, c.e);
            }
            EXPECT_EQ(FirstDifference(fast.values.get(), reference.values.get(), fast.count), -1);
            // Each starts at the opposite end of the range, so the values themselves have to move
            // them. Equal bits alone would also pass if both fills were flat; a volume of zeros
            // fails the check that the maximum exceeds 0.5.
            float lo = 1.0f, hi = 0.0f;
            for (std::uint32_t i = 0; i < fast.count; ++i) {
                lo = std::fmin(lo, fast.values[i]);
                hi = std::fmax(hi, fast.values[i]);
            }
            EXPECT_EQ(lo, 0.0f);
            EXPECT_LE(hi, 1.0f);
            EXPECT_GT(hi, 0.5f);
        }
    }
}

#if defined(__x86_64__) || defined(__i386__)
// The eight-wide kernel against the four-wide one on shapes that give each lane pattern a pair
// of its own and a mix of patterns in one pair: an odd number of groups (the last one alone),
// lattices coarser and finer than the samples, widths that are no multiple of eight.
TEST(NoiseFill, WideVectorsGiveTheSameBitsAsThePlainKernel) {
    struct WideGuard {
        ~WideGuard() { SetNoiseWideVectors(true); }
    } guard;
    // The return value tells whether the wide kernel is now in use, so false after asking for it
    // means the processor lacks it. The guard above already exists, so its destructor runs on the
    // skip too.
    if (!SetNoiseWideVectors(true)) GTEST_SKIP() << "this processor has no AVX2";
    SetRandState(1);
    auto tables = std::make_unique<NoiseTables>();
    struct Case {
        const char* label;
        std::uint32_t w, h;
        std::uint16_t d;
        float a, b;
    } cases[] = {
        {"the show's octaves on 128 x 16 x 6", 128, 16, 6, 2.0f, 8.0f},
        {"five groups and a tail, 23 x 9 x 4", 23, 9, 4, 1.0f, 6.0f},
        {"lattice finer than the samples, 40 x 8 x 3", 40, 8, 3, 5.0f, 7.0f},
        {"one group, 4 x 4 x 2", 4, 4, 2, 0.0f, 3.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        NoiseVolume wide, plain;
        ASSERT_TRUE(wide.Init(c.w, c.h, c.d));
        ASSERT_TRUE(plain.Init(c.w, c.h, c.d));
        // Needed in every round, because the round before ended with the wide kernel switched off.
        ASSERT_TRUE(SetNoiseWideVectors(true));
        ASSERT_TRUE(FillGradientNoise(wide, *tables, c.a, c.b, 2.0f, 0.7f, 1.0f));
        ASSERT_FALSE(SetNoiseWideVectors(false));
        // Same tables and parameters as the wide fill, so the kernel is the only difference
        // between the two volumes.
        ASSERT_TRUE(FillGradientNoise(plain, *tables, c.a, c.b, 2.0f, 0.7f, 1.0f));
        EXPECT_EQ(FirstDifference(wide.values.get(), plain.values.get(), wide.count), -1);
    }
}
#endif

TEST(NoiseFill, ParametersBeyondTheTablesOrWithoutAnEndAreFatal) {
    SetRandState(1);
    auto tables = std::make_unique<NoiseTables>();
    // Makes a fatal error throw, which is what lets EXPECT_THROW see it.
    const FatalErrorHandler previous = SetFatalErrorHandler(ThrowingFatalErrorHandler);
    NoiseVolume v;
    ASSERT_TRUE(v.Init(8, 8, 2));
    // 2^13 cells would index past the permutation table.
    EXPECT_THROW(FillGradientNoise(v, *tables, 13.0f, 13.0f, 2.0f, 1.0f, 1.0f), FatalErrorException);
    // A frequency factor of 1 never reaches the last octave.
    EXPECT_THROW(FillValueNoise(v, 1.0f, 2.0f, 1.0f, 1.0f, 1.0f), FatalErrorException);
    // 2^12 = 4096 is the largest power of two accepted, as 2^13 was refused above. It also shows
    // that the volume can still be filled after two refusals.
    EXPECT_TRUE(FillGradientNoise(v, *tables, 12.0f, 12.0f, 2.0f, 1.0f, 1.0f)) << "4096 cells still fit";
    // The handler is shared by the whole process, so later tests would otherwise run with the
    // throwing one.
    SetFatalErrorHandler(previous);
}

// The show's volumes as the reference computes them (a few seconds each), made on first use and
// shared by the tests below.
class CloudVolumes : public ::testing::Test {
protected:
    static const NoiseTables& Tables() {
        static const std::unique_ptr<NoiseTables> tables = [] {
            // Runs only on the first call, and moves the global random state then. A test that
            // depends on that state has to set it itself after its last first use of this fixture.
            SetRandState(1);
            return std::make_unique<NoiseTables>();
        }();
        return *tables;
    }
    static const NoiseVolume& ReferenceValue() {
        static const std::unique_ptr<NoiseVolume> volume = [] {
            auto v = std::make_unique<NoiseVolume>();
            v->Init(128, 128, 200);
            ReferenceFillValueNoise(*v, 2.0f, 3.0f, 2.0f, 0.85f, 1.0f);
            return v;
        }();
        return *volume;
    }
    static const NoiseVolume& ReferenceGradient() {
        static const std::unique_ptr<NoiseVolume> volume = [] {
            auto v = std::make_unique<NoiseVolume>();
            v->Init(128, 128, 200);
            // Calls Tables() itself, so the volumes can be requested in any order.
            ReferenceFillGradientNoise(*v, Tables(), 2.0f, 8.0f, 2.0f, 0.7f, 1.0f);
            return v;
        }();
        return *volume;
    }
};

TEST_F(CloudVolumes, FastValueFillEqualsTheReferenceEverywhere) {
    NoiseVolume fast;
    ASSERT_TRUE(fast.Init(128, 128, 200));
    // The parameters must stay equal to those in ReferenceValue(), or the comparison means
    // nothing.
    ASSERT_TRUE(FillValueNoise(fast, 2.0f, 3.0f, 2.0f, 0.85f, 1.0f));
    EXPECT_EQ(FirstDifference(fast.values.get(), ReferenceValue().values.get(), fast.count), -1);
}

TEST_F(CloudVolumes, FastGradientFillEqualsTheReferenceEverywhere) {
    ThreadCountGuard guard;
    // 0 is the setting the guard restores, 1 runs without a split, and 3 does not divide the 200
    // slices evenly.
    for (unsigned threads : {0u, 1u, 3u}) {
        SCOPED_TRACE(threads);
        SetNoiseThreadCount(threads);
        // A new volume each round, so a part left unfilled cannot pass on values from the round
        // before.
        NoiseVolume fast;
        ASSERT_TRUE(fast.Init(128, 128, 200));
        ASSERT_TRUE(FillGradientNoise(fast, Tables(), 2.0f, 8.0f, 2.0f, 0.7f, 1.0f));
        EXPECT_EQ(FirstDifference(fast.values.get(), ReferenceGradient().values.get(), fast.count), -1);
    }
}

TEST_F(CloudVolumes, FrameStackEqualsTheReferencePipelineAndLoops) {
    NoiseVolume clouds;
    ASSERT_TRUE(clouds.Init(128, 128, 200));
    // Works on a copy, because the steps below change the volume in place and the reference is
    // shared with other tests.
    std::memcpy(clouds.values.get(), ReferenceValue().values.get(), clouds.count * sizeof(float));
    clouds.ClampRange(1.0f, 0.5f);
    clouds.NormalizeRange();
    ASSERT_TRUE(clouds.Warp(ReferenceGradient(), 0.1f, 0.1f, 0.1f));
    FrameStack reference;
    ASSERT_TRUE(reference.FromVolume(clouds, 0xFFFFFFFFu, 0xFF000000u));

    SetRandState(1);
    // Replays the 32768 draws of the table construction to learn the state the pipeline should
    // leave behind.
    for (int i = 0; i < 32768; ++i) Rand();
    const std::uint32_t afterTables = RandState();
    // The pipeline takes no seed, so the state must be back at 1 here for its tables to match
    // those of the reference.
    SetRandState(1);
    FrameStack frames;
    std::string error;
    ASSERT_TRUE(BuildNoiseFrameStack(frames, error)) << error;
    EXPECT_EQ(RandState(), afterTables) << "the pipeline draws the tables and nothing more";
    // Checked before the loops below, which use this count to index both stacks.
    ASSERT_EQ(frames.count, 128u * 128u * 200u);
    ASSERT_EQ(frames.width, 128u);
    ASSERT_EQ(frames.depth, 200);
    // Stops at the first mismatch and reports its index, instead of one failure for each of
    // 3,276,800 pixels.
    long first = -1;
    for (std::uint32_t i = 0; i < frames.count && first < 0; ++i)
        if (frames.pixels[i] != reference.pixels[i]) first = static_cast<long>(i);
    EXPECT_EQ(first, -1);

    // A real pattern: grey, opaque, not flat, with clear areas cut off by the threshold.
    int clear = 0, bright = 0;
    for (std::uint32_t i = 0; i < frames.count; ++i) {
        const std::uint32_t p = frames.pixels[i];
        ASSERT_EQ(p >> 24, 0xFFu);
        ASSERT_EQ(p & 0xFF, (p >> 8) & 0xFF);
        // Each comparison adds 0 or 1. Both counts must end above zero, so a stack that is all
        // clear or all dim fails.
        clear += (p & 0xFF) == 0;
        bright += (p & 0xFF) > 128;
    }
    EXPECT_GT(clear, 0);
    EXPECT_GT(bright, 0);

    // Frame 199 flows into frame 0 as smoothly as neighbouring frames follow each other.
    auto difference = [&](int a, int b) {
        // Mean absolute difference of the low byte over one frame. The casts to int matter: 10 -
        // 20 in unsigned arithmetic would wrap to a huge number instead of -10.
        double sum = 0;
        for (std::uint32_t i = 0; i < frames.planeSize; ++i)
            sum += std::abs(static_cast<int>(frames.pixels[a * frames.planeSize + i] & 0xFF) -
                            static_cast<int>(frames.pixels[b * frames.planeSize + i] & 0xFF));
        return sum / frames.planeSize;
    };
    double largestStep = 0, averageStep = 0;
    // 200 frames have 199 neighbouring pairs, the last being 198 and 199, which is why the average
    // divides by 199.
    for (int k = 0; k + 1 < 200; ++k) {
        const double d = difference(k, k + 1);
        largestStep = std::fmax(largestStep, d);
        averageStep += d / 199;
    }
    const double wrap = difference(199, 0);
    EXPECT_LE(wrap, largestStep);
    EXPECT_LT(wrap, 2 * averageStep) << "average step " << averageStep;
    // Frames half a loop apart must differ by far more than neighbours do; otherwise an almost
    // still stack could pass the smoothness checks.
    EXPECT_GT(difference(0, 100), 4 * averageStep) << "the frames do change over time";
}

}  // namespace

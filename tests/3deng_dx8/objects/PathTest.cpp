/*
 * Samples a curve through its keys, first by the raw parameter and then with arc length switched
 * on. MakePath builds a fresh path for each case and At evaluates it at one parameter. With arc
 * length on, evaluation goes through a table that maps a fraction of the distance to a raw
 * parameter, so the tests look at that table as well as at the points it leads to. The table
 * depends on the keys: adding one empties it, and the next evaluation fills it again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "3deng_dx8/objects/CatmullRomPath.h"

namespace {

CatmullRomPath MakePath(const std::vector<Vector3>& keys) {
    CatmullRomPath path;
    for (const Vector3& key : keys) path.AddKey(key);
    return path;
}

// The output starts at 99 so that the cases expecting the origin can tell a written zero from a
// vector that Evaluate left alone.
Vector3 At(Path& path, float t) {
    Vector3 out(99.0f, 99.0f, 99.0f);
    path.Evaluate(out, t);
    return out;
}

TEST(CatmullRomPath, PassesThroughKeysAndHoldsTheEnds) {
    struct Case {
        const char* label;
        std::vector<Vector3> keys;
        float t;
        Vector3 expected;
    };
    const std::vector<Vector3> two = {{0, 0, 0}, {1, 0, 0}};
    const std::vector<Vector3> four = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
    const std::vector<Vector3> three = {{0, 0, 0}, {1, 0, 0}, {10, 0, 0}};
    // The raw parameter gives each segment an equal share whatever its length. Four keys make
    // three segments, so 1/3 lands on key 1; three keys make two, so 0.5 lands on key 1 at x = 1
    // although the next key is at 10.
    const Case cases[] = {
        {"two keys, middle: a straight segment", two, 0.5f, {0.5f, 0, 0}},
        {"two keys, end", two, 1.0f, {1, 0, 0}},
        {"two keys, past the end", two, 1.7f, {1, 0, 0}},
        {"two keys, start", two, 0.0f, {0, 0, 0}},
        {"four keys, second key at a third", four, 1.0f / 3.0f, {1, 0, 0}},
        {"four keys, last key", four, 1.0f, {3, 0, 0}},
        {"three keys, raw middle is the middle key", three, 0.5f, {1, 0, 0}},
        {"one key gives the origin", {{4, 5, 6}}, 0.5f, {0, 0, 0}},
        {"no key gives the origin", {}, 0.0f, {0, 0, 0}},
        {"below zero gives the first key", three, -0.7f, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CatmullRomPath path = MakePath(c.keys);
        EXPECT_EQ(At(path, c.t), c.expected);
    }
}

TEST(CatmullRomPath, CurveBetweenKeysFollowsTheCubic) {
    // Keys 0, 1, 10 on x: the first segment doubles key 0, so its x(f) is 0.5 * (7f^3 - 6f^2 + f),
    // which dips below zero before reaching 1.
    CatmullRomPath path = MakePath({{0, 0, 0}, {1, 0, 0}, {10, 0, 0}});
    // Two segments share the range 0 to 1, so f = 0.4 in the first is t = 0.2. The cubic gives 0.5
    // * (0.448 - 0.96 + 0.4) = -0.056, which is the dip the second check looks for.
    const float f = 0.4f;
    EXPECT_NEAR(At(path, f / 2.0f).x, 0.5f * (7 * f * f * f - 6 * f * f + f), 1e-6f);
    EXPECT_LT(At(path, 0.2f).x, 0.0f);
}

// The raw parameter at which a fraction of the curve's length is reached, by fine sampling,
// independent of the path's own table.
float ParamAtFraction(Path& path, float fraction) {
    // The path passed in must have arc length off, or the samples would already be spread by
    // distance. length[i] is the summed chord length up to sample i.
    const int n = 100000;
    std::vector<float> length(n + 1, 0.0f);
    Vector3 previous = At(path, 0.0f);
    for (int i = 1; i <= n; ++i) {
        const Vector3 p = At(path, static_cast<float>(i) / n);
        length[i] = length[i - 1] + (p - previous).Length();
        previous = p;
    }
    // Stops at the first sample that reaches the wanted length. The fraction must not exceed 1, or
    // the search would run off the end of the vector.
    int i = 0;
    while (length[i] < length[n] * fraction) ++i;
    return static_cast<float>(i) / n;
}

TEST(CatmullRomPath, ArcLengthMovesAtConstantSpeed) {
    struct Case {
        const char* label;
        std::vector<Vector3> keys;
    };
    const Case cases[] = {
        {"uneven keys, dipping below zero first", {{0, 0, 0}, {1, 0, 0}, {10, 0, 0}}},
        {"two coincident keys, then a long one", {{0, 0, 0}, {0, 0, 0}, {4, 0, 0}}},
        {"a bend", {{0, 0, 0}, {5, 0, 0}, {5, 5, 0}, {5, 5, 8}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CatmullRomPath path = MakePath(c.keys);
        for (float fraction : {0.25f, 0.5f, 0.75f}) {
            SCOPED_TRACE(fraction);
            // A second path stays in raw mode, because the one under test has arc length on from
            // the first fraction onwards.
            CatmullRomPath raw = MakePath(c.keys);
            const Vector3 expected = At(raw, ParamAtFraction(raw, fraction));
            path.SetArcLength(true);
            const Vector3 got = At(path, fraction);
            EXPECT_NEAR(got.x, expected.x, 0.02f);
            EXPECT_NEAR(got.y, expected.y, 0.02f);
            EXPECT_NEAR(got.z, expected.z, 0.02f);
        }
    }
}

// The first segment goes up to about 0.02, back to -0.06 and on to 1, a length of about 1.18; the
// second adds 9. Half of 10.18 is 5.09, which ends 3.91 past x = 1, at about 4.91.
TEST(CatmullRomPath, ArcLengthOnUnevenKeys) {
    CatmullRomPath path = MakePath({{0, 0, 0}, {1, 0, 0}, {10, 0, 0}});
    path.SetArcLength(true);
    // Half the length lies near x = 5, a little short of it because of the dip.
    EXPECT_NEAR(At(path, 0.5f).x, 4.9f, 0.05f);
    EXPECT_EQ(path.ArcTable().size(), 60u);
    EXPECT_EQ(path.ArcLengthToParam(0.0f), 0.0f);
    EXPECT_EQ(path.ArcLengthToParam(1.0f), 1.0f);
    EXPECT_EQ(At(path, 1.0f), Vector3(10, 0, 0));
}

TEST(CatmullRomPath, ArcTableIsNormalisedAndInterpolated) {
    CatmullRomPath path = MakePath({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
    path.BuildArcLengthTable();
    const std::vector<Vector2>& table = path.ArcTable();
    // Thirty entries for each of the three segments. In an entry x is the raw parameter and y the
    // fraction of the length.
    ASSERT_EQ(table.size(), 90u);
    EXPECT_TRUE(path.ArcLength());
    EXPECT_EQ(table.front(), Vector2(0.0f, 0.0f));
    EXPECT_EQ(table.back().y, 1.0f);
    EXPECT_EQ(table.back().x, 1.0f);
    for (std::size_t i = 1; i < table.size(); ++i) {
        SCOPED_TRACE(i);
        // The distances must rise strictly: two equal neighbours would leave no room for a
        // parameter between them.
        ASSERT_GT(table[i].y, table[i - 1].y);
        // A distance in the table gives its own parameter back; one between two entries gives a
        // parameter between theirs.
        EXPECT_EQ(path.ArcLengthToParam(table[i].y), table[i].x);
        const float between = path.ArcLengthToParam((table[i - 1].y + table[i].y) / 2.0f);
        EXPECT_GT(between, table[i - 1].x);
        EXPECT_LT(between, table[i].x);
    }
    // Beyond the table: the last entry.
    EXPECT_EQ(path.ArcLengthToParam(1.5f), 1.0f);
}

TEST(CatmullRomPath, AddingAKeyRebuildsTheTable) {
    CatmullRomPath path = MakePath({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
    path.SetArcLength(true);
    At(path, 0.5f);
    EXPECT_EQ(path.ArcTable().size(), 60u);
    // A table kept from the old keys would describe a shorter curve, so it has to be empty
    // straight after AddKey.
    path.AddKey({3, 0, 0});
    EXPECT_TRUE(path.ArcTable().empty());
    At(path, 0.5f);
    EXPECT_EQ(path.ArcTable().size(), 90u);
    // Evenly spaced keys on a line: half the distance is the middle of the line.
    EXPECT_NEAR(At(path, 0.5f).x, 1.5f, 1e-3f);
}

TEST(CatmullRomPath, CoincidentKeysStayFinite) {
    // The total length is zero here, so plain division by it while normalising would put NaN into
    // the table.
    CatmullRomPath path = MakePath({{2, 3, 4}, {2, 3, 4}, {2, 3, 4}});
    path.SetArcLength(true);
    for (float t : {0.0f, 0.3f, 0.5f, 1.0f}) {
        SCOPED_TRACE(t);
        EXPECT_EQ(At(path, t), Vector3(2, 3, 4));
    }
    for (const Vector2& entry : path.ArcTable()) ASSERT_TRUE(std::isfinite(entry.y));
}

TEST(CatmullRomPath, FewerThanTwoKeysBuildNoTable) {
    // A single key has no segment to measure, and the result is the origin, not the key itself.
    CatmullRomPath path = MakePath({{1, 2, 3}});
    path.SetArcLength(true);
    EXPECT_EQ(At(path, 0.4f), Vector3(0, 0, 0));
    EXPECT_TRUE(path.ArcTable().empty());
}

}  // namespace

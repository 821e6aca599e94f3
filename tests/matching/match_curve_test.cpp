#include "matching/match_curve.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

Distribution Uniform() {
    Distribution d{};
    d.fill(1.0 / 256.0);
    return d;
}

Distribution Spike(int level) {
    Distribution d{};
    d[level] = 1.0;
    return d;
}

Distribution Zeros() { return Distribution{}; }

Distribution FromLevels(const std::vector<std::pair<int, double>>& masses) {
    Distribution d{};
    for (const auto& [level, mass] : masses) d[level] = mass;
    return d;
}

Distribution NotANumber() {
    Distribution d{};
    d.fill(std::numeric_limits<double>::quiet_NaN());
    return d;
}

struct MatchCase {
    std::string name;
    Distribution source;
    Distribution target;
    std::function<int(int level)> expected;
};

TEST(MatchCurve, FollowsTheScanRule) {
    const std::vector<MatchCase> cases = {
        // The midpoint (i + 0.5) / 256 lies inside target bin i, so the scan
        // answers i + 1: equal histograms do not give the identity.
        {"equal uniform", Uniform(), Uniform(), [](int i) { return std::min(i + 1, 255); }},
        {"equal, all mass in 100", Spike(100), Spike(100), [](int i) { return i < 100 ? 0 : 101; }},
        {"source all in 50, target uniform", Spike(50), Uniform(),
         [](int i) { return i < 50    ? 0
                            : i == 50 ? 128
                                      : 255; }},
        {"source all in 0, target uniform", Spike(0), Uniform(), [](int i) { return i == 0 ? 128 : 255; }},
        {"source all in 255, target uniform", Spike(255), Uniform(), [](int i) { return i < 255 ? 0 : 128; }},
        {"source all zeros", Zeros(), Uniform(), [](int) { return 0; }},
        {"target all zeros", Uniform(), Zeros(), [](int) { return 255; }},
        {"target all zeros, source empty below 10", FromLevels({{10, 0.5}, {200, 0.5}}), Zeros(),
         [](int i) { return i < 10 ? 0 : 255; }},
        // Target mass at 0 and 200 only: CT is 0.5 from level 1 to 200 and 1
        // from 201 on. Midpoints that equal a flat run stop at its first level.
        {"flat target CDF, midpoint on a run", Spike(0), FromLevels({{0, 0.5}, {200, 0.5}}),
         [](int i) { return i == 0 ? 1 : 201; }},
        {"flat target CDF, midpoints inside bins", FromLevels({{0, 0.25}, {1, 0.25}, {2, 0.5}}),
         FromLevels({{0, 0.5}, {200, 0.5}}), [](int i) { return i <= 1 ? 1 : 201; }},
        // All target mass in the last level: CT[0..255] are all 0, so every
        // midpoint above 0 runs to the cap.
        {"target all in 255", Uniform(), Spike(255), [](int) { return 255; }},
        // A zero-sum line normalises to NaN; a NaN comparison stops the scan.
        // CT[0] is 0 whatever the values, so a positive midpoint passes it and
        // stops at the NaN in CT[1].
        {"NaN target", Uniform(), NotANumber(), [](int) { return 1; }},
        {"NaN source", NotANumber(), Uniform(), [](int) { return 0; }},
    };
    for (const MatchCase& row : cases) {
        const Curve curve = MatchCurve(row.source, row.target);
        for (int i = 0; i < 256; ++i) {
            ASSERT_EQ(curve[i], row.expected(i)) << row.name << ", level " << i;
        }
    }
}

TEST(MatchCurve, SwappingSourceAndTargetIsNotAnInverse) {
    const Distribution dark = FromLevels({{20, 0.75}, {40, 0.25}});
    const Distribution bright = FromLevels({{200, 0.5}, {220, 0.5}});
    const Curve forward = MatchCurve(dark, bright);
    const Curve backward = MatchCurve(bright, dark);
    // dark's midpoints 0.375 and 0.875 fall inside bright's bins 200 and 220.
    EXPECT_EQ(forward[20], 201);
    EXPECT_EQ(forward[40], 221);
    // bright's midpoints 0.25 and 0.75 fall inside dark's bin 20 and at the
    // top of it (CT[21] = 0.75, equal, so the scan stops there).
    EXPECT_EQ(backward[200], 21);
    EXPECT_EQ(backward[220], 21);
}

TEST(CumulativeDistribution, SumsWithoutRescaling) {
    Distribution counts{};
    for (int k = 0; k < 256; ++k) counts[k] = k % 2 == 0 ? k : -1.0;
    const CumulativeCurve c = CumulativeDistribution(counts);
    EXPECT_EQ(c[0], 0.0);
    double running = 0.0;
    for (int k = 0; k < 256; ++k) {
        running += counts[k];
        ASSERT_EQ(c[k + 1], running) << "k = " << k;
    }
    // Even levels 0..254 sum to 16256, the 128 odd ones add -128.
    EXPECT_EQ(c[256], 16256.0 - 128.0);
}

TEST(MatchChannelCurves, MatchesEachChannelOnItsOwn) {
    const ChannelHistogram source = {Uniform(), Spike(100), Spike(50)};
    const ChannelHistogram target = {Uniform(), Spike(100), Uniform()};
    const ChannelCurveSet curves = MatchChannelCurves(source, target);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(curves[k], MatchCurve(source[k], target[k])) << "channel " << k;
    }
    EXPECT_EQ(curves[0][0], 1);
    EXPECT_EQ(curves[1][100], 101);
    EXPECT_EQ(curves[2][50], 128);
}

}  // namespace

#include "matching/radius_scale.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/kernel_level.h"

namespace {

// Three grid radii: 1, 2 and 5 (squares 1, 4, 25).
std::vector<RadiusScale> SmallGrid() { return {{1, 0.5}, {4, 1.5}, {25, 1.0}}; }

TEST(MatchedRadiusScale, InterpolatesTheGridScalesLinearlyInTheRadius) {
    const MatchedRadiusScale scale(SmallGrid(), KernelLevel::kPlain);
    struct Case {
        double squared, want;
    };
    const Case cases[] = {
        {0.0, 0.5},   // radius 0 takes the first grid radius's scale
        {0.25, 0.5},  // as does everything below it
        {1.0, 0.5},
        {4.0, 1.5},
        {25.0, 1.0},                     // on the grid
        {2.25, 1.0},                     // radius 1.5: halfway between 1 and 2
        {3.0625, 1.25},                  // radius 1.75
        {12.25, 1.5 - 0.5 * 1.5 / 3.0},  // radius 3.5, half of 2 to 5
        {100.0, 1.0},
        {32768.0, 1.0},  // beyond the last radius, its scale
    };
    for (const Case& c : cases) EXPECT_NEAR(scale(c.squared), c.want, 1e-12) << "square " << c.squared;
}

TEST(MatchedRadiusScale, WithoutAGridScalesByOne) {
    const MatchedRadiusScale scale({}, KernelLevel::kPlain);
    for (const double squared : {0.0, 1.0, 77.5, 32768.0}) EXPECT_EQ(scale(squared), 1.0) << squared;
}

// The single-precision records cost start-up time: only the AVX2 level,
// whose kernel reads them, makes them.
TEST(MatchedRadiusScale, KeepsSinglePrecisionRecordsAtTheAvx2LevelOnly) {
    EXPECT_EQ(MatchedRadiusScale(SmallGrid(), KernelLevel::kPlain).FloatSquares(), nullptr);
    const MatchedRadiusScale avx2(SmallGrid(), KernelLevel::kAvx2);
    ASSERT_NE(avx2.FloatSquares(), nullptr);
    // Square 100 lies past the last grid radius: its record is the constant
    // 1.0 (split over the upper half of the first float and the second) with
    // no change over the square.
    const float* record = avx2.FloatSquares() + 4 * MatchedRadiusScale::FloatSquareRecord(100);
    const float head = std::bit_cast<float>(std::bit_cast<std::uint32_t>(record[0]) & 0xFFFF0000u);
    EXPECT_EQ(head + record[1], 1.0f);
    EXPECT_EQ(record[2], 0.0f);
    EXPECT_EQ(record[3], 0.0f);
}

// pow(s, gamma) / s for s the radius over `fixed`, both in 8-bit units.
TEST(SaturationRadiusScale, ExactIsThePowerOverTheRadius) {
    const SaturationRadiusScale scale(0.5, 127.0, KernelLevel::kPlain);
    for (const double radius : {1.0, 10.0, 127.0, 150.0}) {
        const double s = radius / 127.0;
        EXPECT_NEAR(scale.Exact(radius * radius), std::pow(s, 0.5) / s, 1e-12) << "radius " << radius;
    }
}

// The tabulated scale stays close to the exact one through its octaves, and
// is the exact one outside them.
TEST(SaturationRadiusScale, TabulatedScaleFollowsTheExactOne) {
    for (const double gamma : {0.4, 0.5, 1.7, 3.0}) {
        const SaturationRadiusScale scale(gamma, 100.0, KernelLevel::kPlain);
        for (double squared = std::ldexp(1.0, SaturationRadiusScale::kLowestOctave); squared < 65536.0;
             squared *= 1.37) {
            const double exact = scale.Exact(squared);
            EXPECT_NEAR(scale(squared), exact, 1e-5 * exact) << "gamma " << gamma << ", square " << squared;
        }
        const double below = std::ldexp(1.0, SaturationRadiusScale::kLowestOctave - 2);
        EXPECT_EQ(scale(below), scale.Exact(below)) << "gamma " << gamma;
    }
}

}  // namespace

// Curves and chroma scales on planes of 10 and 16 bits, against plain
// statements of the rules, and the 8-bit map where the depth is 8.
#include "filters/deep_planes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "matching/polar_matching.h"
#include "tests/support/deep_plane.h"
#include "tests/support/kernel_levels.h"

namespace {

// The 20000 draws each add 1 and are then divided by 20000, so the table sums to 1. A draw beyond
// the byte range is clamped onto 0 or 255 and not dropped, so a wide spread piles some mass on the
// edges. The fixed seed makes the table the same on every run.
ChromaTable RandomChroma(unsigned seed, double spread) {
    std::mt19937 random(seed);
    std::normal_distribution<double> offset(0.0, spread);
    ChromaTable table;
    for (int i = 0; i < 20000; ++i) {
        const int u = std::clamp(static_cast<int>(std::lround(128 + offset(random))), 0, 255);
        const int v = std::clamp(static_cast<int>(std::lround(128 + offset(random))), 0, 255);
        table[static_cast<std::size_t>(u)][v] += 1.0;
    }
    for (double& cell : table.Cells()) cell /= 20000.0;
    return table;
}

// Halves round away from zero, as std::round does. NaN has to be caught first, because std::clamp
// would hand it on and converting it to int is undefined. Clamping comes before the conversion, so
// an infinite or huge offset lands on a bound: at 10 bits, -512 or 511.
int ReferenceRound(double offset, int lowest, int highest) {
    if (std::isnan(offset)) return 0;
    return static_cast<int>(std::clamp(std::round(offset), double(lowest), double(highest)));
}

// The scale per grid radius, interpolated by a search of the sorted radii.
struct ReferenceMatchedScale {
    // Radius 0 is put in front with the first grid scale, so the scale is flat from the centre to
    // the first grid radius. The grid must not be empty and must be in ascending order of radius.
    std::vector<double> radii{0.0}, scales;
    explicit ReferenceMatchedScale(const std::vector<RadiusScale>& grid) {
        scales.push_back(grid.front().scale);
        for (const RadiusScale& point : grid) {
            radii.push_back(std::sqrt(double(point.squared)));
            scales.push_back(point.scale);
        }
    }
    // Past the last radius the last scale holds. Between two radii the scale is linear: radius
    // 1.25 between 1 and sqrt(2) gives t = 0.25 / 0.4142, about 0.60.
    double operator()(double radius) const {
        std::size_t i = 0;
        while (i + 1 < radii.size() && radii[i + 1] <= radius) ++i;
        // An exact hit returns its own scale without touching the next one, and the second test
        // keeps i + 1 inside the vectors.
        if (radii[i] == radius || i + 1 == radii.size()) return scales[i];
        const double t = (radius - radii[i]) / (radii[i + 1] - radii[i]);
        return scales[i] + t * (scales[i + 1] - scales[i]);
    }
};

// Planes whose pairs cover the centre, the edges and random offsets.
void FillChroma(DeepPlane& u, DeepPlane& v, int bits, unsigned seed) {
    // The two planes get different seeds, as equal ones would only produce pairs with u equal to
    // v.
    u.FillRandom(bits, seed);
    v.FillRandom(bits, seed + 1);
    const int top = (1 << bits) - 1, neutral = 1 << (bits - 1);
    const std::vector<std::pair<int, int>> edges = {
        {neutral, neutral},         {0, 0},       {top, top},    {neutral + 1, neutral},
        {neutral - 1, neutral + 1}, {0, neutral}, {neutral, top}};
    // The edge pairs replace the first seven samples of row 0, so the planes must be at least
    // seven wide. At 10 bits neutral is 512 and top is 1023.
    for (std::size_t i = 0; i < edges.size(); ++i) {
        u.At(static_cast<int>(i), 0) = static_cast<std::uint16_t>(edges[i].first);
        v.At(static_cast<int>(i), 0) = static_cast<std::uint16_t>(edges[i].second);
    }
}

// `expected` receives offsets from neutral, not samples, and returns the pair of offsets wanted. A
// tolerance of 0 asks for equality. The final checks make sure that nothing was written outside
// the rows. A failed ASSERT leaves only this helper, so the caller goes on with its next case.
template <typename Expected>
void ExpectChroma(const DeepPlane& u_in, const DeepPlane& v_in, const DeepPlane& u_out,
                  const DeepPlane& v_out, int bits, int tolerance, Expected expected) {
    const int neutral = 1 << (bits - 1);
    for (int y = 0; y < u_in.Height(); ++y) {
        for (int x = 0; x < u_in.Width(); ++x) {
            const int u = u_in.At(x, y) - neutral, v = v_in.At(x, y) - neutral;
            const auto [eu, ev] = expected(u, v);
            ASSERT_NEAR(u_out.At(x, y) - neutral, eu, tolerance) << "(" << u << ", " << v << ")";
            ASSERT_NEAR(v_out.At(x, y) - neutral, ev, tolerance) << "(" << u << ", " << v << ")";
        }
    }
    ASSERT_TRUE(u_out.GapsIntact());
    ASSERT_TRUE(v_out.GapsIntact());
}

TEST(ApplyChromaScale, ScalesDeepPairsByTheInterpolatedGridScale) {
    const std::vector<std::vector<RadiusScale>> scale_sets = {
        MatchRadiusScales(RandomChroma(1, 20.0), RandomChroma(2, 35.0)),
        MatchRadiusScales(RandomChroma(3, 40.0), RandomChroma(4, 10.0)),
        MatchRadiusScales(RandomChroma(5, 10.0), ChromaTable{}),  // an empty target: no scale at all
    };
    for (const int bits : {10, 16}) {
        for (std::size_t set = 0; set < scale_sets.size(); ++set) {
            SCOPED_TRACE(std::to_string(bits) + " bits, scales " + std::to_string(set));
            const ReferenceMatchedScale reference(scale_sets[set]);
            DeepPlane u(40, 9), v(40, 9, 1);
            FillChroma(u, v, bits, static_cast<unsigned>(bits + set));
            // The scale is applied in place, so it runs on copies and the untouched planes supply
            // the inputs for the reference.
            DeepPlane u_out = u, v_out = v;
            ApplyChromaScale(u_out.Writable(), v_out.Writable(), bits, MatchedRadiusScale(scale_sets[set]));
            const int neutral = 1 << (bits - 1);
            // The radius is divided by 4 at 10 bits and by 256 at 16 to reach the 8-bit units of
            // the grid: the 10-bit offset (12, 16) has radius 20 and looks up radius 5. The scale
            // itself has no unit and multiplies the deep offset directly.
            ExpectChroma(u, v, u_out, v_out, bits, 0, [&](int cu, int cv) {
                const double radius =
                    std::sqrt(double(cu) * cu + double(cv) * cv) / std::ldexp(1.0, bits - 8);
                const double scale = reference(radius);
                return std::pair{ReferenceRound(cu * scale, -neutral, neutral - 1),
                                 ReferenceRound(cv * scale, -neutral, neutral - 1)};
            });
        }
    }
}

TEST(ApplyChromaScale, IsTheChromaMapAtEightBits) {
    const ChromaTable source = RandomChroma(7, 25.0), target = RandomChroma(8, 15.0);
    const ChromaMap map = MatchChromaMap(source, target);
    // Column x holds u = x and row y holds v = y, so the planes contain each of the 65536 pairs
    // once, and the position still tells the input after the planes are overwritten.
    DeepPlane u(256, 256), v(256, 256);
    u.Fill([](int x, int) { return static_cast<std::uint16_t>(x); });
    v.Fill([](int, int y) { return static_cast<std::uint16_t>(y); });
    ApplyChromaScale(u.Writable(), v.Writable(), 8, MatchedRadiusScale(MatchRadiusScales(source, target)));
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            ASSERT_EQ(u.At(x, y), map[static_cast<std::size_t>(x)][y].u) << x << ", " << y;
            ASSERT_EQ(v.At(x, y), map[static_cast<std::size_t>(x)][y].v) << x << ", " << y;
        }
    }
}

class SaturationGammaAtDepth : public KernelLevelTest {};

TEST_P(SaturationGammaAtDepth, IsWithinOneLevelOfThePower) {
    struct Case {
        double gamma, fixed;
    };
    for (const int bits : {10, 16}) {
        // Gamma 1 must leave offsets alone, and 300 lies beyond the largest 8-bit radius of about
        // 181. With fixed 0 the ratio is infinite and the scale NaN, so the result is neutral.
        // With fixed -100, gamma 2 gives a negative scale that flips the offset, while gamma 0.7
        // gives NaN and again neutral.
        for (const Case c : {Case{0.5, 127}, Case{2, 127}, Case{1, 127}, Case{-5, 127}, Case{0.25, 40},
                             Case{3, 300}, Case{0.5, 0}, Case{2, -100}, Case{0.7, -100}}) {
            SCOPED_TRACE(std::to_string(bits) + " bits, gamma " + std::to_string(c.gamma) + ", fixed " +
                         std::to_string(c.fixed));
            DeepPlane u(61, 16), v(61, 16, 2);  // eight-pair steps and a tail
            FillChroma(u, v, bits, 11);
            // Small offsets, where the scale changes fastest.
            for (int x = 0; x < 61; ++x) {
                // Both offsets run from -4 to 3, u changing at each column and v at every eighth.
                // The pair (0, 0) falls on x = 36.
                u.At(x, 1) = static_cast<std::uint16_t>((1 << (bits - 1)) + x % 8 - 4);
                v.At(x, 1) = static_cast<std::uint16_t>((1 << (bits - 1)) + x / 8 - 4);
            }
            DeepPlane u_out = u, v_out = v;
            ApplyChromaScale(u_out.Writable(), v_out.Writable(), bits,
                             SaturationRadiusScale(c.gamma, c.fixed, Level()));
            const int neutral = 1 << (bits - 1);
            ExpectChroma(u, v, u_out, v_out, bits, 1, [&](int cu, int cv) {
                const double radius =
                    std::sqrt(double(cu) * cu + double(cv) * cv) / std::ldexp(1.0, bits - 8);
                const double s = radius / c.fixed;
                const double k = std::pow(s, c.gamma) / s;
                // At the centre s is 0 and k is NaN or infinite, so the expected value is stated
                // outright: neutral stays neutral.
                if (cu == 0 && cv == 0) return std::pair{0, 0};
                return std::pair{ReferenceRound(cu * k, -neutral, neutral - 1),
                                 ReferenceRound(cv * k, -neutral, neutral - 1)};
            });
        }
    }
}

// `fixed` counts 8-bit levels: the distance it names stays put at any depth.
TEST_P(SaturationGammaAtDepth, TakesFixedInEightBitUnits) {
    for (const int bits : {10, 16}) {
        const int neutral = 1 << (bits - 1), step = 1 << (bits - 8);
        DeepPlane u(2, 1), v(2, 1);
        // The first pair lies exactly at the fixed distance, where the scale is 1, so it must not
        // move: 912 stays 912 at 10 bits. Were 100 taken as deep levels, that offset of 400 would
        // be halved to 200.
        u.At(0, 0) = static_cast<std::uint16_t>(neutral + 100 * step);
        v.At(0, 0) = static_cast<std::uint16_t>(neutral);
        u.At(1, 0) = static_cast<std::uint16_t>(neutral + 50 * step);
        v.At(1, 0) = static_cast<std::uint16_t>(neutral);
        ApplyChromaScale(u.Writable(), v.Writable(), bits, SaturationRadiusScale(0.5, 100, Level()));
        EXPECT_EQ(u.At(0, 0), neutral + 100 * step) << bits;
        // Half the distance rises to 1/sqrt(2) of it.
        EXPECT_NEAR(u.At(1, 0), neutral + 100 * step * std::sqrt(0.5), 1) << bits;
    }
}

// The TEST_P bodies above run only for the kernel levels supplied here.
HUEMIMIC_INSTANTIATE_KERNEL_LEVELS(SaturationGammaAtDepth);

TEST(ApplyDeepCurve, MapsEverySampleThroughTheCurve) {
    for (const int bits : {10, 16}) {
        DeepCurve curve(std::size_t{1} << bits);
        // A reversed curve has no fixed point, since s = top - s has no whole solution for an odd
        // top, so a sample that was skipped always shows.
        for (std::size_t s = 0; s < curve.size(); ++s)
            curve[s] = static_cast<std::uint16_t>(curve.size() - 1 - s);
        DeepPlane plane(33, 5);
        plane.FillRandom(bits, 2);
        // The 10-bit curve has 1024 entries, so 2000 has to be held to 1023 before the lookup and
        // comes out as 0. At 16 bits every sample value has an entry, so there is nothing to hold
        // back.
        if (bits == 10) plane.At(0, 0) = 2000;  // stray high bits: the top level
        DeepPlane out = plane;
        ApplyDeepCurve(out.Writable(), curve);
        const int top = (1 << bits) - 1;
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 33; ++x) ASSERT_EQ(out.At(x, y), top - std::min<int>(plane.At(x, y), top));
        }
        EXPECT_TRUE(out.GapsIntact());
    }
}

}  // namespace

#include "filters/amp_depth.h"

namespace {

// The try block is written out because the text is compared as well as the type. ADD_FAILURE
// catches the case where nothing is thrown.
TEST(CheckApplyAMPDepth, RefusesDeeperClipsSayingWhy) {
    EXPECT_NO_THROW(CheckApplyAMPDepth(8));
    for (const int bits : {10, 16}) {
        try {
            CheckApplyAMPDepth(bits);
            ADD_FAILURE() << bits << " bits accepted";
        } catch (const DepthMismatchError& error) {
            EXPECT_EQ(std::string(error.what()),
                      "ApplyAMP requires an 8-bit clip: its curve map holds 256 entries, "
                      "and this clip is " +
                          std::to_string(bits) + "-bit.");
        }
    }
}

}  // namespace

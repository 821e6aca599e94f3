// Curves and chroma scales on planes of 10 and 16 bits, against plain
// statements of the rules, and the 8-bit map where the depth is 8.
#include "kernels/deep_planes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "matching/polar_matching.h"
#include "tests/support/chroma_cases.h"
#include "tests/support/deep_plane.h"
#include "tests/support/guarded_row.h"
#include "tests/support/kernel_levels.h"

namespace {

// The planes scaled in place by the kernels of the scale's own level.
template <typename Scale>
void ScaleChroma(const WritableDeepPlaneView& u, const WritableDeepPlaneView& v, int bits,
                 const Scale& scale) {
    // Takes the kernel table from the level stored in the scale, so the scale and the kernels that
    // use it cannot come from different levels.
    ApplyChromaScale(u, v, bits, scale, InitKernels(scale.Level()));
}

// Halves go away from zero and the result is then held in the range: 2.5 gives 3, and 40000 with a
// highest of 32767 gives 32767. NaN is caught first because clamping would let it through to the
// integer conversion, which is undefined for it. Clamping before the conversion does the same
// service for infinite and very large offsets.
int ReferenceRound(double offset, int lowest, int highest) {
    if (std::isnan(offset)) return 0;
    return static_cast<int>(std::clamp(std::round(offset), double(lowest), double(highest)));
}

// The scale per grid radius, interpolated by a search of the sorted radii.
struct ReferenceMatchedScale {
    // The radii start with an added point at 0 that takes the first grid scale. Every radius
    // therefore has a point at or below it, and the two vectors match index by index. The grid
    // must not be empty, and its squared radii must rise, since the search needs sorted points.
    std::vector<double> radii{0.0}, scales;
    explicit ReferenceMatchedScale(const std::vector<RadiusScale>& grid) {
        scales.push_back(grid.front().scale);
        for (const RadiusScale& point : grid) {
            radii.push_back(std::sqrt(double(point.squared)));
            scales.push_back(point.scale);
        }
    }
    double operator()(double radius) const {
        // Finds the last point not above the radius: upper_bound gives the first one beyond it,
        // and one is taken off. With radii 0, 1 and 2, a radius of 1.25 gives index 1, and t below
        // is 0.25.
        const std::size_t i =
            static_cast<std::size_t>(std::upper_bound(radii.begin(), radii.end(), radius) - radii.begin()) -
            1;
        // Beyond the last point the last scale holds, and this return also keeps the lines below
        // from reading past the end. A radius that meets a point exactly takes its scale without
        // any arithmetic.
        if (radii[i] == radius || i + 1 == radii.size()) return scales[i];
        const double t = (radius - radii[i]) / (radii[i + 1] - radii[i]);
        return scales[i] + t * (scales[i + 1] - scales[i]);
    }
};

// Random pairs, the edge pairs at the start of the first row and at the end
// of the last (in a vector step and in a row's tail, for most widths).
void FillChroma(DeepPlane& u, DeepPlane& v, int bits, unsigned seed) {
    u.FillRandom(bits, seed);
    // Another seed than for u, so that the two planes do not hold equal samples.
    v.FillRandom(bits, seed + 1);
    const std::vector<std::pair<int, int>> edges = EdgePairs(bits);
    const int last = u.Height() - 1;
    // Stops at the plane's width, so a row of 7 samples gets only the first seven edge pairs.
    for (std::size_t i = 0; i < edges.size() && static_cast<int>(i) < u.Width(); ++i) {
        const int x = static_cast<int>(i);
        u.At(x, 0) = static_cast<std::uint16_t>(edges[i].first);
        v.At(x, 0) = static_cast<std::uint16_t>(edges[i].second);
        u.At(u.Width() - 1 - x, last) = static_cast<std::uint16_t>(edges[i].first);
        v.At(u.Width() - 1 - x, last) = static_cast<std::uint16_t>(edges[i].second);
    }
}

// What a kernel may give for an offset computed in double precision: its
// rounding (half away from zero, clamped), or with kOneLevel anything within
// one level of it.
enum class Tolerance { kExact, kOneLevel };

bool Acceptable(int got, double exact, int bits, Tolerance tolerance) {
    // Offsets reach one level further down than up: for 10 bits neutral is 512 and the range is
    // -512 to 511.
    const int neutral = 1 << (bits - 1);
    const int want = ReferenceRound(exact, -neutral, neutral - 1);
    if (got == want) return true;
    // The level of slack counts from the rounded value: an exact 3.5 rounds to 4, so 3, 4 and 5
    // pass.
    return tolerance == Tolerance::kOneLevel && std::abs(got - want) <= 1;
}

// The exact offsets of a pair (of samples clamped to the top, less the
// neutral point), before rounding.
using ExactOffsets = std::function<std::pair<double, double>(int u, int v)>;

// Pairs in `u_in`, `v_in` against the kernel's `u_out`, `v_out`; the first
// fault, or "" when there is none.
std::string FirstFault(const std::uint16_t* u_in, const std::uint16_t* v_in, const std::uint16_t* u_out,
                       const std::uint16_t* v_out, int count, int bits, Tolerance tolerance,
                       const ExactOffsets& exact) {
    const int top = (1 << bits) - 1, neutral = 1 << (bits - 1);
    for (int x = 0; x < count; ++x) {
        // A sample with stray high bits counts as the top level: 2000 in 10 bits becomes 1023,
        // which is offset 511.
        const int u = std::min<int>(u_in[x], top) - neutral, v = std::min<int>(v_in[x], top) - neutral;
        const auto [eu, ev] = exact(u, v);
        const int gu = u_out[x] - neutral, gv = v_out[x] - neutral;
        if (Acceptable(gu, eu, bits, tolerance) && Acceptable(gv, ev, bits, tolerance)) continue;
        std::ostringstream text;
        // Seventeen digits tell any two doubles apart, so an offset a hair off a half shows as
        // such in the message.
        text.precision(17);
        text << "pair " << x << " (" << u_in[x] << ", " << v_in[x] << "): offsets (" << gu << ", " << gv
             << "), exactly (" << eu << ", " << ev << ")";
        return text.str();
    }
    return "";
}

// u_in and v_in must be copies from before the scaling, which works in place. A failed ASSERT
// leaves only this function, so the calling test goes on to its next case.
void ExpectChroma(const DeepPlane& u_in, const DeepPlane& v_in, const DeepPlane& u_out,
                  const DeepPlane& v_out, int bits, Tolerance tolerance, const ExactOffsets& exact) {
    for (int y = 0; y < u_in.Height(); ++y) {
        const std::string fault = FirstFault(u_in.View().Row(y), v_in.View().Row(y), u_out.View().Row(y),
                                             v_out.View().Row(y), u_in.Width(), bits, tolerance, exact);
        ASSERT_EQ(fault, "") << "row " << y;
    }
    ASSERT_TRUE(u_out.GapsIntact());
    ASSERT_TRUE(v_out.GapsIntact());
}

ExactOffsets MatchedOffsets(const ReferenceMatchedScale& reference, int bits) {
    // The reference is captured by address and must outlive the returned function, while bits is
    // copied.
    return [&reference, bits](int u, int v) {
        // Brings the distance down to 8-bit units, in which the grid is stated: offsets 300 and
        // 400 at 10 bits are 500 levels apart from neutral, and 500 / 4 = 125.
        const double radius = std::sqrt(double(u) * u + double(v) * v) / std::ldexp(1.0, bits - 8);
        const double scale = reference(radius);
        if (u == 0 && v == 0) return std::pair{0.0, 0.0};
        return std::pair{u * scale, v * scale};
    };
}

ExactOffsets GammaOffsets(double gamma, double fixed, int bits) {
    return [=](int u, int v) {
        const double radius = std::sqrt(double(u) * u + double(v) * v) / std::ldexp(1.0, bits - 8);
        const double s = radius / fixed;
        // The new distance is fixed * s^gamma, so k is the factor on the old one: gamma 0.5 at a
        // quarter of fixed gives 0.5 / 0.25 = 2. With fixed 0, s is infinite and gamma 0.5 gives
        // NaN, which ReferenceRound turns into offset 0. A negative fixed gives NaN too when gamma
        // is not whole, as with 0.7, but gamma 2 gives k = s, a negative factor that mirrors the
        // pair about neutral.
        const double k = std::pow(s, gamma) / s;
        // At the centre s is 0 and k has no usable value, 0 / 0 for gamma 0.5, so the neutral pair
        // is stated to stay where it is.
        if (u == 0 && v == 0) return std::pair{0.0, 0.0};
        return std::pair{u * k, v * k};
    };
}

struct PlaneSize {
    int width, height, gap;
};

// Widths of one vector step, of steps and a tail, and of a tail alone.
const std::vector<PlaneSize> kPlaneSizes = {{203, 9, 5}, {16, 3, 1}, {7, 4, 3}, {61, 16, 2}};

std::string Describe(int bits, const PlaneSize& size) {
    return std::to_string(bits) + " bits, " + std::to_string(size.width) + "x" + std::to_string(size.height);
}

class MatchedChromaAtDepth : public KernelLevelTest {};

TEST_P(MatchedChromaAtDepth, ScalesDeepPairsByTheInterpolatedGridScale) {
    const std::vector<std::vector<RadiusScale>> scale_sets = {
        MatchRadiusScales(RandomChroma(1, 20.0), RandomChroma(2, 35.0)),
        MatchRadiusScales(RandomChroma(3, 40.0), RandomChroma(4, 10.0)),
        MatchRadiusScales(RandomChroma(5, 10.0), ChromaTable{}),  // an empty target: no scale at all
    };
    for (std::size_t set = 0; set < scale_sets.size(); ++set) {
        const ReferenceMatchedScale reference(scale_sets[set]);
        const MatchedRadiusScale scale(scale_sets[set], Level());
        for (const int bits : {9, 10, 12, 16}) {
            for (const PlaneSize& size : kPlaneSizes) {
                SCOPED_TRACE(Describe(bits, size) + ", scales " + std::to_string(set));
                DeepPlane u(size.width, size.height, size.gap), v(size.width, size.height, size.gap);
                FillChroma(u, v, bits, static_cast<unsigned>(bits * 10 + set));
                // The kernels overwrite what they are given, so they work on copies, and u and v
                // stay as the input that the exact offsets are computed from.
                DeepPlane u_out = u, v_out = v;
                ScaleChroma(u_out.Writable(), v_out.Writable(), bits, scale);
                ExpectChroma(u, v, u_out, v_out, bits, Tolerance::kExact, MatchedOffsets(reference, bits));
            }
        }
    }
}

// A hundred thousand random pairs of 16 bits, where single precision alone
// would lose the last level.
TEST_P(MatchedChromaAtDepth, KeepsDoublePrecisionOverManyPairs) {
    const std::vector<RadiusScale> grid = MatchRadiusScales(RandomChroma(11, 30.0), RandomChroma(12, 20.0));
    const ReferenceMatchedScale reference(grid);
    // 333 x 300 makes 99,900 pairs, and the odd width leaves a tail in each row.
    DeepPlane u(333, 300, 3), v(333, 300, 3);
    FillChroma(u, v, 16, 13);
    DeepPlane u_out = u, v_out = v;
    ScaleChroma(u_out.Writable(), v_out.Writable(), 16, MatchedRadiusScale(grid, Level()));
    ExpectChroma(u, v, u_out, v_out, 16, Tolerance::kExact, MatchedOffsets(reference, 16));
}

TEST_P(MatchedChromaAtDepth, IsTheChromaMapAtEightBits) {
    const ChromaTable source = RandomChroma(7, 25.0), target = RandomChroma(8, 15.0);
    const ChromaMap map = MatchChromaMap(source, target);
    DeepPlane u(256, 256), v(256, 256);
    // With u = x and v = y the planes hold each of the 65,536 pairs once, so the whole map is
    // compared, and the map is indexed by u first and then by v.
    u.Fill([](int x, int) { return static_cast<std::uint16_t>(x); });
    v.Fill([](int, int y) { return static_cast<std::uint16_t>(y); });
    ScaleChroma(u.Writable(), v.Writable(), 8,
                MatchedRadiusScale(MatchRadiusScales(source, target), Level()));
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            ASSERT_EQ(u.At(x, y), map[static_cast<std::size_t>(x)][y].u) << x << ", " << y;
            ASSERT_EQ(v.At(x, y), map[static_cast<std::size_t>(x)][y].v) << x << ", " << y;
        }
    }
}

HUEMIMIC_INSTANTIATE_KERNEL_LEVELS(MatchedChromaAtDepth);

// A grid of every 8-bit radius with the scale that `scale` gives its index.
std::vector<RadiusScale> GridOf(const std::function<double(int index)>& scale) {
    // The random tables serve only to obtain the list of radii; every scale in it is replaced
    // below.
    std::vector<RadiusScale> grid = MatchRadiusScales(RandomChroma(1, 20.0), RandomChroma(2, 35.0));
    for (std::size_t i = 0; i < grid.size(); ++i) grid[i].scale = scale(static_cast<int>(i));
    return grid;
}

// Exact halves go away from zero, and a hair off them goes to the nearer
// level, at both levels.
TEST_P(MatchedChromaAtDepth, RoundsHalvesAwayFromZero) {
    struct Case {
        double scale;
        int offset, want;
    };
    const int bits = 16, neutral = 1 << 15;
    // At 0.5 the products are exact halves: 3 gives 1.5 and so 2, 255 gives 127.5 and so 128.
    // Moving the scale by 2^-40 shifts 127.5 by about 2.3e-10, enough to turn 128 into 127, and
    // that shift is lost if the scale is held in single precision. In the last two, 1.5 x 21845 =
    // 32767.5 rounds to 32768 in size, which fits below neutral but is clamped to 32767 above it.
    for (const Case c : {Case{0.5, 3, 2}, Case{0.5, -3, -2}, Case{0.5, 255, 128}, Case{0.5, -32767, -16384},
                         Case{0.5 - 0x1p-40, 255, 127}, Case{0.5 + 0x1p-40, -255, -128}, Case{1.5, 1, 2},
                         Case{1.5, -21845, -32768}, Case{1.5, 21845, 32767}}) {
        // With one scale at every radius, interpolation returns that scale unchanged, so only the
        // rounding is under test.
        const MatchedRadiusScale scale(GridOf([&](int) { return c.scale; }), Level());
        DeepPlane u(3, 1), v(3, 1);
        for (int x = 0; x < 3; ++x) {
            // Along each axis, and in a row's tail of one.
            u.At(x, 0) = static_cast<std::uint16_t>(x == 1 ? neutral : neutral + c.offset);
            v.At(x, 0) = static_cast<std::uint16_t>(x == 1 ? neutral + c.offset : neutral);
        }
        ScaleChroma(u.Writable(), v.Writable(), bits, scale);
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ((x == 1 ? v : u).At(x, 0) - neutral, c.want)
                << c.scale << " x " << c.offset << ", pair " << x;
            // The axis that started at neutral has offset 0 and must stay there whatever the
            // scale.
            EXPECT_EQ((x == 1 ? u : v).At(x, 0), neutral) << c.scale << " x " << c.offset << ", pair " << x;
        }
    }
}

class SaturationGammaAtDepth : public KernelLevelTest {};

TEST_P(SaturationGammaAtDepth, IsWithinOneLevelOfThePower) {
    struct Case {
        double gamma, fixed;
    };
    // Negative and zero `fixed` give no scale at all; -5 gives scales too large
    // for single precision near the centre.
    for (const int bits : {9, 10, 16}) {
        for (const Case c : {Case{0.5, 127}, Case{2, 127}, Case{1, 127}, Case{-5, 127}, Case{0.25, 40},
                             Case{3, 300}, Case{0.5, 0}, Case{2, -100}, Case{0.7, -100}}) {
            const SaturationRadiusScale scale(c.gamma, c.fixed, Level());
            for (const PlaneSize& size : kPlaneSizes) {
                SCOPED_TRACE(Describe(bits, size) + ", gamma " + std::to_string(c.gamma) + ", fixed " +
                             std::to_string(c.fixed));
                DeepPlane u(size.width, size.height, size.gap), v(size.width, size.height, size.gap);
                FillChroma(u, v, bits, 11);
                // Small offsets, where the scale changes fastest.
                for (int x = 0; x < size.width && size.height > 2; ++x) {
                    // u runs through offsets -4 to 3 and v moves one step every 8 samples, so 64
                    // samples hold every pair of the two. Row 1 is used only when there are more
                    // than two rows, which keeps the edge pairs in the first and last rows.
                    u.At(x, 1) = static_cast<std::uint16_t>((1 << (bits - 1)) + x % 8 - 4);
                    v.At(x, 1) = static_cast<std::uint16_t>((1 << (bits - 1)) + x / 8 % 8 - 4);
                }
                DeepPlane u_out = u, v_out = v;
                ScaleChroma(u_out.Writable(), v_out.Writable(), bits, scale);
                ExpectChroma(u, v, u_out, v_out, bits, Tolerance::kOneLevel,
                             GammaOffsets(c.gamma, c.fixed, bits));
            }
        }
    }
}

// `fixed` counts 8-bit levels: the distance it names stays put at any depth.
TEST_P(SaturationGammaAtDepth, TakesFixedInEightBitUnits) {
    for (const int bits : {10, 16}) {
        // One 8-bit level is step deep levels. At 10 bits step is 4 and neutral 512, so the first
        // sample is 912, at distance 100, and must stay. The second is at distance 50: 100 *
        // sqrt(0.5) = 70.7 levels, or about 795 as a sample. With v at neutral the distance is
        // just the offset of u.
        const int neutral = 1 << (bits - 1), step = 1 << (bits - 8);
        DeepPlane u(2, 1), v(2, 1);
        u.At(0, 0) = static_cast<std::uint16_t>(neutral + 100 * step);
        v.At(0, 0) = static_cast<std::uint16_t>(neutral);
        u.At(1, 0) = static_cast<std::uint16_t>(neutral + 50 * step);
        v.At(1, 0) = static_cast<std::uint16_t>(neutral);
        ScaleChroma(u.Writable(), v.Writable(), bits, SaturationRadiusScale(0.5, 100, Level()));
        EXPECT_EQ(u.At(0, 0), neutral + 100 * step) << bits;
        // Half the distance rises to 1/sqrt(2) of it.
        EXPECT_NEAR(u.At(1, 0), neutral + 100 * step * std::sqrt(0.5), 1) << bits;
    }
}

HUEMIMIC_INSTANTIATE_KERNEL_LEVELS(SaturationGammaAtDepth);

// One row between poisoned guards at several alignments (even ones: the
// samples are 16-bit): the kernels read and write only the row's own pairs.
class ChromaRowsBetweenGuards : public KernelLevelTest {};

TEST_P(ChromaRowsBetweenGuards, TouchOnlyTheirRow) {
    const int bits = 10;
    const std::vector<RadiusScale> grid = MatchRadiusScales(RandomChroma(21, 30.0), RandomChroma(22, 20.0));
    const ReferenceMatchedScale reference(grid);
    const MatchedRadiusScale matched(grid, Level());
    const SaturationRadiusScale gamma(0.6, 127, Level());
    std::mt19937 random(23);
    std::uniform_int_distribution<int> byte(0, 255);
    for (const int width : {1, 2, 15, 16, 17, 31, 33, 47}) {
        for (const std::size_t alignment : {0, 2, 6, 32, 62}) {
            for (const bool use_gamma : {false, true}) {
                SCOPED_TRACE("width " + std::to_string(width) + ", alignment " + std::to_string(alignment) +
                             (use_gamma ? ", saturation gamma" : ", matched scale"));
                const std::size_t size = 2 * static_cast<std::size_t>(width) + 2 * kGuardBytes;
                std::vector<std::uint8_t> u_contents(size), v_contents(size);
                // Random bytes make samples of up to 65535 in a 10-bit test, so many pairs also
                // pass through the clamp to 1023.
                for (std::uint8_t& b : u_contents) b = static_cast<std::uint8_t>(byte(random));
                for (std::uint8_t& b : v_contents) b = static_cast<std::uint8_t>(byte(random));
                // Gives v another alignment than u: 2 * width is no multiple of 64 for the widths
                // listed, and being even it keeps the 16-bit samples aligned. Alignment 6 and
                // width 15 put v at 36.
                GuardedRow u_row(u_contents, alignment), v_row(v_contents, (alignment + 2 * width) % 64);
                std::vector<std::uint16_t> u_in(static_cast<std::size_t>(width)), v_in(u_in.size());
                // The input samples are saved here because the kernel writes its results over the
                // same rows.
                std::memcpy(u_in.data(), u_row.Row(), 2 * u_in.size());
                std::memcpy(v_in.data(), v_row.Row(), 2 * v_in.size());
                const WritableDeepPlaneView u_view{reinterpret_cast<std::uint16_t*>(u_row.Row()), 0, width,
                                                   1};
                const WritableDeepPlaneView v_view{reinterpret_cast<std::uint16_t*>(v_row.Row()), 0, width,
                                                   1};
                // The guards are poisoned just around the kernel call, since the checks that
                // follow have to read them.
                u_row.Poison(true);
                v_row.Poison(true);
                if (use_gamma) {
                    ScaleChroma(u_view, v_view, bits, gamma);
                } else {
                    ScaleChroma(u_view, v_view, bits, matched);
                }
                u_row.Poison(false);
                v_row.Poison(false);
                const std::vector<std::uint8_t> u_after = u_row.Contents(), v_after = v_row.Contents();
                // Both guards of both rows must hold the bytes they started with, so a write
                // beyond either end shows by its effect.
                ASSERT_TRUE(std::equal(u_after.begin(), u_after.begin() + kGuardBytes, u_contents.begin()));
                ASSERT_TRUE(
                    std::equal(u_after.end() - kGuardBytes, u_after.end(), u_contents.end() - kGuardBytes));
                ASSERT_TRUE(std::equal(v_after.begin(), v_after.begin() + kGuardBytes, v_contents.begin()));
                ASSERT_TRUE(
                    std::equal(v_after.end() - kGuardBytes, v_after.end(), v_contents.end() - kGuardBytes));
                const ExactOffsets exact =
                    use_gamma ? GammaOffsets(0.6, 127, bits) : MatchedOffsets(reference, bits);
                const std::string fault =
                    FirstFault(u_in.data(), v_in.data(), u_view.data, v_view.data, width, bits,
                               use_gamma ? Tolerance::kOneLevel : Tolerance::kExact, exact);
                ASSERT_EQ(fault, "");
            }
        }
    }
}

HUEMIMIC_INSTANTIATE_KERNEL_LEVELS(ChromaRowsBetweenGuards);

TEST(ApplyDeepCurve, MapsEverySampleThroughTheCurve) {
    for (const int bits : {10, 16}) {
        // One entry for each level, 1024 or 65536, in reverse order. The largest entry, size - 1,
        // still fits 16 bits.
        DeepCurve curve(std::size_t{1} << bits);
        for (std::size_t s = 0; s < curve.size(); ++s)
            curve[s] = static_cast<std::uint16_t>(curve.size() - 1 - s);
        DeepPlane plane(33, 5);
        plane.FillRandom(bits, 2);
        if (bits == 10) plane.At(0, 0) = 2000;  // stray high bits: the top level
        DeepPlane out = plane;
        // Runs once, at the level that ChooseKernelLevel returns, and not at each level in turn as
        // the tests above do.
        ApplyDeepCurve(out.Writable(), DeepCurveTable(curve), InitKernels(ChooseKernelLevel()));
        const int top = (1 << bits) - 1;
        for (int y = 0; y < 5; ++y) {
            // The reversed curve gives top - s, so the expected value needs no table; the stray
            // 2000 counts as 1023 and gives 0.
            for (int x = 0; x < 33; ++x) ASSERT_EQ(out.At(x, y), top - std::min<int>(plane.At(x, y), top));
        }
        EXPECT_TRUE(out.GapsIntact());
    }
}

}  // namespace

#include "kernels/amp_depth.h"

namespace {

TEST(ApplyAMPDepthRefusal, RefusesDeeperClipsSayingWhy) {
    // An empty text means that the clip is accepted. Samples of 10 or 16 bits reach 1023 or 65535,
    // beyond the last index, 255, of a map of 256 entries.
    EXPECT_EQ(ApplyAMPDepthRefusal(8), "");
    for (const int bits : {10, 16}) {
        EXPECT_EQ(ApplyAMPDepthRefusal(bits),
                  "ApplyAMP requires an 8-bit clip: its curve map holds 256 entries, and this clip is " +
                      std::to_string(bits) + "-bit.");
    }
}

}  // namespace

// Matching at 8 to 16 bits, against a plain statement of the rules: bring
// the target to the source's bins, then per level scan for the first CT[j]
// not below the source bin's midpoint.
#include "matching/deep_match_curve.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "matching/curve_file.h"
#include "matching/deep_curve_file.h"
#include "matching/match_curve.h"
#include "tests/support/reference_levels.h"

namespace {

using reference_levels::Cumulative;

// `bisect` finds the first CT[j] >= x by bisection (for the long curves of
// 16 bits); otherwise the scan is linear. Both need CT in order, which
// distributions without negative values give.
std::vector<int> ReferenceCurve(const std::vector<double>& source, const std::vector<double>& target,
                                bool bisect) {
    const std::size_t n = source.size();
    const std::vector<double> cs = Cumulative(source);
    const std::vector<double> ct = Cumulative(reference_levels::Resample(target, n));
    std::vector<int> curve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double x = (cs[i] + cs[i + 1]) * 0.5;
        std::size_t j = 0;
        if (bisect) {
            j = static_cast<std::size_t>(
                std::lower_bound(ct.begin(), ct.begin() + static_cast<long>(n - 1), x) - ct.begin());
        } else {
            while (j < n - 1 && x > ct[j]) ++j;
        }
        curve[i] = static_cast<int>(j);
    }
    return curve;
}

// Masses with empty runs, so that CT has flat stretches to stop on.
std::vector<double> RandomDistribution(int bits, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> mass(0.0, 1.0);
    std::vector<double> d(std::size_t{1} << bits);
    for (std::size_t k = 0; k < d.size(); ++k) d[k] = (k / 37) % 3 == 0 ? 0.0 : mass(random);
    return NormaliseLevels(d);
}

// A smooth bell over every level.
std::vector<double> Smooth(int bits, double centre, double width) {
    const double n = static_cast<double>(1 << bits);
    std::vector<double> d(std::size_t{1} << bits);
    for (std::size_t k = 0; k < d.size(); ++k) {
        const double t = (static_cast<double>(k) + 0.5) / n;
        d[k] = 0.05 + std::exp(-(t - centre) * (t - centre) / (2 * width * width));
    }
    return NormaliseLevels(d);
}

std::vector<int> AsInts(const DeepCurve& curve) { return {curve.begin(), curve.end()}; }

TEST(MatchDeepCurve, FollowsTheRulesAtEveryPairOfDepths) {
    for (const int source_bits : {8, 10, 12, 16}) {
        for (const int target_bits : {8, 9, 10, 16}) {
            SCOPED_TRACE("source " + std::to_string(source_bits) + ", target " + std::to_string(target_bits));
            const auto source = RandomDistribution(source_bits, static_cast<unsigned>(source_bits));
            for (const auto& target :
                 {RandomDistribution(target_bits, 1000u + static_cast<unsigned>(target_bits)),
                  Smooth(target_bits, 0.3, 0.1)}) {
                const DeepCurve curve = MatchDeepCurve(source, target);
                ASSERT_EQ(curve.size(), source.size());
                ASSERT_EQ(AsInts(curve), ReferenceCurve(source, target, source_bits > 12));
            }
        }
    }
}

TEST(ResampleDistribution, SumsGroupsAndSpreadsBins) {
    const std::vector<double> ten = RandomDistribution(10, 3);
    EXPECT_EQ(ResampleDistribution(ten, 256), reference_levels::Resample(ten, 256));
    EXPECT_EQ(ResampleDistribution(ten, 65536), reference_levels::Resample(ten, 65536));
    EXPECT_EQ(ResampleDistribution(ten, 1024), ten);
    // Spread and summed back, every bin is what it was.
    const std::vector<double> back = ResampleDistribution(ResampleDistribution(ten, 4096), 1024);
    for (std::size_t k = 0; k < ten.size(); ++k) ASSERT_DOUBLE_EQ(back[k], ten[k]);
}

// At 8 bits the curve is MatchCurve's, including its odd inputs.
TEST(MatchDeepCurve, IsMatchCurveAtEightBits) {
    const auto to_array = [](const std::vector<double>& d) {
        Distribution a{};
        std::copy(d.begin(), d.end(), a.begin());
        return a;
    };
    std::vector<std::vector<double>> inputs = {RandomDistribution(8, 1), RandomDistribution(8, 2),
                                               Smooth(8, 0.7, 0.05), std::vector<double>(256, 0.0)};
    std::vector<double> spike(256, 0.0);
    spike[100] = 1.0;
    inputs.push_back(spike);
    std::vector<double> with_nan = RandomDistribution(8, 5);
    with_nan[40] = std::numeric_limits<double>::quiet_NaN();
    inputs.push_back(with_nan);
    std::vector<double> with_negative = RandomDistribution(8, 6);
    with_negative[20] = -0.5;  // midpoints fall back, the scan restarts
    inputs.push_back(with_negative);
    for (std::size_t s = 0; s < inputs.size(); ++s) {
        for (std::size_t t = 0; t < inputs.size(); ++t) {
            const Curve expected = MatchCurve(to_array(inputs[s]), to_array(inputs[t]));
            const DeepCurve curve = MatchDeepCurve(inputs[s], inputs[t]);
            ASSERT_TRUE(std::equal(curve.begin(), curve.end(), expected.begin()))
                << "source " << s << ", target " << t;
        }
    }
}

TEST(MatchDeepCurve, MovesAClipMatchedToItsOwnHistogramByOneLevel) {
    for (const int bits : {10, 16}) {
        const auto own = Smooth(bits, 0.4, 0.2);
        const DeepCurve curve = MatchDeepCurve(own, own);
        const int top = (1 << bits) - 1;
        for (int i = 0; i <= top; ++i)
            ASSERT_EQ(curve[static_cast<std::size_t>(i)], std::min(i + 1, top)) << i;
    }
}

// A 10-bit clip matched to an 8-bit target follows the 8-bit curve of the
// same content scaled by 4. Each depth lifts by one of its own levels (the
// first CT[j] at or above the midpoint is the level above the target bin
// holding it), so the 10-bit curve lies up to 3 levels below 4x the 8-bit
// one, plus the spread of the 10-bit midpoints within an 8-bit bin.
TEST(MatchDeepCurve, TenBitClipOnAnEightBitTargetFollowsTheEightBitCurve) {
    const auto source10 = Smooth(10, 0.4, 0.15);
    const auto target8 = Smooth(8, 0.6, 0.25);
    const DeepCurve curve10 = MatchDeepCurve(source10, target8);
    const DeepCurve curve8 = MatchDeepCurve(ResampleDistribution(source10, 256), target8);
    int largest_below = 0, largest_above = 0;
    for (std::size_t i = 0; i < curve10.size(); ++i) {
        const int difference = curve10[i] - 4 * curve8[i / 4];
        largest_below = std::max(largest_below, -difference);
        largest_above = std::max(largest_above, difference);
    }
    EXPECT_LE(largest_below, 3 + 4);
    EXPECT_LE(largest_above, 4);
}

TEST(CheckSourceDepth, RefusesAnotherDepthNamingBoth) {
    EXPECT_NO_THROW(CheckSourceDepth(10, 10));
    try {
        CheckSourceDepth(10, 8);
        ADD_FAILURE() << "no error";
    } catch (const DepthMismatchError& error) {
        EXPECT_STREQ(error.what(), "the source histogram is 10-bit but the clip is 8-bit");
    }
}

TEST(WriteDeepCurveFile, WritesOneLinePerLevel) {
    DeepChannelCurveSet set;
    set.bits = 10;
    for (std::size_t k = 0; k < 3; ++k)
        set.curves[k] =
            MatchDeepCurve(Smooth(10, 0.5, 0.1 + 0.1 * static_cast<double>(k)), Smooth(16, 0.5, 0.2));
    std::ostringstream out;
    WriteDeepCurveFile(out, set);
    std::istringstream lines(out.str());
    std::string line;
    std::vector<std::string> all;
    while (std::getline(lines, line)) all.push_back(line);
    ASSERT_EQ(all.size(), 3u * 1025u);
    for (std::size_t k = 0; k < 3; ++k) {
        const std::size_t start = k * 1025;
        EXPECT_EQ(all[start], std::string("YUV").substr(k, 1) + "\t0: " + std::to_string(set.curves[k][0]));
        EXPECT_EQ(all[start + 1023], "1023: " + std::to_string(set.curves[k][1023]));
        EXPECT_EQ(all[start + 1024], "");
    }

    // At 8 bits, the 8-bit file.
    DeepChannelCurveSet eight;
    ChannelCurveSet curves;
    for (std::size_t k = 0; k < 3; ++k) {
        eight.curves[k] =
            MatchDeepCurve(RandomDistribution(8, static_cast<unsigned>(k)), Smooth(8, 0.5, 0.2));
        std::copy(eight.curves[k].begin(), eight.curves[k].end(), curves[k].begin());
    }
    std::ostringstream deep_out, eight_out;
    WriteDeepCurveFile(deep_out, eight);
    WriteCurveFile(eight_out, curves);
    EXPECT_EQ(deep_out.str(), eight_out.str());
}

}  // namespace

#include "matching/deep_polar_matching.h"

namespace {

// A 10-bit clip's polar histogram matched with an 8-bit one: the luma curve
// over 1024 levels, the chroma part that of the 8-bit tables.
TEST(MatchDeepPolarCurves, MatchesAcrossDepths) {
    DeepPolarHistogram source, target;
    source.bits = 10;
    source.luma = Smooth(10, 0.3, 0.1);
    target.luma = Smooth(8, 0.6, 0.2);
    for (std::size_t i = 0; i < source.chroma.Cells().size(); ++i) {
        source.chroma.Cells()[i] = (i * 7919) % 13 == 0 ? 1.0 : 0.0;
        target.chroma.Cells()[i] = (i * 104729) % 29 == 0 ? 1.0 : 0.0;
    }
    const DeepPolarCurveSet curves = MatchDeepPolarCurves(source, target);
    EXPECT_EQ(curves.bits, 10);
    EXPECT_EQ(curves.luma, MatchDeepCurve(source.luma, target.luma));
    EXPECT_EQ(curves.chroma, MatchChromaMap(source.chroma, target.chroma));
    ASSERT_EQ(curves.radius_scales.size(), 5923u);  // every grid radius but 0
    const ChromaMap& map = curves.chroma;
    // On an axis cell the scale is the map's: (128 + 10, 128) moves to 128 + round(10 s).
    const RadiusScale at_ten = *std::find_if(curves.radius_scales.begin(), curves.radius_scales.end(),
                                             [](const RadiusScale& r) { return r.squared == 100; });
    EXPECT_EQ(map[138][128].u, 128 + static_cast<int>(std::lround(std::min(127.0, 10 * at_ten.scale))));
}

}  // namespace

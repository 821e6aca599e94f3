// Blending matches with the identity: the rounding of the blend, strength 0
// as the identity and 1 as the full match for every kind of curve, and
// strengths refused.
#include "matching/strength.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "histogram/normalise_table.h"
#include "matching/deep_match_curve.h"
#include "matching/match_curve.h"

namespace {

// A warm, saturated histogram and a cool, pale one.
PolarHistogram PolarOf(int luma_at, int spread, int u_at) {
    // The luma test is strict and the chroma bounds are inclusive, so a spread of 30 around 160
    // raises luma 131 to 189, while around u 90 it fills rows 60 to 120. Nothing clamps the rows,
    // so u_at minus and plus spread must stay within 0 to 255.
    PolarHistogram histogram;
    for (int v = 0; v < 256; ++v) {
        // The floor of 0.01 leaves no luma level empty, so the cumulative histogram rises at every
        // level.
        histogram.luma[static_cast<std::size_t>(v)] = std::abs(v - luma_at) < spread ? 1.0 : 0.01;
    }
    double sum = 0;
    // Dividing by the sum makes the luma add up to 1, whatever the spread. For a spread of 30 the
    // sum is 59 + 197 * 0.01 = 60.97.
    for (const double value : histogram.luma) sum += value;
    for (double& value : histogram.luma) value /= sum;
    ChromaTable chroma;
    for (int u = u_at - spread; u <= u_at + spread; ++u) {
        for (int v = 100; v < 150; ++v)
            chroma[static_cast<std::size_t>(u)][static_cast<std::size_t>(v)] = 1.0;
    }
    histogram.chroma = NormaliseTable(std::move(chroma));
    return histogram;
}

TEST(StrengthTest, BlendRoundsHalvesAwayFromZero) {
    Curve curve = IdentityCurve();
    curve[10] = 13;   // 11.5 at a half
    curve[20] = 17;   // 18.5
    curve[30] = 0;    // 15
    curve[40] = 255;  // 147.5
    const Curve half = BlendWithIdentity(curve, 0.5);
    EXPECT_EQ(half[10], 12);
    // This entry tells the rounding rules apart: 18.5 would become 18 if halves went to the even
    // number, whereas 11.5 and 147.5 give 12 and 148 under either rule.
    EXPECT_EQ(half[20], 19);
    EXPECT_EQ(half[30], 15);
    EXPECT_EQ(half[40], 148);
    EXPECT_EQ(half[50], 50);
    const Curve quarter = BlendWithIdentity(curve, 0.25);
    EXPECT_EQ(quarter[40], 94);  // 40 + 53.75
    // The curve lies below the identity here: 30 - 0.25 * 30 = 22.5, which still rounds up, not
    // towards the curve's value.
    EXPECT_EQ(quarter[30], 23);  // 22.5

    DeepCurve deep(1024);
    // The falling curve makes x and its value add up to 1023 everywhere, so the half blend is
    // 511.5 at both ends and in between; truncation would give 511.
    for (std::size_t x = 0; x < deep.size(); ++x) deep[x] = static_cast<std::uint16_t>(1023 - x);
    const DeepCurve blended = BlendWithIdentity(deep, 0.5);
    EXPECT_EQ(blended[0], 512);     // 511.5
    EXPECT_EQ(blended[1023], 512);  // 511.5
    EXPECT_EQ(blended[400], 512);   // 511.5
}

TEST(StrengthTest, ZeroIsTheIdentityAndOneTheFullMatch) {
    const PolarHistogram warm = PolarOf(160, 30, 90), cool = PolarOf(80, 12, 170);
    const ChannelHistogram source{warm.luma, warm.luma, warm.luma};
    // The middle channel has the same luma on both sides, while the outer two move from a peak
    // around 160 to one around 80.
    const ChannelHistogram target{cool.luma, warm.luma, cool.luma};
    const ChannelCurveSet match = MatchChannelCurves(source, target);
    const DeepChannelCurveSet deep_match =
        MatchDeepChannelCurves(DeepFromEightBit(source), DeepFromEightBit(target));
    const DeepPolarCurveSet polar_match =
        MatchDeepPolarCurves(DeepFromEightBit(warm), DeepFromEightBit(cool));
    // Without a first curve that differs from the identity, the checks at strengths 0 and 1 could
    // pass with a blend that ignores its strength.
    ASSERT_NE(match[0], IdentityCurve());

    // Equality is exact: at strength 1 the blend may not shift an entry by even one rounding step.
    EXPECT_EQ(BlendWithIdentity(match, 1.0), match);
    EXPECT_EQ(BlendWithIdentity(deep_match, 1.0).curves, deep_match.curves);
    const ChannelCurveSet none = BlendWithIdentity(match, 0.0);
    for (const Curve& curve : none) EXPECT_EQ(curve, IdentityCurve());
    const Curve identity_curve = IdentityCurve();
    for (const DeepCurve& curve : BlendWithIdentity(deep_match, 0.0).curves) {
        // The expected curve is the 8-bit identity widened to words, so the comparison covers the
        // curve's length as well as its values.
        EXPECT_EQ(curve, DeepCurve(identity_curve.begin(), identity_curve.end()));
    }

    const DeepPolarCurveSet full = BlendWithIdentity(polar_match, 1.0);
    EXPECT_EQ(full.luma, polar_match.luma);
    EXPECT_EQ(full.chroma, polar_match.chroma);
    // The loop below indexes both vectors with one k, so a difference in length has to end the
    // test first.
    ASSERT_EQ(full.radius_scales.size(), polar_match.radius_scales.size());
    for (std::size_t k = 0; k < full.radius_scales.size(); ++k) {
        EXPECT_EQ(full.radius_scales[k].scale, polar_match.radius_scales[k].scale);
    }
    const DeepPolarCurveSet identity = BlendWithIdentity(polar_match, 0.0);
    for (const RadiusScale& entry : identity.radius_scales) EXPECT_EQ(entry.scale, 1.0);
    // The identity of a chroma map sends each pair (u, v) to itself, which corresponds to a scale
    // of 1.0 at all radii.
    ChromaMap unchanged;
    for (int u = 0; u < 256; ++u) {
        for (int v = 0; v < 256; ++v) {
            unchanged[static_cast<std::size_t>(u)][static_cast<std::size_t>(v)] = {
                static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(v)};
        }
    }
    EXPECT_EQ(identity.chroma, unchanged);

    // The 8-bit polar match: at 1 the match, at 0 the identity.
    const PolarCurveSet eight = MatchPolarCurves(warm, cool);
    // Leaving out the strength must mean the same as passing 1.0.
    const PolarCurveSet eight_full = MatchPolarCurves(warm, cool, 1.0);
    EXPECT_EQ(eight_full.luma, eight.luma);
    EXPECT_EQ(eight_full.chroma, eight.chroma);
    EXPECT_EQ(MatchPolarCurves(warm, cool, 0.0).chroma, unchanged);
    EXPECT_EQ(MatchPolarCurves(warm, cool, 0.0).luma, IdentityCurve());
}

TEST(StrengthTest, HalfWayScalesEachRadiusHalfWay) {
    const PolarHistogram warm = PolarOf(160, 30, 90), cool = PolarOf(80, 12, 170);
    const std::vector<RadiusScale> full = MatchRadiusScales(warm.chroma, cool.chroma);
    const std::vector<RadiusScale> half = BlendWithIdentity(full, 0.5);
    ASSERT_EQ(half.size(), full.size());
    // Checking one entry in 97 samples the whole range of radii without a check per radius.
    for (std::size_t k = 0; k < full.size(); k += 97) {
        // The blend changes the scale and leaves the radius it belongs to; a full scale of 0.4
        // becomes (1 + 0.4) / 2 = 0.7 at the same square.
        EXPECT_EQ(half[k].squared, full[k].squared);
        EXPECT_DOUBLE_EQ(half[k].scale, (1.0 + full[k].scale) / 2);
    }
    // The map at a half lies between the identity and the full map.
    const ChromaMap full_map = ChromaMapOfScales(full), half_map = ChromaMapOfScales(half);
    for (int u = 0; u < 256; u += 5) {
        for (int v = 0; v < 256; v += 7) {
            const auto uu = static_cast<std::size_t>(u), vv = static_cast<std::size_t>(v);
            // The maps hold whole bytes, each rounded from its own scales, so the half map's shift
            // is allowed to exceed the full one's by 1.
            EXPECT_LE(std::abs(half_map[uu][vv].u - u), std::abs(full_map[uu][vv].u - u) + 1);
            EXPECT_LE(std::abs(half_map[uu][vv].v - v), std::abs(full_map[uu][vv].v - v) + 1);
        }
    }
}

TEST(StrengthTest, StrengthsOutsideZeroToOneAreRefused) {
    const Curve curve = IdentityCurve();
    // NaN needs its own case because it compares false with both bounds: a check that asks only
    // whether the strength is below 0 or above 1 would let it through.
    for (const double strength :
         {-0.01, 1.01, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(strength);
        EXPECT_THROW(BlendWithIdentity(curve, strength), std::invalid_argument);
        EXPECT_THROW(BlendWithIdentity(std::vector<RadiusScale>{{1, 2.0}}, strength), std::invalid_argument);
        // The refusal is returned as text, not thrown, and an empty text means that the strength
        // is accepted.
        EXPECT_FALSE(StrengthRefusal("SceneHuemimic", strength).empty());
    }
    EXPECT_EQ(StrengthRefusal("SceneHuemimic", 1.5), "SceneHuemimic: strength must be from 0 to 1, not 1.5");
    // Both ends of the range are accepted, so the bounds are inclusive.
    EXPECT_EQ(StrengthRefusal("SceneHuemimic", 0.0), "");
    EXPECT_EQ(StrengthRefusal("SceneHuemimic", 1.0), "");
}

}  // namespace

/*
 * Checks a power curve on colour saturation at three levels: the rounding of one chroma offset,
 * the 256 by 256 table built from a gamma and a fixed distance, and the SaturationGamma filter run
 * over frames. The expected numbers follow one rule: a pair's offset from (128, 128) is multiplied
 * by (distance / fixed) to the power gamma - 1, then rounded and clamped. The filter tests build
 * clips from a fill function, call the filter by name through a test host and compare plane bytes
 * with the input, with given values or with a table made directly.
 */
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "matching/chroma_offset.h"
#include "matching/saturation_map.h"
#include "plugin/function_table.h"
#include "plugin/saturation_maps.h"
#include "tests/support/format_refusals.h"
#include "tests/support/test_support.h"

using namespace avs25;

namespace {

// Nearest integer, halves away from zero, so that mirrored offsets give
// mirrored results; the range bounds and not-a-number as the map needs them.
TEST(RoundChromaOffset, RoundsHalvesAwayFromZeroAndClamps) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The value just below 0.5 catches rounding done by adding 0.5 and taking the floor: in double
    // precision that sum is already 1.0, so the result would be 1 and not 0. The row 2.5 catches
    // rounding to even, which would give 2. The bounds are uneven because 128 plus the offset has
    // to fit a byte: -128 gives 0 and 127 gives 255.
    const std::vector<std::pair<double, int>> rows = {
        {0.5, 1},
        {-0.5, -1},
        {1.5, 2},
        {-1.5, -2},
        {2.5, 3},
        {-2.5, -3},
        {0.49999999999999994, 0},
        {-0.49999999999999994, 0},
        {2.4, 2},
        {-2.6, -3},
        {0.0, 0},
        {126.5, 127},
        {-127.5, -128},
        {300, 127},
        {-300, -128},
        {inf, 127},
        {-inf, -128},
        {nan, 0},
    };
    for (const auto& [offset, expected] : rows) EXPECT_EQ(RoundChromaOffset(offset), expected) << offset;
}

// One lookup: (u, v) goes into the table made for gamma and fixed, and (new_u, new_v) must come
// out. All four are stored bytes centred on 128, not offsets.
struct MapCase {
    double gamma;
    double fixed;
    int u, v;
    int new_u, new_v;
};

TEST(SaturationChromaMap, MapsPairsToTheirNearestScaledOffsets) {
    const double tiny = 1e-200;  // makes the power overflow to infinity
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Worked for gamma 0.5 and (192, 128): the offset is (64, 0), the factor (64 / 127) to the
    // power -0.5 is 1.409, and 64 times that is 90.2, so U becomes 128 + 90 = 218. For (200, 200)
    // the distance takes both components together, 72 times the square root of 2 = 101.8; with
    // gamma 2 the factor 101.8 / 127 = 0.80 takes 72 to 57.7, so both become 186.
    const std::vector<MapCase> cases = {
        // gamma 0.5 lifts weak colours and keeps the fixed distance 127.
        {0.5, 127, 192, 128, 218, 128},
        {0.5, 127, 64, 128, 38, 128},
        {0.5, 127, 129, 128, 139, 128},
        {0.5, 127, 127, 128, 117, 128},
        {0.5, 127, 200, 200, 208, 208},
        {0.5, 127, 56, 56, 48, 48},
        {0.5, 127, 255, 128, 255, 128},
        {0.5, 127, 1, 128, 1, 128},
        // gamma 2 does the reverse.
        {2, 127, 192, 128, 160, 128},
        {2, 127, 64, 128, 96, 128},
        {2, 127, 129, 128, 128, 128},
        {2, 127, 200, 200, 186, 186},
        {2, 127, 56, 56, 70, 70},
        // gamma 1 changes nothing, below 128 as well as above.
        {1, 127, 64, 128, 64, 128},
        {1, 127, 0, 128, 0, 128},
        {1, 127, 0, 0, 0, 0},
        {1, 127, 192, 128, 192, 128},
        {1, 127, 255, 255, 255, 255},
        // fixed 128 with gamma 2 halves the offset 8 exactly: halves go away from 0.
        {2, 128, 120, 128, 127, 128},
        {2, 128, 136, 128, 129, 128},
        {2, 128, 128, 120, 128, 127},
        // Another fixed distance stays fixed.
        {0.5, 64, 192, 128, 192, 128},
        {0.5, 64, 160, 128, 173, 128},
        {0.5, 64, 96, 128, 83, 128},
        // Offsets far beyond the range clamp to the nearer bound.
        {-5, 127, 129, 128, 255, 128},
        {-5, 127, 64, 128, 0, 128},
        {-5, 127, 128, 127, 128, 0},
        // Infinite offsets clamp too; the zero component stays 0.
        {2, tiny, 129, 128, 255, 128},
        {2, tiny, 127, 128, 0, 128},
        {2, tiny, 128, 200, 128, 255},
        // Where the power is undefined the offsets become 0.
        {0.5, -127, 192, 128, 128, 128},
        {nan, 127, 64, 200, 128, 128},
        // The centre maps to itself whatever the numbers.
        {0.5, 127, 128, 128, 128, 128},
        {2, 127, 128, 128, 128, 128},
        {0, 127, 128, 128, 128, 128},
        {-5, 127, 128, 128, 128, 128},
        {2, tiny, 128, 128, 128, 128},
    };
    for (const MapCase& c : cases) {
        const ChromaMap map = SaturationChromaMap(c.gamma, c.fixed);
        // U is the first index and V the second; a row such as (192, 128) fails if the two are
        // swapped.
        const ChromaPair got = map[c.u][c.v];
        EXPECT_EQ(got.u, c.new_u) << "gamma " << c.gamma << " fixed " << c.fixed << " at (" << c.u << ", "
                                  << c.v << ")";
        EXPECT_EQ(got.v, c.new_v) << "gamma " << c.gamma << " fixed " << c.fixed << " at (" << c.u << ", "
                                  << c.v << ")";
    }
}

TEST(SaturationChromaMap, GammaOneIsTheIdentityForAnyFixedDistance) {
    // With gamma 1 the exponent is 0 and the factor 1 whatever the base, so even the negative
    // distance -40 has to leave the pairs alone.
    for (const double fixed : {127.0, 1.0, 50.0, 300.0, -40.0}) {
        const ChromaMap map = SaturationChromaMap(1.0, fixed);
        int differing = 0;
        for (int u = 0; u < 256; ++u) {
            for (int v = 0; v < 256; ++v) {
                // Mismatches are counted and checked once, so a wrong table gives one failure
                // instead of up to 65536.
                if (map[u][v] != ChromaPair{static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(v)})
                    ++differing;
            }
        }
        EXPECT_EQ(differing, 0) << "fixed " << fixed;
    }
}

TEST(SaturationChromaMap, FixedZeroMapsEveryPairToTheCentre) {
    // With fixed 0 the quotient distance / fixed has no finite value, so this case has a result of
    // its own. It also takes precedence over the identity of gamma 1, which is among the values
    // tried.
    for (const double gamma : {0.5, 1.0, 2.0, -5.0, 0.0}) {
        const ChromaMap map = SaturationChromaMap(gamma, 0.0);
        int off_centre = 0;
        for (int u = 0; u < 256; ++u) {
            for (int v = 0; v < 256; ++v) {
                if (map[u][v] != ChromaPair{128, 128}) ++off_centre;
            }
        }
        EXPECT_EQ(off_centre, 0) << "gamma " << gamma;
    }
}

// Every vector keeps its axis, and a mirrored vector (away from the clamp,
// where 127 and -128 differ) gets the mirrored result. fixed 128 with gamma 2
// or 3 gives exact halves (8 / 128 of 8 is 0.5), where rounding shows.
TEST(SaturationChromaMap, IsSymmetricAboutTheNeutralPoint) {
    // With gamma 3 a half takes both components: the offset (16, 16) has the squared distance 512,
    // and 16 * 512 / (128 * 128) = 0.5.
    const std::vector<std::pair<double, double>> settings = {{0.5, 127}, {2, 127}, {0.8, 127}, {1.7, 127},
                                                             {2, 128},   {3, 128}, {0.5, 128}};
    for (const auto& [gamma, fixed] : settings) {
        SCOPED_TRACE(::testing::Message() << "fixed " << fixed);
        const ChromaMap map = SaturationChromaMap(gamma, fixed);
        // The mirror of 128 + d is 128 - d, which is 256 - u. Starting at 1 keeps that index
        // within 1 to 255; the value 0 would need index 256, past the end of the table.
        for (int u = 1; u < 256; ++u) {
            for (int v = 1; v < 256; ++v) {
                const ChromaPair pair = map[u][v];
                const int du = pair.u - 128;
                const int dv = pair.v - 128;
                if (u == 128) {
                    ASSERT_EQ(du, 0) << "gamma " << gamma << " at (" << u << ", " << v << ")";
                }
                if (v == 128) {
                    ASSERT_EQ(dv, 0) << "gamma " << gamma << " at (" << u << ", " << v << ")";
                }
                // Near the bounds negation no longer holds: an offset of 130 clamps to 127, its
                // mirror -130 to -128.
                if (std::abs(du) >= 127 || std::abs(dv) >= 127) continue;
                const ChromaPair mirrored = map[256 - u][256 - v];
                ASSERT_EQ(mirrored.u - 128, -du) << "gamma " << gamma << " at (" << u << ", " << v << ")";
                ASSERT_EQ(mirrored.v - 128, -dv) << "gamma " << gamma << " at (" << u << ", " << v << ")";
            }
        }
    }
}

// Every U value, each with many V values, and a luma ramp: one frame shows
// what the function does to a wide spread of pairs.
SampleFunction AllPairs() {
    // A 4:2:0 chroma plane of the 512 by 104 clip is 256 by 52, so x runs once through the U
    // values. y * 5 goes from 0 to 255, which gives each U value 52 different V values, and x / 7
    // shifts them along the row. The casts wrap modulo 256: x = 255, y = 51 gives 255 + 36 = 291,
    // stored as 35.
    return [](int plane, int x, int y) -> std::uint8_t {
        switch (plane) {
            case PLANAR_U:
                return static_cast<std::uint8_t>(x);
            case PLANAR_V:
                return static_cast<std::uint8_t>(y * 5 + x / 7);
            default:
                return static_cast<std::uint8_t>(x * 3 + y);
        }
    };
}

// GoogleTest makes a new fixture for each test, so tables kept by one test's environment do not
// show up in the next. The clips and frames of a test are locals of its body and are released
// before the host they were made with; keep it that way.
class SaturationGammaTest : public ::testing::Test {
protected:
    // The fill gets plane, x and y but no frame number, so both frames of a clip follow the same
    // rule. AllPairs counts on the width of 512 for its 256 columns of U.
    PClip Clip(int pixel_type, SampleFunction fill) {
        return MakeClip(&host.Env(), MakeVideoInfo(pixel_type, 512, 104, 2), std::move(fill));
    }
    PVideoFrame Frame(const AVSValue& clip, int n = 0) { return clip.AsClip()->GetFrame(n, &host.Env()); }

    TestHost host;
};

TEST_F(SaturationGammaTest, GammaOneReturnsFramesIdenticalToItsInput) {
    for (const int pixel_type : {VideoInfo::CS_YV12, VideoInfo::CS_I420}) {
        PClip clip = Clip(pixel_type, AllPairs());
        const AVSValue result = host.Call("SaturationGamma", {clip, 1.0});
        // Frame 1 is asked for before frame 0, so the result may not depend on frames coming in
        // order.
        for (const int n : {1, 0}) {
            const PVideoFrame in = Frame(clip, n);
            const PVideoFrame out = Frame(result, n);
            for (const int plane : {PLANAR_Y, PLANAR_U, PLANAR_V}) {
                EXPECT_EQ(PlaneBytes(out, plane), PlaneBytes(in, plane))
                    << "plane " << plane << " frame " << n;
            }
        }
    }
}

TEST_F(SaturationGammaTest, ChangesChromaOnlyAndNeverLuma) {
    // positional holds the arguments that follow the clip; the loop puts the clip in front. Where
    // fixed is left out, the expected bytes are those for 127.
    struct Row {
        std::vector<AVSValue> positional;
        std::vector<NamedArgument> named;
        int u, v;
        int new_u, new_v;
    };
    const std::vector<Row> rows = {
        {{0.5}, {}, 192, 128, 218, 128},
        {{0.5}, {{"fixed", 127}}, 64, 128, 38, 128},
        {{2}, {}, 64, 128, 96, 128},
        {{2.0}, {{"fixed", 127.0}}, 200, 200, 186, 186},
        {{0.5}, {{"fixed", 64}}, 160, 128, 173, 128},
        {{-5}, {}, 129, 128, 255, 128},
        {{0.5}, {{"fixed", 0}}, 10, 250, 128, 128},
        {{3}, {{"fixed", 0.0}}, 250, 10, 128, 128},
    };
    for (const Row& row : rows) {
        const int u = row.u;
        const int v = row.v;
        // U and V are constant over their planes, so one expected byte describes a whole output
        // plane. Luma is a gradient, so that a shifted or altered luma plane would show.
        PClip clip = Clip(VideoInfo::CS_YV12, [u, v](int plane, int x, int y) -> std::uint8_t {
            if (plane == PLANAR_U) return static_cast<std::uint8_t>(u);
            if (plane == PLANAR_V) return static_cast<std::uint8_t>(v);
            return static_cast<std::uint8_t>(x * 7 + y * 3);
        });
        std::vector<AVSValue> positional{clip};
        positional.insert(positional.end(), row.positional.begin(), row.positional.end());
        const PVideoFrame out = Frame(host.Call("SaturationGamma", positional, row.named));
        const PVideoFrame in = Frame(clip);
        SCOPED_TRACE(::testing::Message() << "(" << u << ", " << v << ")");
        EXPECT_EQ(PlaneBytes(out, PLANAR_Y), PlaneBytes(in, PLANAR_Y));
        const auto out_u = PlaneBytes(out, PLANAR_U);
        const auto out_v = PlaneBytes(out, PLANAR_V);
        EXPECT_EQ(out_u, std::vector<std::uint8_t>(out_u.size(), static_cast<std::uint8_t>(row.new_u)));
        EXPECT_EQ(out_v, std::vector<std::uint8_t>(out_v.size(), static_cast<std::uint8_t>(row.new_v)));
    }
}

// Filters of one (gamma, fixed) take the one table their environment made
// for it, links of a chain too; other numbers, and another environment, get
// tables of their own.
TEST_F(SaturationGammaTest, FiltersOfOnePowerShareTheEnvironmentsTable) {
    PClip clip = Clip(VideoInfo::CS_YV12, AllPairs());
    const SaturationMaps& maps = EnvironmentSaturationMaps(&host.Env());
    EXPECT_EQ(maps.Count(), 0u);
    const AVSValue once = host.Call("SaturationGamma", {clip, 2.0});
    // The integers 2 and 127 have to lead to the same table as 2.0 with the default distance;
    // otherwise the count below would be 2.
    const AVSValue twice = host.Call("SaturationGamma", {once, 2}, {{"fixed", 127}});
    EXPECT_EQ(maps.Count(), 1u);
    // Two new settings, (2, 100) and (0.5, 127). The third call repeats the second one's numbers
    // on another input, so the count goes from 1 to 3 and not to 4. The returned clips are dropped
    // at once, yet their tables still count.
    host.Call("SaturationGamma", {clip, 2.0}, {{"fixed", 100.0}});
    host.Call("SaturationGamma", {clip, 0.5});
    host.Call("SaturationGamma", {twice, 0.5});
    EXPECT_EQ(maps.Count(), 3u);

    SaturationMaps& same = EnvironmentSaturationMaps(&host.Env());
    EXPECT_EQ(&same, &maps);
    // Pairs() is compared for identity, not content: the tables of two environments for (2, 127)
    // hold equal pairs and still have to differ further down.
    EXPECT_EQ(same.Table(2.0, 127.0).Pairs(), same.Table(2.0, 127.0).Pairs());
    EXPECT_NE(same.Table(2.0, 127.0).Pairs(), same.Table(0.5, 127.0).Pairs());
    TestHost other;
    // The count is read before the next statement asks this environment for a table, which makes
    // one.
    EXPECT_EQ(EnvironmentSaturationMaps(&other.Env()).Count(), 0u);
    EXPECT_NE(EnvironmentSaturationMaps(&other.Env()).Table(2.0, 127.0).Pairs(),
              same.Table(2.0, 127.0).Pairs());

    // The shared table maps as one made for the filter alone would.
    const ChromaMap map = SaturationChromaMap(2.0, 127.0);
    const PVideoFrame in = Frame(clip);
    const PVideoFrame out = Frame(once);
    const auto in_u = PlaneBytes(in, PLANAR_U), in_v = PlaneBytes(in, PLANAR_V);
    const auto out_u = PlaneBytes(out, PLANAR_U), out_v = PlaneBytes(out, PLANAR_V);
    // Each output byte depends on both input bytes: U and V are looked up together, so neither
    // plane can be checked from its own input alone.
    for (std::size_t i = 0; i < in_u.size(); ++i) {
        ASSERT_EQ(out_u[i], map[in_u[i]][in_v[i]].u) << i;
        ASSERT_EQ(out_v[i], map[in_u[i]][in_v[i]].v) << i;
    }
}

TEST_F(SaturationGammaTest, IntAndFloatArgumentsAndTheDefaultAgree) {
    PClip clip = Clip(VideoInfo::CS_YV12, AllPairs());
    struct Variant {
        const char* name;
        std::vector<AVSValue> positional;
        std::vector<NamedArgument> named;
    };
    const std::vector<Variant> variants = {
        {"gamma 2.0, fixed 127.0", {clip, 2.0}, {{"fixed", 127.0}}},
        {"gamma 2", {clip, 2}, {}},
        {"gamma 2.0", {clip, 2.0}, {}},
        {"gamma 2, fixed 127", {clip, 2}, {{"fixed", 127}}},
    };
    // The first variant spells out both numbers as floats and serves as the reference. The loop
    // runs it again as well, so two filters made from the same arguments are compared too.
    const PVideoFrame reference =
        Frame(host.Call("SaturationGamma", variants[0].positional, variants[0].named));
    // The reference is not the input: the comparison below means something.
    EXPECT_NE(PlaneBytes(reference, PLANAR_U), PlaneBytes(Frame(clip), PLANAR_U));
    for (const Variant& variant : variants) {
        SCOPED_TRACE(variant.name);
        const PVideoFrame out = Frame(host.Call("SaturationGamma", variant.positional, variant.named));
        for (const int plane : {PLANAR_Y, PLANAR_U, PLANAR_V}) {
            EXPECT_EQ(PlaneBytes(out, plane), PlaneBytes(reference, plane)) << "plane " << plane;
        }
    }
}

TEST_F(SaturationGammaTest, RefusesAClipThatIsNotPlanarYUV) {
    // Each pixel type is paired with the name the message has to give it. YUY2 shows that being
    // YUV is not enough: its samples are packed in one plane, and the filter needs U and V planes.
    for (const auto& [pixel_type, name] :
         {std::pair{VideoInfo::CS_BGR32, "RGB32"}, std::pair{VideoInfo::CS_BGR24, "RGB24"},
          std::pair{VideoInfo::CS_YUY2, "YUY2"}}) {
        SCOPED_TRACE(name);
        PClip clip = Clip(pixel_type, AllPairs());
        EXPECT_HOST_ERROR(host.Call("SaturationGamma", {clip, 0.5}),
                          RefusalOf("SaturationGamma", kTakesYUV, name));
    }
}

}  // namespace

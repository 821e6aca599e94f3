/*
 * Checks how far apart two histograms are reported to be, from bare distributions up to the host
 * function that reads two files. Two measures run through it: the largest gap between the running
 * sums, and the earth mover's distance, which is the area between those sums. Small builders make
 * distributions and chroma tables whose answers can be worked out by hand, and the table-driven
 * distance cases run in both orders because neither measure may depend on the order. The file
 * tests write their input through the fixture, then compare whole reports or error messages, so
 * the wording is pinned too.
 */
#include "frameserver/analysis/histogram_distance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "frameserver/analysis/fixed_text.h"
#include "frameserver/environment/script_environment.h"
#include "histogram/channel_histogram_file.h"
#include "histogram/polar_histogram_file.h"
#include "matching/polar_matching.h"
#include "tests/frameserver/analysis/analysis_function_test.h"
#include "tests/support/test_support.h"

using namespace avs25;

namespace {

struct Mass {
    int level;
    double share;
};

// Entries not named stay zero, and a level named twice collects both shares. Nothing is
// normalised, so the shares given should sum to 1, and each level must lie in 0-255 because it is
// used as an index.
Distribution DistributionOf(const std::vector<Mass>& masses) {
    Distribution distribution{};
    for (const Mass& mass : masses) distribution[mass.level] += mass.share;
    return distribution;
}

Distribution Uniform() {
    Distribution distribution;
    // 1/256 is exact in binary, so running sums of this distribution carry no rounding error.
    distribution.fill(1.0 / 256);
    return distribution;
}

// Uneven but fixed: every level occupied, summing to 1.
Distribution Uneven(int seed) {
    Distribution distribution{};
    double sum = 0.0;
    for (int level = 0; level < 256; ++level) {
        // The weights run from 1 to 17, so no level is empty. With seed 3, level 0 gets 1 + 33 %
        // 17 = 17 and level 1 gets 1 + 70 % 17 = 3.
        distribution[level] = 1.0 + ((level * 37 + seed * 11) % 17);
        sum += distribution[level];
    }
    for (double& value : distribution) value /= sum;
    return distribution;
}

TEST(CompareDistributions, KnownDistances) {
    struct Row {
        const char* name;
        Distribution a, b;
        double gap, earth_movers;
    };
    // The earth mover's distance adds up the gap between the running sums level by level. A spike
    // moved from 100 to 137 leaves a gap of 1 at levels 100 to 136, which makes 37. With only half
    // the mass moved by 10, the gap is 0.5 over ten levels, which makes 5.
    const std::vector<Row> rows = {
        {"equal uneven", Uneven(3), Uneven(3), 0.0, 0.0},
        {"equal spikes", DistributionOf({{77, 1}}), DistributionOf({{77, 1}}), 0.0, 0.0},
        {"spike moved by 1", DistributionOf({{10, 1}}), DistributionOf({{11, 1}}), 1.0, 1.0},
        {"spike moved by 37", DistributionOf({{100, 1}}), DistributionOf({{137, 1}}), 1.0, 37.0},
        {"spike from 0 to 255", DistributionOf({{0, 1}}), DistributionOf({{255, 1}}), 1.0, 255.0},
        {"half of the mass moved by 10", DistributionOf({{0, 0.5}, {100, 0.5}}),
         DistributionOf({{0, 0.5}, {110, 0.5}}), 0.5, 5.0},
        {"two halves meet in the middle", DistributionOf({{0, 0.5}, {2, 0.5}}), DistributionOf({{1, 1}}), 0.5,
         1.0},
        // Uniform against level 0: sum over k of (1 - k/256), k = 1..255.
        {"uniform and a spike at 0", Uniform(), DistributionOf({{0, 1}}), 255.0 / 256, 127.5},
        {"quarters spread apart", DistributionOf({{50, 0.25}, {60, 0.25}, {70, 0.25}, {80, 0.25}}),
         DistributionOf({{65, 1}}), 0.5, 0.25 * (15 + 5 + 5 + 15)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (const bool swapped : {false, true}) {
            const DistributionDistance distance =
                swapped ? CompareDistributions(row.b, row.a) : CompareDistributions(row.a, row.b);
            EXPECT_NEAR(distance.largest_cdf_gap, row.gap, 1e-12);
            // The looser tolerance leaves room for rounding that builds up over a sum of many
            // levels.
            EXPECT_NEAR(distance.earth_movers, row.earth_movers, 1e-9);
        }
    }
}

TEST(CompareDistributions, ShiftOfASmoothDistributionCostsTheShift) {
    // Moving every level's mass up by d costs d, whatever the shape, as long
    // as nothing falls off the top.
    Distribution source{};
    // Levels from 200 up stay empty, so the largest shift, 55, takes the top occupied level only
    // to 254. Cutting them off removes mass, which is why the rest is scaled back to a sum of 1.
    for (int level = 0; level < 200; ++level) source[level] = Uneven(5)[level];
    double sum = 0.0;
    for (const double value : source) sum += value;
    for (double& value : source) value /= sum;
    for (const int shift : {1, 13, 55}) {
        SCOPED_TRACE(shift);
        Distribution shifted{};
        for (int level = 0; level + shift < 256; ++level) shifted[level + shift] = source[level];
        EXPECT_NEAR(CompareDistributions(source, shifted).earth_movers, shift, 1e-9);
    }
}

// A radius distribution over the grid with the given masses on cells.
struct CellMass {
    int u, v;  // sample values
    double share;
};

// The first index is u and the second v, both as samples with neutral at 128, so 131 stands for an
// offset of +3. Cells named twice add up.
ChromaTable TableOf(const std::vector<CellMass>& cells) {
    ChromaTable table;
    for (const CellMass& cell : cells) table[cell.u][cell.v] += cell.share;
    return table;
}

TEST(CompareRadiusDistributions, KnownDistancesOnTheGrid) {
    struct Row {
        const char* name;
        std::vector<CellMass> a, b;
        double gap, earth_movers;
    };
    // The sample pair (0, 0) is 128 away from neutral on both axes, and 128² + 128² = 32768. This
    // is the largest radius on the grid, about 181.
    const double largest = std::sqrt(32768.0);
    // Here a gap counts for the distance between neighbouring radii, not for the number of radii
    // passed. Halves at radii 1 and 3 against a spike at 2 leave a gap of 0.5 over two stretches
    // of length 1, which makes 1.
    const std::vector<Row> rows = {
        {"equal", {{131, 132, 0.5}, {100, 100, 0.5}}, {{131, 132, 0.5}, {100, 100, 0.5}}, 0.0, 0.0},
        // Radius 5 at offsets (3, 4) and (4, 3): the same radius, another hue.
        {"same radius, other hue", {{131, 132, 1}}, {{132, 131, 1}}, 0.0, 0.0},
        {"radius 5 to radius 10", {{131, 132, 1}}, {{134, 136, 1}}, 1.0, 5.0},
        {"neutral to the corner", {{128, 128, 1}}, {{0, 0, 1}}, 1.0, largest},
        {"half moved from radius 8 to 7",
         {{131, 128, 0.5}, {128, 120, 0.5}},
         {{131, 128, 0.5}, {121, 128, 0.5}},
         0.5,
         0.5 * (8 - 7)},
        {"two halves meet at radius 2", {{129, 128, 0.5}, {131, 128, 0.5}}, {{128, 130, 1}}, 0.5, 1.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Cells at the same distance from neutral fall together here, which is why a change of hue
        // alone costs nothing.
        const RadiusMap a = RadiusDistribution(TableOf(row.a));
        const RadiusMap b = RadiusDistribution(TableOf(row.b));
        for (const bool swapped : {false, true}) {
            const DistributionDistance distance =
                swapped ? CompareRadiusDistributions(b, a) : CompareRadiusDistributions(a, b);
            EXPECT_NEAR(distance.largest_cdf_gap, row.gap, 1e-12);
            EXPECT_NEAR(distance.earth_movers, row.earth_movers, 1e-9);
        }
    }
}

TEST(CompareRadiusDistributions, MapsWithDifferentRadii) {
    // Radii of one map that the other lacks still bound a step.
    const RadiusMap a = {{1.0, 0.5}, {2.0, 0.5}};
    const RadiusMap b = {{1.5, 1.0}};
    // The running sums are 0.5 and 0 after radius 1, 0.5 and 1 after 1.5, and both 1 after 2.
    // Stepping through the radii of one map alone would miss a change in the other.
    const DistributionDistance distance = CompareRadiusDistributions(a, b);
    EXPECT_DOUBLE_EQ(distance.largest_cdf_gap, 0.5);
    EXPECT_DOUBLE_EQ(distance.earth_movers, 0.5);  // 0.5 over [1, 1.5), 0.5 over [1.5, 2)
    EXPECT_DOUBLE_EQ(CompareRadiusDistributions({{1.0, 1.0}}, {{3.5, 1.0}}).earth_movers, 2.5);
}

TEST(HistogramDistance, ChannelsAreComparedOneByOne) {
    // The three channels have different answers, 3, 0 and 127.5, so results given for the wrong
    // channel would show.
    ChannelHistogram a = {DistributionOf({{40, 1}}), Uneven(1), Uniform()};
    ChannelHistogram b = {DistributionOf({{43, 1}}), Uneven(1), DistributionOf({{0, 1}})};
    const std::vector<ChannelDistance> yuv = ChannelHistogramDistance(a, b, ChannelLabels::kYUV);
    ASSERT_EQ(yuv.size(), 3u);
    const char* const yuv_names[3] = {"Y", "U", "V"};
    const char* const rgb_names[3] = {"byte 0 (blue)", "byte 1 (green)", "byte 2 (red)"};
    const double earth_movers[3] = {3.0, 0.0, 127.5};
    // The same histograms are compared again under the other labels: only the channel names may
    // change, not the distances. In the RGB order, channel 0 is blue.
    const std::vector<ChannelDistance> rgb = ChannelHistogramDistance(a, b, ChannelLabels::kRGB);
    for (int channel = 0; channel < 3; ++channel) {
        SCOPED_TRACE(channel);
        EXPECT_EQ(yuv[channel].channel, yuv_names[channel]);
        EXPECT_EQ(rgb[channel].channel, rgb_names[channel]);
        EXPECT_EQ(yuv[channel].unit, "levels");
        EXPECT_NEAR(yuv[channel].distance.earth_movers, earth_movers[channel], 1e-9);
        EXPECT_NEAR(rgb[channel].distance.earth_movers, earth_movers[channel], 1e-9);
    }
}

TEST(HistogramDistance, PolarComparesLumaAndSaturationRadius) {
    // The offsets (3, 4) and (-6, 8) have radii 5 and 10, so the radius entry must report 5. The
    // luma is identical in both, so its distance is exactly 0 and needs no tolerance.
    PolarHistogram a(DistributionOf({{16, 1}}), TableOf({{128 + 3, 128 + 4, 1}}));
    PolarHistogram b(DistributionOf({{16, 1}}), TableOf({{128 - 6, 128 + 8, 1}}));
    const std::vector<ChannelDistance> distances = PolarHistogramDistance(a, b);
    ASSERT_EQ(distances.size(), 2u);
    EXPECT_EQ(distances[0].channel, "Y");
    EXPECT_EQ(distances[0].unit, "levels");
    EXPECT_EQ(distances[0].distance.earth_movers, 0.0);
    EXPECT_EQ(distances[1].channel, "saturation radius");
    EXPECT_EQ(distances[1].unit, "radius units");
    EXPECT_NEAR(distances[1].distance.earth_movers, 5.0, 1e-9);
    EXPECT_NEAR(distances[1].distance.largest_cdf_gap, 1.0, 1e-12);
}

// Deeper files are compared at the coarser depth, in its levels: a 10-bit
// spike moved by 8 levels is 8 10-bit levels away, and 2 8-bit levels away
// from the same spike at 8 bits.
TEST(HistogramDistance, FilesOfTwoDepthsCompareAtTheCoarser) {
    // Builds a histogram of the given depth with all its mass on one level, counted in levels of
    // that depth. The three channels are alike, so a check may look at whichever it likes.
    const auto spike = [](int bits, int level) {
        DeepChannelHistogram histogram;
        histogram.bits = bits;
        for (LevelDistribution& row : histogram.channels) {
            row.assign(LevelCount(bits), 0.0);
            row[static_cast<std::size_t>(level)] = 1.0;
        }
        return histogram;
    };
    struct Row {
        const char* name;
        DeepChannelHistogram a, b;
        const char* unit;
        double earth_movers;
    };
    // Going to a coarser depth drops the low bits: 10-bit level 400 becomes 100, and 16-bit level
    // 100 * 256 + 255 also becomes 100, two levels from 102. Rounding to the nearest level would
    // give 101 and a distance of 1. Files of equal depth keep their own levels and unit.
    const std::vector<Row> rows = {
        {"10-bit with 10-bit", spike(10, 400), spike(10, 408), "10-bit levels", 8.0},
        {"10-bit with 8-bit", spike(10, 400), spike(8, 102), "levels", 2.0},
        {"8-bit with 16-bit", spike(8, 102), spike(16, 100 * 256 + 255), "levels", 2.0},
        {"16-bit with 16-bit", spike(16, 1000), spike(16, 1300), "16-bit levels", 300.0},
        {"8-bit with 8-bit", spike(8, 10), spike(8, 13), "levels", 3.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (const bool swapped : {false, true}) {
            const std::vector<ChannelDistance> distances =
                swapped ? ChannelHistogramDistance(row.b, row.a, ChannelLabels::kYUV)
                        : ChannelHistogramDistance(row.a, row.b, ChannelLabels::kYUV);
            ASSERT_EQ(distances.size(), 3u);
            EXPECT_EQ(distances[0].unit, row.unit);
            EXPECT_NEAR(distances[2].distance.earth_movers, row.earth_movers, 1e-9);
            EXPECT_NEAR(distances[2].distance.largest_cdf_gap, 1.0, 1e-12);
        }
    }
    // The luma levels are brought to 8 bits, where 400 becomes 100 and lies 3 from 103. The chroma
    // tables use the same grid at both depths, so radii 5 and 10 are compared without conversion.
    DeepPolarHistogram a{10, spike(10, 400).channels[0], TableOf({{131, 132, 1}})};
    DeepPolarHistogram b{8, spike(8, 103).channels[0], TableOf({{134, 136, 1}})};
    const std::vector<ChannelDistance> polar = PolarHistogramDistance(a, b);
    EXPECT_EQ(polar[0].unit, "levels");
    EXPECT_NEAR(polar[0].distance.earth_movers, 3.0, 1e-9);
    EXPECT_NEAR(polar[1].distance.earth_movers, 5.0, 1e-9);
}

// The picture's legend and the distance report write numbers alike: a NaN of
// either sign is "nan", and a value longer than a small buffer is written whole.
TEST(FixedText, OneMeaningForEveryValue) {
    struct Row {
        double value;
        int decimals;
        std::string text;
    };
    // The sign is dropped for NaN but kept for infinity, and the number of decimals has no effect
    // on either.
    const std::vector<Row> rows = {
        {0.0, 2, "0.00"},          {12.3456, 2, "12.35"},
        {-3.14159, 3, "-3.142"},   {std::nan(""), 2, "nan"},
        {-std::nan(""), 4, "nan"}, {HUGE_VAL, 2, "inf"},
        {-HUGE_VAL, 2, "-inf"},    {1e20, 1, "100000000000000000000.0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(FixedText(row.value, row.decimals), row.text);
    }
    const std::string largest = FixedText(1.7976931348623157e308, 3);
    // The largest double has 309 digits before the point; the point and three decimals add the
    // other 4.
    EXPECT_EQ(largest.size(), 309u + 4u);
    EXPECT_EQ(largest.substr(0, 6), "179769");
}

TEST(DistanceReport, OneLinePerChannelRounded) {
    // Gaps are written with four decimals and distances with two, so 0.00005 still shows as 0.0001
    // while a distance of 0.004 shows as 0.00.
    const std::string report = DistanceReport({{"Y", "levels", {0.12344, 5.666}},
                                               {"byte 2 (red)", "levels", {1.0, 255.0}},
                                               {"saturation radius", "radius units", {0.00005, 0.004}}});
    EXPECT_EQ(report,
              "Y: largest CDF gap 0.1234, earth mover's distance 5.67 levels\n"
              "byte 2 (red): largest CDF gap 1.0000, earth mover's distance 255.00 levels\n"
              "saturation radius: largest CDF gap 0.0001, earth mover's distance 0.00 radius units\n");
}

// The host function over files on disk.
class HistogramDistanceFunction : public AnalysisFunctionTest {
protected:
    // A result of another type turns into a text that no expected report matches, so the
    // comparison fails with a readable message instead of reading a string that is not there.
    std::string Distance(const std::string& a, const std::string& b) {
        const AVSValue result = env_.Call("HistogramDistance", {a, b});
        return result.IsString() ? result.AsString() : "(not a string)";
    }
};

TEST_F(HistogramDistanceFunction, ReportsChannelFiles) {
    const ChannelHistogram a = {DistributionOf({{40, 1}}), Uneven(1), DistributionOf({{0, 0.5}, {2, 0.5}})};
    const ChannelHistogram b = {DistributionOf({{43, 1}}), Uneven(1), DistributionOf({{1, 1}})};
    EXPECT_EQ(Distance(Channel("a.hist", a), Channel("b.hist", b)),
              "Y: largest CDF gap 1.0000, earth mover's distance 3.00 levels\n"
              "U: largest CDF gap 0.0000, earth mover's distance 0.00 levels\n"
              "V: largest CDF gap 0.5000, earth mover's distance 1.00 levels\n");
    // The call passes two paths and nothing about the kind of file, so the channel names in the
    // report must follow from what the files contain.
    EXPECT_EQ(Distance(Channel("a.rgb", a, true), Channel("b.rgb", b, true)),
              "byte 0 (blue): largest CDF gap 1.0000, earth mover's distance 3.00 levels\n"
              "byte 1 (green): largest CDF gap 0.0000, earth mover's distance 0.00 levels\n"
              "byte 2 (red): largest CDF gap 0.5000, earth mover's distance 1.00 levels\n");
}

TEST_F(HistogramDistanceFunction, ReportsPolarFiles) {
    // The luma spike moves from 16 to 26 and the radius from 5 to 10, so the two lines have
    // different distances and a mix-up between them would show.
    const PolarHistogram a(DistributionOf({{16, 1}}), TableOf({{128 + 3, 128 + 4, 1}}));
    const PolarHistogram b(DistributionOf({{26, 1}}), TableOf({{128 - 6, 128 + 8, 1}}));
    EXPECT_EQ(Distance(Polar("a.polar", a), Polar("b.polar", b)),
              "Y: largest CDF gap 1.0000, earth mover's distance 10.00 levels\n"
              "saturation radius: largest CDF gap 1.0000, earth mover's distance 5.00 radius units\n");
}

TEST_F(HistogramDistanceFunction, RefusesUnreadableAndMixedFiles) {
    const ChannelHistogram channel = {Uniform(), Uniform(), Uniform()};
    const std::string yuv = Channel("yuv.hist", channel);
    const std::string rgb = Channel("rgb.hist", channel, true);
    const std::string polar = Polar("polar.hist", PolarHistogram(Uniform(), TableOf({{128, 128, 1}})));
    std::string swapped = ReadFile(yuv);
    // Only the first U is replaced, which spoils the label on the second line. The result goes to
    // a file of its own, so the valid one stays usable in the other rows.
    swapped[swapped.find('U')] = 'V';
    WriteFile(scratch_.Path("swapped.hist"), swapped);
    const std::string missing = scratch_.Path("missing.hist");
    const std::string prefix = "HistogramDistance: ";
    struct Row {
        std::string a, b, message;
    };
    // The missing file is tried in both positions, since the message must name the file that
    // failed and not simply the first. For files of different kinds, the message describes both in
    // the order they were passed.
    const std::vector<Row> rows = {
        {missing, yuv, prefix + "cannot read histogram file '" + missing + "': No such file or directory"},
        {yuv, missing, prefix + "cannot read histogram file '" + missing + "': No such file or directory"},
        {yuv, scratch_.Path("swapped.hist"),
         prefix + "cannot read histogram file '" + scratch_.Path("swapped.hist") +
             "': line 2: expected label U, found V"},
        {yuv, polar,
         prefix + "cannot compare '" + yuv + "', a channel histogram file of Y, U, V, with '" + polar +
             "', a polar histogram file; both files must be of one kind"},
        {polar, rgb,
         prefix + "cannot compare '" + polar + "', a polar histogram file, with '" + rgb +
             "', a channel histogram file of R, G, B; both files must be of one kind"},
        {rgb, yuv,
         prefix + "cannot compare '" + rgb + "', a channel histogram file of R, G, B, with '" + yuv +
             "', a channel histogram file of Y, U, V; both files must be of one kind"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.message);
        EXPECT_HOST_ERROR(Distance(row.a, row.b), row.message);
    }
}

TEST_F(HistogramDistanceFunction, CutPolarFileIsReportedByItsReader) {
    const std::string whole =
        ReadFile(Polar("whole.polar", PolarHistogram(Uniform(), TableOf({{128, 128, 1}}))));
    const std::string cut = whole.substr(0, whole.size() / 2);
    WriteFile(scratch_.Path("cut.polar"), cut);
    // The description is the polar reader's own.
    std::string description;
    try {
        // The same cut text is read directly to learn what the reader says about it, so this test
        // need not repeat that wording and follows it if it changes.
        std::istringstream in(cut);
        PolarHistogram ignored;
        ReadPolarHistogramFile(in, ignored);
    } catch (const HistogramInputError& error) {
        description = error.Description();
    }
    // If the reader accepted half a file, the description would still be empty, and the test stops
    // here instead of expecting a message with nothing after the colon.
    ASSERT_FALSE(description.empty());
    // The whole file comes first, so the message has to name the second argument, with the
    // reader's description appended unchanged.
    EXPECT_HOST_ERROR(
        Distance(scratch_.Path("whole.polar"), scratch_.Path("cut.polar")),
        "HistogramDistance: cannot read histogram file '" + scratch_.Path("cut.polar") + "': " + description);
}

}  // namespace

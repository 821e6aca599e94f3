#include "matching/polar_matching.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "matching/match_curve.h"
#include "tests/support/chroma_cases.h"

namespace {

const double kLargestRadius = std::sqrt(32768.0);

struct Cell {
    int u, v;  // sample values 0-255
    double mass;
};

ChromaTable TableOf(const std::vector<Cell>& cells) {
    ChromaTable table;
    for (const Cell& cell : cells) table[cell.u][cell.v] += cell.mass;
    return table;
}

// Uneven mass everywhere, from a fixed sequence.
ChromaTable Noise(unsigned seed, double inner, double outer) {
    ChromaTable table;
    unsigned state = seed;
    double sum = 0.0;
    for (int u = 0; u < 256; ++u) {
        for (int v = 0; v < 256; ++v) {
            state = state * 1664525u + 1013904223u;
            const double radius = std::hypot(u - 128, v - 128);
            if (radius < inner || radius > outer) continue;
            table[u][v] = static_cast<double>(state >> 8) / (1u << 24);
            sum += table[u][v];
        }
    }
    for (double& cell : table.Cells()) cell /= sum;
    return table;
}

TEST(GridRadii, AreTheRootsOfTheIntegerSquaredOffsets) {
    const RadiusMap distribution = RadiusDistribution(ChromaTable{});
    EXPECT_EQ(distribution.size(), 5924u);
    EXPECT_EQ(distribution.begin()->first, 0.0);
    EXPECT_EQ(distribution.rbegin()->first, kLargestRadius);
    EXPECT_EQ(distribution.count(100.0), 1u);
    EXPECT_EQ(GridRadius(3, 4), 5.0);
    EXPECT_EQ(GridRadius(-128, -128), kLargestRadius);
    for (const auto& [radius, mass] : distribution) EXPECT_EQ(mass, 0.0) << radius;
    // Every cell finds its own radius as a key, with either sign of offset.
    int missing = 0;
    for (int u = -128; u < 128; ++u) {
        for (int v = -128; v < 128; ++v) missing += distribution.count(GridRadius(u, v)) == 1 ? 0 : 1;
    }
    EXPECT_EQ(missing, 0);
}

TEST(RadiusDistribution, SumsTheCellsOfEachRadius) {
    // (129,128) and (128,127) lie at radius 1; (131,132) and (133,128) at 5.
    const ChromaTable table = TableOf({{129, 128, 0.1}, {128, 127, 0.2}, {131, 132, 0.3}, {133, 128, 0.4}});
    const RadiusMap distribution = RadiusDistribution(table);
    EXPECT_EQ(distribution.size(), 5924u);
    EXPECT_EQ(distribution.at(1.0), 0.1 + 0.2);
    EXPECT_EQ(distribution.at(5.0), 0.3 + 0.4);
    double elsewhere = 0.0;
    for (const auto& [radius, mass] : distribution) {
        if (radius != 1.0 && radius != 5.0) elsewhere += std::abs(mass);
    }
    EXPECT_EQ(elsewhere, 0.0);
}

// The same sums as adding every cell into its radius's entry one by one.
TEST(RadiusDistribution, EqualsCellByCellSumsPerRadius) {
    for (const unsigned seed : {5u, 6u}) {
        const ChromaTable table = Noise(seed, 0, 200);
        RadiusMap expected;
        for (int u = 0; u < 256; ++u) {
            for (int v = 0; v < 256; ++v) {
                const int squared = (u - 128) * (u - 128) + (v - 128) * (v - 128);
                expected[std::sqrt(static_cast<double>(squared))] += table[u][v];
            }
        }
        EXPECT_EQ(RadiusDistribution(table), expected) << "seed " << seed;
    }
}

// Mass at radii 1, 100 and 150 only.
RadiusMap ThreeRadii() {
    RadiusMap distribution = RadiusDistribution(ChromaTable{});
    distribution[1.0] = 0.25;
    distribution[100.0] = 0.25;
    distribution[150.0] = 0.5;
    return distribution;
}

TEST(CumulativeRadiusMap, HoldsTheMassStrictlyBelowEveryRadius) {
    const RadiusMap cumulative = CumulativeRadiusMap(ThreeRadii());
    ASSERT_EQ(cumulative.size(), 5924u);
    const auto next_after = [&](double radius) { return cumulative.upper_bound(radius)->first; };
    const std::vector<std::tuple<const char*, double, double>> rows = {
        {"centre", 0.0, 0.0},
        {"radius 1 itself", 1.0, 0.0},
        {"just above 1", next_after(1.0), 0.25},
        {"radius 100: the mass below it, nothing added", 100.0, 0.25},
        {"just above 100", next_after(100.0), 0.5},
        {"radius 150 itself", 150.0, 0.5},
        {"just above 150", next_after(150.0), 1.0},
        {"largest radius", kLargestRadius, 1.0},
    };
    for (const auto& [name, radius, expected] : rows) EXPECT_EQ(cumulative.at(radius), expected) << name;
}

TEST(OutermostOccupiedRadius, IsTheLargestRadiusWithMassAboveZero) {
    RadiusMap tiny_outside = ThreeRadii();
    tiny_outside[170.0] = 1e-300;  // too little to change any cumulative value
    RadiusMap corner = RadiusDistribution(ChromaTable{});
    corner[kLargestRadius] = 1.0;
    RadiusMap centre = RadiusDistribution(ChromaTable{});
    centre[0.0] = 1.0;
    const std::vector<std::tuple<const char*, RadiusMap, std::optional<double>>> rows = {
        {"three radii", ThreeRadii(), 150.0},
        {"a tiny mass further out", tiny_outside, 170.0},
        {"the corner only", corner, kLargestRadius},
        {"the centre only", centre, 0.0},
        {"no mass", RadiusDistribution(ChromaTable{}), std::nullopt},
    };
    for (const auto& [name, distribution, expected] : rows) {
        EXPECT_EQ(OutermostOccupiedRadius(distribution), expected) << name;
    }
}

// Radii past the outermost occupied one are not entered: the whole mass
// belongs to no radius, and a probe past the last value finds none.
TEST(InverseRadiusMap, MapsEachValueToTheRadiusThatEndsItsRun) {
    const RadiusMap cumulative = CumulativeRadiusMap(ThreeRadii());
    const RadiusMap expected = {{0.0, 1.0}, {0.25, 100.0}, {0.5, 150.0}};
    EXPECT_EQ(InverseRadiusMap(cumulative, 150.0), expected);
    EXPECT_EQ(InverseRadiusMap(cumulative, std::nullopt), RadiusMap{});
}

ChromaPair At(const ChromaMap& map, int u, int v) { return map[u][v]; }

ChromaPair PairOf(int u, int v) { return {static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(v)}; }

// Equal quarters at radii 0, 1, sqrt 2 and 2, as source and as target.
TEST(MatchChromaMap, FourCellsWhenSourceEqualsTarget) {
    const ChromaTable table =
        TableOf({{128, 128, 0.25}, {129, 128, 0.25}, {129, 129, 0.25}, {130, 128, 0.25}});
    const ChromaMap map = MatchChromaMap(table, table);
    const std::vector<std::tuple<int, int, int, int>> rows = {
        {128, 128, 128, 128},  // the centre stays
        {129, 128, 130, 128},  // radius 1 finds 0.5, whose next value 0.75 is radius 2
        {127, 128, 126, 128},  // and its mirror
        {128, 127, 128, 126},
        {129, 129, 129, 129},  // sqrt 2 finds 0.75, the last value: the outermost radius 2
        {127, 127, 127, 127},
        {130, 128, 130, 128},  // radius 2 finds 1.0, past the last value: radius 2 again
        {140, 128, 130, 128},  // beyond the last occupied radius likewise
        {0, 0, 127, 127},      // the corner: 2 / sqrt 32768 of (-128, -128) is (-1.41, -1.41)
    };
    for (const auto& [u, v, new_u, new_v] : rows) {
        EXPECT_EQ(At(map, u, v), PairOf(new_u, new_v)) << "(" << u << ", " << v << ")";
    }
}

// A clip matched to its own histogram keeps its colours where it has one
// saturation, and a target with no colour takes all colour away.
TEST(MatchChromaMap, SelfMatchesAndColourlessTargets) {
    struct Row {
        const char* name;
        ChromaTable source, target;
        int u, v;
        int new_u, new_v;
    };
    const ChromaTable half_grey = TableOf({{128, 128, 0.5}, {116, 143, 0.5}});
    const ChromaTable red = TableOf({{90, 240, 1.0}});
    const ChromaTable grey = TableOf({{128, 128, 1.0}});
    const std::vector<Row> rows = {
        {"half grey, half (116, 143), to itself", half_grey, half_grey, 116, 143, 116, 143},
        {"half grey, the grey", half_grey, half_grey, 128, 128, 128, 128},
        {"one colour to itself", red, red, 90, 240, 90, 240},
        {"one colour to itself, a weaker pair", red, red, 120, 135, 39, 206},
        {"colour to grey", half_grey, grey, 116, 143, 128, 128},
        {"colour to grey, the corner", half_grey, grey, 0, 0, 128, 128},
        {"colour to grey, the far edge", half_grey, grey, 255, 200, 128, 128},
        {"colour to an empty table", half_grey, ChromaTable{}, 116, 143, 128, 128},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(At(MatchChromaMap(row.source, row.target), row.u, row.v), PairOf(row.new_u, row.new_v))
            << row.name;
    }
}

// The cell U = V = 0 lies at the largest radius, which has no greater key:
// its probe is the source's whole mass. Radius 1 holds a quarter, the corner
// the rest; the target has thirds at radii 10, 20 and 30.
TEST(MatchChromaMap, TheCornerProbesWithTheSourcesWholeMass) {
    const ChromaTable source = TableOf({{129, 128, 0.25}, {0, 0, 0.75}});
    const ChromaTable target = TableOf({{138, 128, 1.0 / 3}, {148, 128, 1.0 / 3}, {158, 128, 1.0 / 3}});
    const ChromaMap map = MatchChromaMap(source, target);
    // 1.0 lies past the target's last value, 2/3: its outermost radius 30,
    // and 30 / sqrt 32768 of (-128, -128) is (-21.2, -21.2). The mass below
    // the corner, 0.25, would find radius 20 and (114, 114).
    EXPECT_EQ(At(map, 0, 0), PairOf(107, 107));
    // Radius 1 probes 0.25, below 1/3, the value of radius 20.
    EXPECT_EQ(At(map, 129, 128), PairOf(148, 128));
    // Between radius 1 and the corner the source holds nothing, so the probe
    // is 0.25 as well: (-2, 127) at radius 127.016 scales by 20 / 127.016.
    EXPECT_EQ(At(map, 126, 255), PairOf(128, 148));
}

struct TablePair {
    const char* name;
    std::function<ChromaTable()> source;
    std::function<ChromaTable()> target;
};

std::vector<TablePair> TablePairs() {
    return {
        {"weak to strong", [] { return ChromaRing(5, 20); }, [] { return ChromaRing(30, 60); }},
        {"strong to weak", [] { return ChromaRing(30, 60); }, [] { return ChromaRing(5, 20); }},
        {"noise to noise", [] { return Noise(1, 0, 90); }, [] { return Noise(2, 10, 50); }},
        {"equal noise", [] { return Noise(3, 0, 70); }, [] { return Noise(3, 0, 70); }},
    };
}

TEST(MatchChromaMap, KeepsCentreAxesAndHue) {
    for (const TablePair& pair : TablePairs()) {
        SCOPED_TRACE(pair.name);
        const ChromaMap map = MatchChromaMap(pair.source(), pair.target());
        EXPECT_EQ(At(map, 128, 128), (ChromaPair{128, 128}));
        int checked = 0;
        for (int row = 0; row < 256; ++row) {
            for (int column = 0; column < 256; ++column) {
                const int u = row - 128;
                const int v = column - 128;
                const int nu = map[row][column].u - 128;
                const int nv = map[row][column].v - 128;
                if (u == 0) {
                    ASSERT_EQ(nu, 0) << "(" << row << ", " << column << ")";
                }
                if (v == 0) {
                    ASSERT_EQ(nv, 0) << "(" << row << ", " << column << ")";
                }
                // Sign of each component kept (a scale is never negative).
                ASSERT_GE(u * nu, 0) << "(" << row << ", " << column << ")";
                ASSERT_GE(v * nv, 0) << "(" << row << ", " << column << ")";
                const bool clamped = nu == -128 || nu == 127 || nv == -128 || nv == 127;
                if (clamped || (u == 0 && v == 0)) continue;
                // (nu, nv) = s (u, v) + e with |e| <= 0.5 per component, so
                // the cross product stays within 0.5 (|u| + |v|).
                const double cross = std::abs(static_cast<double>(nu) * v - static_cast<double>(nv) * u);
                ASSERT_LE(cross, 0.5 * (std::abs(u) + std::abs(v))) << "(" << row << ", " << column << ")";
                ++checked;
            }
        }
        EXPECT_GT(checked, 1000);  // the hue check saw real, unclamped cells
    }
}

// No colour goes further out than the target's own: each component is
// rounded by at most 0.5, so the length grows by at most sqrt(0.5).
TEST(MatchChromaMap, NeverReachesPastTheTargetsOutermostRadius) {
    for (const TablePair& pair : TablePairs()) {
        SCOPED_TRACE(pair.name);
        const ChromaTable target = pair.target();
        const std::optional<double> outermost = OutermostOccupiedRadius(RadiusDistribution(target));
        ASSERT_TRUE(outermost.has_value());
        const ChromaMap map = MatchChromaMap(pair.source(), target);
        double furthest = 0.0;
        for (int row = 0; row < 256; ++row) {
            for (int column = 0; column < 256; ++column) {
                furthest = std::max(furthest, GridRadius(map[row][column].u - 128, map[row][column].v - 128));
            }
        }
        EXPECT_LE(furthest, *outermost + std::sqrt(0.5));
        EXPECT_GE(furthest, *outermost - std::sqrt(0.5));  // and the outermost is reached
    }
}

// The source table pushed through the map, cell by cell.
ChromaTable Apply(const ChromaMap& map, const ChromaTable& table) {
    ChromaTable out;
    for (int u = 0; u < 256; ++u) {
        for (int v = 0; v < 256; ++v) out[map[u][v].u][map[u][v].v] += table[u][v];
    }
    return out;
}

// Largest gap between the cumulative radius distributions of two tables.
double RadiusDistance(const ChromaTable& a, const ChromaTable& b) {
    const RadiusMap ca = CumulativeRadiusMap(RadiusDistribution(a));
    const RadiusMap cb = CumulativeRadiusMap(RadiusDistribution(b));
    double largest = 0.0;
    for (auto i = ca.begin(), j = cb.begin(); i != ca.end(); ++i, ++j) {
        largest = std::max(largest, std::abs(i->second - j->second));
    }
    return largest;
}

TEST(MatchChromaMap, BringsTheSourceRadiiCloserToTheTarget) {
    for (const TablePair& pair : TablePairs()) {
        const ChromaTable source = pair.source();
        const ChromaTable target = pair.target();
        const double before = RadiusDistance(source, target);
        if (before == 0.0) continue;  // equal tables have nothing to bring closer
        const double after = RadiusDistance(Apply(MatchChromaMap(source, target), source), target);
        EXPECT_LT(after, 0.1 * before) << pair.name << ": before " << before << ", after " << after;
    }
}

TEST(MatchPolarCurves, JoinsTheLumaCurveAndTheChromaMapIndependently) {
    Distribution uniform{};
    uniform.fill(1.0 / 256);
    Distribution dark{};
    for (int i = 0; i < 64; ++i) dark[i] = 1.0 / 64;
    Distribution single{};
    single[100] = 1.0;
    const std::vector<std::tuple<const char*, Distribution, Distribution>> lumas = {
        {"dark to uniform", dark, uniform},
        {"uniform to single", uniform, single},
        {"equal uniform", uniform, uniform},
    };
    const ChromaTable weak = ChromaRing(5, 20);
    const ChromaTable strong = ChromaRing(30, 60);
    const ChromaMap weak_to_strong = MatchChromaMap(weak, strong);
    for (const auto& [name, source_luma, target_luma] : lumas) {
        SCOPED_TRACE(name);
        const PolarCurveSet curves =
            MatchPolarCurves(PolarHistogram(source_luma, weak), PolarHistogram(target_luma, strong));
        EXPECT_EQ(curves.luma, MatchCurve(source_luma, target_luma));
        EXPECT_TRUE(curves.chroma == weak_to_strong);
        // The chroma tables leave the luma curve alone.
        const PolarCurveSet swapped =
            MatchPolarCurves(PolarHistogram(source_luma, strong), PolarHistogram(target_luma, weak));
        EXPECT_EQ(swapped.luma, curves.luma);
    }
}

// The scales looked up through the maps themselves: the first source radius
// above each grid radius gives the place, the first target value above the
// place gives the radius.
std::vector<RadiusScale> ScalesThroughTheMaps(const ChromaTable& source, const ChromaTable& target) {
    const RadiusMap source_distribution = RadiusDistribution(source);
    double source_total = 0.0;
    for (const auto& [radius, mass] : source_distribution) source_total += mass;
    const RadiusMap source_cumulative = CumulativeRadiusMap(source_distribution);
    const RadiusMap target_distribution = RadiusDistribution(target);
    const RadiusMap target_inverse = InverseRadiusMap(CumulativeRadiusMap(target_distribution),
                                                      OutermostOccupiedRadius(target_distribution));
    std::vector<RadiusScale> scales;
    for (const auto& [radius, mass] : source_distribution) {
        if (radius == 0.0) continue;
        const auto below_next = source_cumulative.upper_bound(radius);
        const double place = below_next == source_cumulative.end() ? source_total : below_next->second;
        double found_radius = std::nan("");
        if (!target_inverse.empty()) {
            const auto found = target_inverse.upper_bound(place);
            found_radius = found == target_inverse.end() ? std::prev(found)->second : found->second;
        }
        scales.push_back({static_cast<int>(std::lround(radius * radius)), found_radius / radius});
    }
    return scales;
}

TEST(MatchRadiusScales, SameBitsAsTheLookupsThroughTheMaps) {
    // Negative masses run the cumulative values out of order and back onto
    // earlier ones; a not-a-number cell poisons every value after it.
    ChromaTable out_of_order = Noise(7, 0, 60);
    out_of_order[128][140] = -0.5;
    out_of_order[100][128] = 0.25;
    ChromaTable poisoned = Noise(8, 0, 40);
    poisoned[128][150] = std::nan("");
    const std::vector<std::pair<ChromaTable, ChromaTable>> pairs = {
        {ChromaRing(5, 20), ChromaRing(30, 60)},
        {Noise(1, 0, 90), Noise(2, 10, 50)},
        {Noise(3, 0, 200), Noise(3, 0, 200)},
        {Noise(4, 0, 30), ChromaTable{}},
        {TableOf({{128, 128, 1.0}}), TableOf({{0, 0, 0.5}, {255, 255, 0.5}})},
        {TableOf({{130, 128, 1.0}}), TableOf({{128, 128, 1.0}})},
        {Noise(5, 0, 80), out_of_order},
        {out_of_order, Noise(6, 0, 80)},
        {Noise(9, 0, 80), poisoned},
        {poisoned, Noise(10, 0, 80)},
    };
    for (std::size_t p = 0; p < pairs.size(); ++p) {
        const std::vector<RadiusScale> expected = ScalesThroughTheMaps(pairs[p].first, pairs[p].second);
        const std::vector<RadiusScale> scales = MatchRadiusScales(pairs[p].first, pairs[p].second);
        ASSERT_EQ(scales.size(), expected.size()) << p;
        for (std::size_t i = 0; i < scales.size(); ++i) {
            ASSERT_EQ(scales[i].squared, expected[i].squared) << p;
            ASSERT_EQ(std::bit_cast<std::uint64_t>(scales[i].scale),
                      std::bit_cast<std::uint64_t>(expected[i].scale))
                << "pair " << p << ", squared radius " << scales[i].squared;
        }
    }
}

}  // namespace

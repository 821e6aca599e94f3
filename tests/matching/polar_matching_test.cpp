#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "matching/match_curve.h"
#include "matching/polar_matching.h"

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

// Equal mass in every cell whose radius lies in [inner, outer], summing to 1.
ChromaTable Ring(double inner, double outer) {
    ChromaTable table;
    int count = 0;
    for (int pass = 0; pass < 2; ++pass) {
        for (int u = 0; u < 256; ++u) {
            for (int v = 0; v < 256; ++v) {
                const double radius = std::hypot(u - 128, v - 128);
                if (radius < inner || radius > outer) continue;
                if (pass == 0) {
                    ++count;
                } else {
                    table[u][v] = 1.0 / count;
                }
            }
        }
    }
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

TEST(InverseRadiusMap, MapsEachValueToTheRadiusThatEndsItsRun) {
    const RadiusMap inverse = InverseRadiusMap(CumulativeRadiusMap(ThreeRadii()));
    const RadiusMap expected = {{0.0, 1.0}, {0.25, 100.0}, {0.5, 150.0}, {1.0, kLargestRadius}};
    EXPECT_EQ(inverse, expected);
}

ChromaPair At(const ChromaMap& map, int u, int v) { return map[u][v]; }

// Equal quarters at radii 0, 1, sqrt 2 and 2, as source and as target.
TEST(MatchChromaMap, FourCellsMoveOutwardWhenSourceEqualsTarget) {
    const ChromaTable table = TableOf({{128, 128, 0.25}, {129, 128, 0.25}, {129, 129, 0.25}, {130, 128, 0.25}});
    const ChromaMap map = MatchChromaMap(table, table);
    const std::vector<std::tuple<int, int, int, int>> rows = {
        {128, 128, 128, 128},  // the centre stays
        {129, 128, 130, 128},  // radius 1 finds 0.5, whose next value 0.75 is radius 2
        {127, 128, 126, 128},  // and its mirror
        {128, 127, 128, 126},
        {129, 129, 255, 255},  // sqrt 2 finds 0.75, next 1.0 is the largest radius: clamped
        {127, 127, 0, 0},
        {130, 128, 255, 128},  // radius 2 finds 1.0, past the last value: the largest radius
        {140, 128, 255, 128},  // beyond the last occupied radius likewise
    };
    for (const auto& [u, v, new_u, new_v] : rows) {
        EXPECT_EQ(At(map, u, v), (ChromaPair{static_cast<std::uint8_t>(new_u), static_cast<std::uint8_t>(new_v)}))
            << "(" << u << ", " << v << ")";
    }
}

// The source's largest radius has no greater key: it takes the source's whole
// mass, which lies past the target's last value, so it keeps the target's
// largest radius; any other choice moves the corner (0, 0) inward.
TEST(MatchChromaMap, LookupsWithNoGreaterKeyTakeTheLastPlaceAndRadius) {
    const ChromaTable source = TableOf({{129, 128, 0.5}, {128, 131, 0.5}});  // radii 1 and 3
    const ChromaTable target = TableOf({{138, 128, 0.5}, {148, 128, 0.5}});  // radii 10 and 20
    const ChromaMap map = MatchChromaMap(source, target);
    EXPECT_EQ(At(map, 0, 0), (ChromaPair{0, 0}));
    // Beyond the source's radii the scale is 181.02 / r: (-2, 127) at radius
    // 127.016 becomes (-2.85, 181.0), rounded and clamped.
    EXPECT_EQ(At(map, 126, 255), (ChromaPair{125, 255}));
    // Radius 1: the source's mass up to it is 0.5, and the target's next value
    // after 0.5 is 1.0, which belongs to its largest radius.
    EXPECT_EQ(At(map, 129, 128), (ChromaPair{255, 128}));
}

struct TablePair {
    const char* name;
    std::function<ChromaTable()> source;
    std::function<ChromaTable()> target;
};

std::vector<TablePair> TablePairs() {
    return {
        {"weak to strong", [] { return Ring(5, 20); }, [] { return Ring(30, 60); }},
        {"strong to weak", [] { return Ring(30, 60); }, [] { return Ring(5, 20); }},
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
    const ChromaTable weak = Ring(5, 20);
    const ChromaTable strong = Ring(30, 60);
    const ChromaMap weak_to_strong = MatchChromaMap(weak, strong);
    for (const auto& [name, source_luma, target_luma] : lumas) {
        SCOPED_TRACE(name);
        const PolarCurveSet curves = MatchPolarCurves(PolarHistogram(source_luma, weak), PolarHistogram(target_luma, strong));
        EXPECT_EQ(curves.luma, MatchCurve(source_luma, target_luma));
        EXPECT_TRUE(curves.chroma == weak_to_strong);
        // The chroma tables leave the luma curve alone.
        const PolarCurveSet swapped = MatchPolarCurves(PolarHistogram(source_luma, strong), PolarHistogram(target_luma, weak));
        EXPECT_EQ(swapped.luma, curves.luma);
    }
}

}  // namespace

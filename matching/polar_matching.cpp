#include "matching/polar_matching.h"

#include <cmath>
#include <iterator>
#include <limits>
#include <optional>
#include <vector>

#include "matching/chroma_offset.h"
#include "matching/match_curve.h"

// Every value below is one operation rounded on its own (a sum, a quotient or
// a product followed by rounding to an integer); no product is added to
// anything, so no contraction into a fused multiply-add can change a result.

namespace {

constexpr int kLargestSquaredRadius = 128 * 128 + 128 * 128;

// The correctly rounded root of the exact integer: the one formula for a grid
// radius, so that every radius computed is bit for bit a map key.
double RootOf(int squared) { return std::sqrt(static_cast<double>(squared)); }

double SumInKeyOrder(const RadiusMap& distribution) {
    double total = 0.0;
    for (const auto& [radius, mass] : distribution) total += mass;
    return total;
}

}  // namespace

double GridRadius(int u, int v) { return RootOf(u * u + v * v); }

RadiusMap RadiusDistribution(const ChromaTable& table) {
    // Each grid radius belongs to exactly one squared offset, so the masses
    // are summed per squared offset (cell by cell, in the same order as per
    // radius, hence the same sums) and the map is built once, in key order.
    std::vector<double> mass(kLargestSquaredRadius + 1, 0.0);
    std::vector<bool> occurs(kLargestSquaredRadius + 1, false);
    for (int row = 0; row < 256; ++row) {
        const int u = row - 128;
        for (int column = 0; column < 256; ++column) {
            const int v = column - 128;
            mass[u * u + v * v] += table[row][column];
            occurs[u * u + v * v] = true;
        }
    }
    RadiusMap distribution;
    for (int squared = 0; squared <= kLargestSquaredRadius; ++squared) {
        if (occurs[squared]) distribution.emplace_hint(distribution.end(), RootOf(squared), mass[squared]);
    }
    return distribution;
}

RadiusMap CumulativeRadiusMap(const RadiusMap& distribution) {
    RadiusMap cumulative;
    double running = 0.0;
    for (const auto& [radius, mass] : distribution) {
        cumulative.emplace_hint(cumulative.end(), radius, running);
        running += mass;
    }
    return cumulative;
}

std::optional<double> OutermostOccupiedRadius(const RadiusMap& distribution) {
    for (auto entry = distribution.rbegin(); entry != distribution.rend(); ++entry) {
        if (entry->second > 0.0) return entry->first;
    }
    return std::nullopt;
}

RadiusMap InverseRadiusMap(const RadiusMap& cumulative, std::optional<double> outermost) {
    RadiusMap inverse;
    if (!outermost) return inverse;
    // Past the outermost occupied radius every value is the whole mass; were
    // those radii entered, the whole mass would map to the largest grid radius
    // and the target's outermost colours would be driven to the gamut edge.
    for (auto entry = cumulative.begin(); entry != cumulative.end() && entry->first <= *outermost; ++entry) {
        // A value that is not a number has no place in an ordered map.
        if (std::isnan(entry->second)) continue;
        inverse[entry->second] = entry->first;
    }
    return inverse;
}

std::vector<RadiusScale> MatchRadiusScales(const ChromaTable& source, const ChromaTable& target) {
    const RadiusMap source_distribution = RadiusDistribution(source);
    const double source_total = SumInKeyOrder(source_distribution);
    const RadiusMap source_cumulative = CumulativeRadiusMap(source_distribution);
    const RadiusMap target_distribution = RadiusDistribution(target);
    const RadiusMap target_inverse = InverseRadiusMap(CumulativeRadiusMap(target_distribution),
                                                      OutermostOccupiedRadius(target_distribution));

    // Both lookups take the first key strictly greater than the probe. Past
    // the source's largest radius the probe is its whole mass; past the
    // target's largest value the radius is that of its last entry.
    const auto target_radius = [&](double radius) {
        const auto below_next = source_cumulative.upper_bound(radius);
        const double place = below_next == source_cumulative.end() ? source_total : below_next->second;
        if (target_inverse.empty()) return std::numeric_limits<double>::quiet_NaN();
        const auto found = target_inverse.upper_bound(place);
        return found == target_inverse.end() ? std::prev(found)->second : found->second;
    };

    std::vector<bool> occurs(kLargestSquaredRadius + 1, false);
    for (int u = -128; u < 128; ++u) {
        for (int v = -128; v < 128; ++v) occurs[u * u + v * v] = true;
    }
    std::vector<RadiusScale> scales;
    for (int squared = 1; squared <= kLargestSquaredRadius; ++squared) {
        if (!occurs[squared]) continue;
        const double radius = RootOf(squared);
        scales.push_back({squared, target_radius(radius) / radius});
    }
    return scales;
}

ChromaMap ChromaMapOfScales(const std::vector<RadiusScale>& scales) {
    // The scale depends on the radius alone.
    std::vector<double> scale_of(kLargestSquaredRadius + 1, 0.0);
    for (const RadiusScale& entry : scales) scale_of[entry.squared] = entry.scale;

    ChromaMap map;
    for (int row = 0; row < 256; ++row) {
        const int u = row - 128;
        for (int column = 0; column < 256; ++column) {
            const int v = column - 128;
            const int squared = u * u + v * v;
            if (squared == 0) {
                map[row][column] = {128, 128};
                continue;
            }
            const double scale = scale_of[squared];
            map[row][column] = {ChromaSample(RoundChromaOffset(u * scale)),
                                ChromaSample(RoundChromaOffset(v * scale))};
        }
    }
    return map;
}

ChromaMap MatchChromaMap(const ChromaTable& source, const ChromaTable& target) {
    return ChromaMapOfScales(MatchRadiusScales(source, target));
}

PolarCurveSet MatchPolarCurves(const PolarHistogram& source, const PolarHistogram& target) {
    PolarCurveSet curves;
    curves.chroma = MatchChromaMap(source.chroma, target.chroma);
    curves.luma = MatchCurve(source.luma, target.luma);
    return curves;
}

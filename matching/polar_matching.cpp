#include "matching/polar_matching.h"

#include <algorithm>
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

struct GridMass {
    int squared = 0;
    double mass = 0.0;
};

// The mass at each grid radius (given by its square), empty ones included, in
// increasing order: the order of a RadiusMap's keys.
std::vector<GridMass> GridMasses(const ChromaTable& table) {
    // Each grid radius belongs to exactly one squared offset, so the masses
    // are summed per squared offset, cell by cell in the same order as per
    // radius, hence the same sums.
    std::vector<double> mass(kLargestSquaredRadius + 1, 0.0);
    std::vector<unsigned char> occurs(kLargestSquaredRadius + 1, 0);  // bytes: faster than bits
    for (int row = 0; row < 256; ++row) {
        const int u = row - 128;
        for (int column = 0; column < 256; ++column) {
            const int v = column - 128;
            mass[u * u + v * v] += table[row][column];
            occurs[u * u + v * v] = 1;
        }
    }
    std::vector<GridMass> masses;
    masses.reserve(6000);
    for (int squared = 0; squared <= kLargestSquaredRadius; ++squared) {
        if (occurs[squared]) masses.push_back({squared, mass[squared]});
    }
    return masses;
}

// A cumulative value and the radius it maps to, as InverseRadiusMap's entries.
struct InverseEntry {
    double value = 0.0;
    double radius = 0.0;
};

// InverseRadiusMap of the target's masses, as a sorted vector with the same
// keys and radii: each value keeps the radius assigned to it last.
std::vector<InverseEntry> InverseRadii(const std::vector<GridMass>& masses) {
    std::vector<InverseEntry> entries;
    std::size_t outermost = masses.size();
    for (std::size_t i = masses.size(); i-- > 0;) {
        if (masses[i].mass > 0.0) {
            outermost = i;
            break;
        }
    }
    if (outermost == masses.size()) return entries;
    entries.reserve(outermost + 1);
    double running = 0.0;
    for (std::size_t i = 0; i <= outermost; ++i) {
        if (!std::isnan(running)) entries.push_back({running, RootOf(masses[i].squared)});
        running += masses[i].mass;
    }
    const auto by_value = [](const InverseEntry& a, const InverseEntry& b) { return a.value < b.value; };
    // Masses below zero are the only way out of order; a stable sort keeps
    // the order of assignment among equal values.
    if (!std::is_sorted(entries.begin(), entries.end(), by_value)) {
        std::stable_sort(entries.begin(), entries.end(), by_value);
    }
    // Equal values: the map keeps the first key and the last radius.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (kept > 0 && !by_value(entries[kept - 1], entries[i])) {
            entries[kept - 1].radius = entries[i].radius;
        } else {
            entries[kept++] = entries[i];
        }
    }
    entries.resize(kept);
    return entries;
}

}  // namespace

double GridRadius(int u, int v) { return RootOf(u * u + v * v); }

RadiusMap RadiusDistribution(const ChromaTable& table) {
    RadiusMap distribution;
    for (const GridMass& entry : GridMasses(table)) {
        distribution.emplace_hint(distribution.end(), RootOf(entry.squared), entry.mass);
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
    // The same lookups as through the maps of RadiusDistribution,
    // CumulativeRadiusMap and InverseRadiusMap, on sorted vectors: both
    // tables have the same grid radii, entry by entry.
    const std::vector<GridMass> source_masses = GridMasses(source);
    const std::vector<InverseEntry> target_inverse = InverseRadii(GridMasses(target));

    std::vector<RadiusScale> scales;
    scales.reserve(source_masses.size());
    // The first key strictly greater than a grid radius is the next radius,
    // whose mass strictly below is the running sum up to this one; past the
    // largest radius it is the whole mass, the same sum.
    double place = 0.0;
    for (std::size_t i = 0; i < source_masses.size(); ++i) {
        place += source_masses[i].mass;
        if (source_masses[i].squared == 0) continue;  // the neutral cell has no scale
        const double radius = RootOf(source_masses[i].squared);
        double target_radius = std::numeric_limits<double>::quiet_NaN();
        if (!target_inverse.empty()) {
            // Past the target's largest value the radius is that of its last entry.
            const auto found =
                std::upper_bound(target_inverse.begin(), target_inverse.end(), place,
                                 [](double probe, const InverseEntry& entry) { return probe < entry.value; });
            target_radius = found == target_inverse.end() ? std::prev(found)->radius : found->radius;
        }
        scales.push_back({source_masses[i].squared, target_radius / radius});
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

#include "host/analysis/histogram_distance.h"

#include <algorithm>
#include <cmath>

#include "host/analysis/fixed_text.h"
#include "matching/match_curve.h"

DistributionDistance CompareDistributions(const Distribution& a, const Distribution& b) {
    const CumulativeCurve ca = CumulativeDistribution(a);
    const CumulativeCurve cb = CumulativeDistribution(b);
    // C[k] is the mass below level k: C[0] is 0 and C[256] the total for
    // both, so only the levels between can differ. Levels are one apart,
    // so the earth mover's distance is the area between the two curves.
    DistributionDistance distance;
    for (std::size_t k = 1; k < 256; ++k) {
        const double gap = std::abs(ca[k] - cb[k]);
        distance.largest_cdf_gap = std::max(distance.largest_cdf_gap, gap);
        distance.earth_movers += gap;
    }
    return distance;
}

DistributionDistance CompareRadiusDistributions(const RadiusMap& a, const RadiusMap& b) {
    // Walk the radii of both in order; from one radius to the next both
    // cumulative distributions are flat, so the area between them is the
    // gap times the width of the step.
    DistributionDistance distance;
    auto next_a = a.begin(), next_b = b.begin();
    const auto next_radius = [&] {
        if (next_b == b.end()) return next_a->first;
        if (next_a == a.end()) return next_b->first;
        return std::min(next_a->first, next_b->first);
    };
    double below_a = 0.0, below_b = 0.0;
    while (next_a != a.end() || next_b != b.end()) {
        const double radius = next_radius();
        if (next_a != a.end() && next_a->first == radius) below_a += (next_a++)->second;
        if (next_b != b.end() && next_b->first == radius) below_b += (next_b++)->second;
        // At the last radius both totals are 1 and what remains is rounding.
        if (next_a == a.end() && next_b == b.end()) break;
        const double gap = std::abs(below_a - below_b);
        distance.largest_cdf_gap = std::max(distance.largest_cdf_gap, gap);
        distance.earth_movers += gap * (next_radius() - radius);
    }
    return distance;
}

std::string ChannelName(ChannelLabels labels, int channel) {
    static const char* const kYUV[3] = {"Y", "U", "V"};
    static const char* const kRGB[3] = {"byte 0 (blue)", "byte 1 (green)", "byte 2 (red)"};
    return labels == ChannelLabels::kYUV ? kYUV[channel] : kRGB[channel];
}

std::vector<ChannelDistance> ChannelHistogramDistance(const ChannelHistogram& a, const ChannelHistogram& b,
                                                      ChannelLabels labels) {
    std::vector<ChannelDistance> distances;
    for (int channel = 0; channel < 3; ++channel) {
        distances.push_back(
            {ChannelName(labels, channel), "levels", CompareDistributions(a[channel], b[channel])});
    }
    return distances;
}

std::vector<ChannelDistance> PolarHistogramDistance(const PolarHistogram& a, const PolarHistogram& b) {
    return {
        {"Y", "levels", CompareDistributions(a.luma, b.luma)},
        {"saturation radius", "radius units",
         CompareRadiusDistributions(RadiusDistribution(a.chroma), RadiusDistribution(b.chroma))},
    };
}

std::string DistanceReport(const std::vector<ChannelDistance>& distances) {
    std::string report;
    for (const ChannelDistance& line : distances) {
        report += line.channel + ": largest CDF gap " + FixedText(line.distance.largest_cdf_gap, 4) +
                  ", earth mover's distance " + FixedText(line.distance.earth_movers, 2) + " " + line.unit +
                  "\n";
    }
    return report;
}

#include "frameserver/analysis/histogram_distance.h"

#include <algorithm>
#include <cmath>

#include "frameserver/analysis/fixed_text.h"
#include "matching/deep_match_curve.h"
#include "matching/match_curve.h"

DistributionDistance CompareDistributions(const Distribution& a, const Distribution& b) {
    return CompareLevelDistributions(a, b);
}

DistributionDistance CompareLevelDistributions(std::span<const double> a, std::span<const double> b) {
    // C[k] is the mass below level k: C[0] is 0 and C[levels] the total for
    // both, so only the levels between can differ. Levels are one apart, so
    // the earth mover's distance is the area between the two curves.
    DistributionDistance distance;
    double below_a = 0.0, below_b = 0.0;
    for (std::size_t k = 1; k < a.size() && k < b.size(); ++k) {
        below_a += a[k - 1];
        below_b += b[k - 1];
        const double gap = std::abs(below_a - below_b);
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
    return ChannelHistogramDistance(DeepFromEightBit(a), DeepFromEightBit(b), labels);
}

std::vector<ChannelDistance> PolarHistogramDistance(const PolarHistogram& a, const PolarHistogram& b) {
    return PolarHistogramDistance(DeepFromEightBit(a), DeepFromEightBit(b));
}

namespace {

// Both distributions at `bits`, compared; `bits` is the coarser of theirs.
ChannelDistance CompareAtDepth(std::string channel, const LevelDistribution& a, const LevelDistribution& b,
                               int bits) {
    const LevelDistribution at_a = ResampleDistribution(a, LevelCount(bits));
    const LevelDistribution at_b = ResampleDistribution(b, LevelCount(bits));
    return {std::move(channel), bits == 8 ? "levels" : DepthName(bits) + " levels",
            CompareLevelDistributions(at_a, at_b)};
}

}  // namespace

std::vector<ChannelDistance> ChannelHistogramDistance(const DeepChannelHistogram& a,
                                                      const DeepChannelHistogram& b, ChannelLabels labels) {
    const int bits = std::min(a.bits, b.bits);
    std::vector<ChannelDistance> distances;
    for (int channel = 0; channel < 3; ++channel) {
        const std::size_t k = static_cast<std::size_t>(channel);
        distances.push_back(CompareAtDepth(ChannelName(labels, channel), a.channels[k], b.channels[k], bits));
    }
    return distances;
}

std::vector<ChannelDistance> PolarHistogramDistance(const DeepPolarHistogram& a,
                                                    const DeepPolarHistogram& b) {
    return {
        CompareAtDepth("Y", a.luma, b.luma, std::min(a.bits, b.bits)),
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

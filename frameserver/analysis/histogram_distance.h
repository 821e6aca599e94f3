// How close two histograms are, per channel: the largest gap between their
// cumulative distributions (Kolmogorov-Smirnov, 0..1) and the earth mover's
// distance (the mass times the distance it must move, in levels or radius
// units). Both are 0 for equal distributions.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "histogram/channel_histogram.h"
#include "histogram/deep_histogram.h"
#include "histogram/deep_polar_histogram.h"
#include "histogram/polar_histogram.h"
#include "matching/polar_matching.h"

struct DistributionDistance {
    double largest_cdf_gap = 0.0;
    double earth_movers = 0.0;
};

// Distributions of levels 0-255, each summing to 1.
DistributionDistance CompareDistributions(const Distribution& a, const Distribution& b);
// Distributions of the same number of levels, each summing to 1; the earth
// mover's distance is in those levels.
DistributionDistance CompareLevelDistributions(std::span<const double> a, std::span<const double> b);
// Radius distributions over the same grid radii (as RadiusDistribution gives).
DistributionDistance CompareRadiusDistributions(const RadiusMap& a, const RadiusMap& b);

struct ChannelDistance {
    std::string channel;  // "Y", "byte 0 (blue)", "saturation radius"
    std::string unit;     // "levels", "10-bit levels" or "radius units"
    DistributionDistance distance;
};

// The channel names a channel histogram file's labels stand for.
enum class ChannelLabels { kYUV, kRGB };
// "Y", "U", "V", or "byte 0 (blue)", "byte 1 (green)", "byte 2 (red)": the
// rows labelled R, G, B hold bytes 0, 1, 2 of the pixel, which are blue,
// green and red.
std::string ChannelName(ChannelLabels labels, int channel);

std::vector<ChannelDistance> ChannelHistogramDistance(const ChannelHistogram& a, const ChannelHistogram& b,
                                                      ChannelLabels labels);
// The luma and the saturation radius.
std::vector<ChannelDistance> PolarHistogramDistance(const PolarHistogram& a, const PolarHistogram& b);

// Histograms of any depths: two depths are compared at the coarser one, the
// finer brought to it by summing groups of levels (which loses nothing that
// the coarser one holds). The earth mover's distance is in levels of that
// depth: "levels" at 8 bits, "10-bit levels" above. Chroma tables are 8-bit
// at every depth.
std::vector<ChannelDistance> ChannelHistogramDistance(const DeepChannelHistogram& a,
                                                      const DeepChannelHistogram& b, ChannelLabels labels);
std::vector<ChannelDistance> PolarHistogramDistance(const DeepPolarHistogram& a, const DeepPolarHistogram& b);

// One line per channel:
// "Y: largest CDF gap 0.1234, earth mover's distance 5.67 levels\n".
std::string DistanceReport(const std::vector<ChannelDistance>& distances);

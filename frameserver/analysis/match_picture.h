// Pictures of a match, as standalone SVG: per channel the source and target
// distributions, the distribution the source takes on after matching, their
// cumulative curves and the curve itself; for polar histograms the luma and
// the saturation radius with its mapping. Built from histograms in memory;
// the data behind each series is computed by the functions here.
#pragma once

#include <array>
#include <string>

#include "frameserver/analysis/histogram_distance.h"
#include "histogram/channel_histogram.h"
#include "histogram/deep_histogram.h"
#include "histogram/deep_polar_histogram.h"
#include "histogram/polar_histogram.h"
#include "matching/curve.h"
#include "matching/polar_curve_set.h"

// The source after its curve: the mass of level i lands on level curve[i].
Distribution MovedDistribution(const Distribution& source, const Curve& curve);
// The source chroma after the map: each cell's mass lands on the cell the
// map sends it to.
ChromaTable MovedChromaTable(const ChromaTable& source, const ChromaMap& map);

// Unit bins of the saturation radius, [b, b + 1), up to the largest grid
// radius, 181.02.
inline constexpr int kRadiusBins = 182;
using RadiusBins = std::array<double, kRadiusBins>;
RadiusBins BinnedRadiusDistribution(const ChromaTable& table);

// Per radius bin, the mean radius of its cells and the mean radius the map
// sends those cells to (every cell counts once, whatever its mass).
struct RadiusMapping {
    RadiusBins radius_in{};
    RadiusBins radius_out{};
};
RadiusMapping MeanRadiusMapping(const ChromaMap& map);

// The files' names as they are shown in the picture.
struct PictureNames {
    std::string source;
    std::string target;
};

// Series carry class="series source|target|after|curve" and ids such as
// "channel-0-distribution-source", "channel-0-cumulative-after",
// "channel-0-curve", "luma-curve", "radius-distribution-after",
// "radius-mapping"; each chart is a group whose id is its series' prefix and
// "-chart" ("channel-0-curve-chart"), holding the rect of class "plot".
std::string ChannelMatchPicture(const ChannelHistogram& source, const ChannelHistogram& target,
                                ChannelLabels labels, const PictureNames& names);
std::string PolarMatchPicture(const PolarHistogram& source, const PolarHistogram& target,
                              const PictureNames& names);

// Histograms of any depth are drawn on the 8-bit scale: each is brought to
// 256 levels by summing groups of levels, and the match drawn is that of the
// 256-level histograms.
std::string ChannelMatchPicture(const DeepChannelHistogram& source, const DeepChannelHistogram& target,
                                ChannelLabels labels, const PictureNames& names);
std::string PolarMatchPicture(const DeepPolarHistogram& source, const DeepPolarHistogram& target,
                              const PictureNames& names);

// Histogram matching at any depth from 8 to 16 bits. The source's levels
// index the curve; the target is first brought to the source's number of
// levels, so a clip can be matched to a histogram of another depth.
#pragma once

#include <cstddef>

#include "histogram/deep_histogram.h"
#include "matching/deep_curve.h"

// `levels` bins from `distribution` (both powers of two): groups of bins are
// summed when it has more, each bin's mass is spread evenly over the bins it
// covers when it has fewer.
LevelDistribution ResampleDistribution(const LevelDistribution& distribution, std::size_t levels);

// The rule of MatchCurve over the source's 2^bits levels (the same curve at
// 8 bits); the target may have any depth.
DeepCurve MatchDeepCurve(const LevelDistribution& source, const LevelDistribution& target);
DeepChannelCurveSet MatchDeepChannelCurves(const DeepChannelHistogram& source,
                                           const DeepChannelHistogram& target);

// Raises DepthMismatchError when the source histogram's depth is not the
// clip's ("the source histogram is 10-bit but the clip is 8-bit").
void CheckSourceDepth(int source_bits, int clip_bits);

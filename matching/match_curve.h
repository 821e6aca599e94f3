// Histogram matching on cumulative distributions: for every source level, the
// output level that holds the same place in the target's distribution.
#pragma once

#include <array>

#include "histogram/channel_histogram.h"
#include "matching/curve.h"

using CumulativeCurve = std::array<double, 257>;  // C[0] = 0, C[k] = mass below level k

Curve IdentityCurve();
CumulativeCurve CumulativeDistribution(const Distribution& distribution);
Curve MatchCurve(const Distribution& source, const Distribution& target);
ChannelCurveSet MatchChannelCurves(const ChannelHistogram& source, const ChannelHistogram& target);

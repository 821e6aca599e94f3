// Polar matching for clips of 8 to 16 bits: the luma curve over the clip's
// levels (the target brought to them), and the chroma part on the 8-bit grid:
// the 8-bit map, and the scale of each grid radius for deeper samples.
#pragma once

#include <vector>

#include "histogram/deep_polar_histogram.h"
#include "matching/deep_curve.h"
#include "matching/polar_curve_set.h"
#include "matching/polar_matching.h"

struct DeepPolarCurveSet {
    int bits = 8;
    DeepCurve luma;
    ChromaMap chroma;                        // what 8-bit samples look up
    std::vector<RadiusScale> radius_scales;  // what deeper samples are scaled by
};

// The source's depth decides the curve's; see CheckSourceDepth for the clip.
DeepPolarCurveSet MatchDeepPolarCurves(const DeepPolarHistogram& source, const DeepPolarHistogram& target);

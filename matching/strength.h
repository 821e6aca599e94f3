// Moving a match part way from the identity: every curve entry becomes
// round(x + strength * (curve(x) - x)) (halves away from zero) and every
// radius scale of the polar map 1 + strength * (scale - 1), so strength 0 is
// the identity and 1 the full match, exactly.
#pragma once

#include <string>
#include <vector>

#include "histogram/polar_histogram.h"
#include "matching/curve.h"
#include "matching/deep_curve.h"
#include "matching/deep_polar_matching.h"
#include "matching/polar_curve_set.h"
#include "matching/polar_matching.h"

// Empty when `strength` is a number from 0 to 1, else the refusal naming the
// function ("SceneHuemimic: strength must be from 0 to 1, not 1.5").
std::string StrengthRefusal(const std::string& function, double strength);

// Raise std::invalid_argument for a strength StrengthRefusal refuses.
Curve BlendWithIdentity(const Curve& curve, double strength);
DeepCurve BlendWithIdentity(const DeepCurve& curve, double strength);
ChannelCurveSet BlendWithIdentity(const ChannelCurveSet& curves, double strength);
DeepChannelCurveSet BlendWithIdentity(const DeepChannelCurveSet& curves, double strength);
std::vector<RadiusScale> BlendWithIdentity(const std::vector<RadiusScale>& scales, double strength);
// The luma curve and the radius scales blended, the 8-bit map made again of
// the blended scales.
DeepPolarCurveSet BlendWithIdentity(const DeepPolarCurveSet& curves, double strength);

// The 8-bit polar match at a strength: MatchPolarCurves at 1.
PolarCurveSet MatchPolarCurves(const PolarHistogram& source, const PolarHistogram& target, double strength);

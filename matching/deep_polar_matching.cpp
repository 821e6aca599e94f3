#include "matching/deep_polar_matching.h"

#include "matching/deep_match_curve.h"

DeepPolarCurveSet MatchDeepPolarCurves(const DeepPolarHistogram& source, const DeepPolarHistogram& target) {
    DeepPolarCurveSet curves;
    curves.bits = source.bits;
    curves.luma = MatchDeepCurve(source.luma, target.luma);
    curves.chroma = MatchChromaMap(source.chroma, target.chroma);
    curves.radius_scales = MatchRadiusScales(source.chroma, target.chroma);
    return curves;
}

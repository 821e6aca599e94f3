/*
 * Matches luma at the source's depth and derives the 8-bit chroma map from the same radius scales
 * it returns for deeper samples.
 */
#include "matching/deep_polar_matching.h"

#include "matching/deep_match_curve.h"

DeepPolarCurveSet MatchDeepPolarCurves(const DeepPolarHistogram& source, const DeepPolarHistogram& target) {
    DeepPolarCurveSet curves;
    curves.bits = source.bits;
    curves.luma = MatchDeepCurve(source.luma, target.luma);
    curves.radius_scales = MatchRadiusScales(source.chroma, target.chroma);
    curves.chroma = ChromaMapOfScales(curves.radius_scales);
    return curves;
}

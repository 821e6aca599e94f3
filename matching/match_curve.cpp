#include "matching/match_curve.h"

#include <cstddef>

Curve IdentityCurve() {
    Curve curve{};
    for (std::size_t v = 0; v < curve.size(); ++v) curve[v] = static_cast<std::uint8_t>(v);
    return curve;
}

CumulativeCurve CumulativeDistribution(const Distribution& distribution) {
    CumulativeCurve cumulative{};
    cumulative[0] = 0.0;
    for (std::size_t k = 0; k < distribution.size(); ++k) {
        cumulative[k + 1] = cumulative[k] + distribution[k];
    }
    return cumulative;
}

Curve MatchCurve(const Distribution& source, const Distribution& target) {
    const CumulativeCurve source_cumulative = CumulativeDistribution(source);
    const CumulativeCurve target_cumulative = CumulativeDistribution(target);
    Curve curve{};
    for (std::size_t i = 0; i < curve.size(); ++i) {
        const double midpoint = (source_cumulative[i] + source_cumulative[i + 1]) * 0.5;
        // CT[j] is the mass strictly below level j, so a midpoint inside target
        // bin m stops at m + 1: the curve lifts by one level on purpose. The
        // scan stops at 254 (255 is reached only by stepping past CT[254]), and
        // a NaN comparison is false, which stops it too.
        std::size_t j = 0;
        while (j < 255 && midpoint > target_cumulative[j]) ++j;
        curve[i] = static_cast<std::uint8_t>(j);
    }
    return curve;
}

ChannelCurveSet MatchChannelCurves(const ChannelHistogram& source, const ChannelHistogram& target) {
    return {MatchCurve(source[0], target[0]), MatchCurve(source[1], target[1]),
            MatchCurve(source[2], target[2])};
}

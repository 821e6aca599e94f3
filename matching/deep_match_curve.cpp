#include "matching/deep_match_curve.h"

#include <stdexcept>
#include <vector>

LevelDistribution ResampleDistribution(const LevelDistribution& distribution, std::size_t levels) {
    const std::size_t size = distribution.size();
    if (size == 0 || levels == 0 || (size % levels != 0 && levels % size != 0)) {
        throw std::invalid_argument("ResampleDistribution: " + std::to_string(size) + " bins cannot become " +
                                    std::to_string(levels));
    }
    if (size == levels) return distribution;
    LevelDistribution result(levels, 0.0);
    if (size > levels) {
        const std::size_t group = size / levels;
        for (std::size_t i = 0; i < levels; ++i) {
            double sum = 0.0;
            for (std::size_t k = 0; k < group; ++k) sum += distribution[i * group + k];
            result[i] = sum;
        }
    } else {
        const std::size_t spread = levels / size;
        // A power of two: the quotient is exact.
        const double share = 1.0 / static_cast<double>(spread);
        for (std::size_t i = 0; i < levels; ++i) result[i] = distribution[i / spread] * share;
    }
    return result;
}

DeepCurve MatchDeepCurve(const LevelDistribution& source, const LevelDistribution& target_any) {
    const std::size_t levels = source.size();
    const LevelDistribution target = ResampleDistribution(target_any, levels);
    std::vector<double> source_cumulative(levels + 1), target_cumulative(levels + 1);
    source_cumulative[0] = target_cumulative[0] = 0.0;
    for (std::size_t k = 0; k < levels; ++k) {
        source_cumulative[k + 1] = source_cumulative[k] + source[k];
        target_cumulative[k + 1] = target_cumulative[k] + target[k];
    }
    const std::size_t top = levels - 1;
    DeepCurve curve(levels, 0);
    // Every level below the previous answer had a CT below the previous
    // midpoint, so a midpoint no smaller resumes the scan there: one pass
    // instead of a scan per level (65,536 levels at 16 bits). A smaller
    // midpoint, or one that is not a number, scans from 0 as the rule does.
    std::size_t j = 0;
    double previous = 0.0;
    for (std::size_t i = 0; i < levels; ++i) {
        const double midpoint = (source_cumulative[i] + source_cumulative[i + 1]) * 0.5;
        if (!(midpoint >= previous)) j = 0;
        while (j < top && midpoint > target_cumulative[j]) ++j;
        curve[i] = static_cast<std::uint16_t>(j);
        previous = midpoint;
    }
    return curve;
}

DeepChannelCurveSet MatchDeepChannelCurves(const DeepChannelHistogram& source,
                                           const DeepChannelHistogram& target) {
    DeepChannelCurveSet set;
    set.bits = source.bits;
    for (std::size_t k = 0; k < 3; ++k)
        set.curves[k] = MatchDeepCurve(source.channels[k], target.channels[k]);
    return set;
}

void CheckSourceDepth(int source_bits, int clip_bits) {
    if (source_bits == clip_bits) return;
    throw DepthMismatchError("the source histogram is " + DepthName(source_bits) + " but the clip is " +
                             DepthName(clip_bits));
}

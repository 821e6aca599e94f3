/*
 * Turns two histogram files into the curves a clip's filters apply. Each Read function parses the
 * source, then the target, holds the source to the clip's depth and hands both histograms to the
 * matcher, which returns deep curves. For 8-bit clips, EightBitCurves then cuts those down to
 * 256-entry tables.
 */
#include "plugin/matching_steps.h"

#include <algorithm>
#include <string>

#include "matching/deep_match_curve.h"
#include "matching/match_curve.h"
#include "plugin/read_histogram_argument.h"

namespace {

// The source's levels index the clip's samples, so its depth must be theirs.
void RequireClipDepth(int source_bits, int clip_bits, const InputFile& source, const char* function,
                      CreatorHost* env) {
    try {
        CheckSourceDepth(source_bits, clip_bits);
    } catch (const DepthMismatchError& error) {
        const std::string message = std::string(function) + ": " + error.what() + " ('" + source.Path() +
                                    "'); measure the source at the clip's depth";
        env->ThrowError(message.c_str());
    }
}

// Keeps the leading entries and drops the rest: samples of 0 to 255 index the table, so entry 255
// is the last one an 8-bit clip can reach. The deep curve must be at least as long as Curve.
Curve EightBitCurve(const DeepCurve& curve) {
    Curve eight{};
    std::copy(curve.begin(), curve.begin() + static_cast<long>(eight.size()), eight.begin());
    return eight;
}

}  // namespace

DeepChannelCurveSet ReadHuemimicCurves(InputFile& source_file, InputFile& target_file, bool rgb_labels,
                                       int clip_bits, CreatorHost* env) {
    static constexpr const char* kFunction = "Huemimic";
    const HistogramFileKind labels =
        rgb_labels ? HistogramFileKind::kRGBChannel : HistogramFileKind::kYUVChannel;
    const DeepChannelHistogram source = ReadChannelHistogramArgument(source_file, labels, kFunction, env);
    const DeepChannelHistogram target = ReadChannelHistogramArgument(target_file, labels, kFunction, env);
    // Checked after both reads, so an unreadable target is reported before a source of the wrong
    // depth. The target's depth is left to the matcher.
    RequireClipDepth(source.bits, clip_bits, source_file, kFunction, env);
    return MatchDeepChannelCurves(source, target);
}

DeepPolarCurveSet ReadPolarHuemimicCurves(InputFile& source_file, InputFile& target_file, int clip_bits,
                                          CreatorHost* env) {
    static constexpr const char* kFunction = "PolarHuemimic";
    const DeepPolarHistogram source = ReadPolarHistogramArgument(source_file, kFunction, env);
    const DeepPolarHistogram target = ReadPolarHistogramArgument(target_file, kFunction, env);
    RequireClipDepth(source.bits, clip_bits, source_file, kFunction, env);
    return MatchDeepPolarCurves(source, target);
}

ChannelCurveSet EightBitCurves(const DeepChannelCurveSet& curves) {
    return {EightBitCurve(curves.curves[0]), EightBitCurve(curves.curves[1]),
            EightBitCurve(curves.curves[2])};
}

PolarCurveSet EightBitCurves(const DeepPolarCurveSet& curves) {
    // Only luma is cut down; the chroma member has the same type in both sets and passes through
    // as it is.
    return {EightBitCurve(curves.luma), curves.chroma};
}

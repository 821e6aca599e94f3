#include "plugin/matching_steps.h"

#include "matching/match_curve.h"
#include "matching/polar_matching.h"
#include "matching/saturation_map.h"
#include "plugin/read_histogram_argument.h"

ChannelCurveSet ReadHuemimicCurves(InputFile& source_file, InputFile& target_file, bool rgb_labels,
                                   CreatorHost* env) {
    static constexpr const char* kFunction = "Huemimic";
    const HistogramFileKind labels =
        rgb_labels ? HistogramFileKind::kRGBChannel : HistogramFileKind::kYUVChannel;
    const ChannelHistogram source = ReadChannelHistogramArgument(source_file, labels, kFunction, env);
    const ChannelHistogram target = ReadChannelHistogramArgument(target_file, labels, kFunction, env);
    return MatchChannelCurves(source, target);
}

PolarCurveSet ReadPolarHuemimicCurves(InputFile& source_file, InputFile& target_file, CreatorHost* env) {
    static constexpr const char* kFunction = "PolarHuemimic";
    const PolarHistogram source = ReadPolarHistogramArgument(source_file, kFunction, env);
    const PolarHistogram target = ReadPolarHistogramArgument(target_file, kFunction, env);
    return MatchPolarCurves(source, target);
}

PolarCurveSet SaturationGammaCurves(double gamma, double fixed) {
    return {IdentityCurve(), SaturationChromaMap(gamma, fixed)};
}

#include "histogram/channel_histogram_file.h"
#include "matching/curve_file.h"
#include "matching/match_curve.h"
#include "plugin/function_table.h"
#include "plugin/input_file.h"
#include "plugin/output_file.h"

namespace {

constexpr const char* kFunction = "WriteHuemimicCurve";

// The curves are always those of YV12 histograms: files labelled R, G, B are refused.
ChannelHistogram ReadHistogramFile(InputFile& file, IScriptEnvironment* env) {
    if (!file.IsOpen()) RaiseReadError(env, kFunction, "histogram file", file.Path(), file.Failure());
    ChannelHistogram histogram{};
    try {
        ReadYUVHistogram(file.Stream(), histogram);
    } catch (const HistogramInputError& error) {
        RaiseReadError(env, kFunction, "histogram file", file.Path(), error.Description());
    }
    return histogram;
}

}  // namespace

AVSValue CreateWriteHuemimicCurve(AVSValue args, void*, IScriptEnvironment* env) {
    // Opened first; the previous curve file stays in place until Commit, so
    // it may also be one of the histogram files.
    OutputFile curve_file(args[0].AsString(""), kFunction, env);
    InputFile source_file(args[1].AsString(""));
    InputFile target_file(args[2].AsString(""));

    const ChannelHistogram source = ReadHistogramFile(source_file, env);
    const ChannelHistogram target = ReadHistogramFile(target_file, env);
    WriteCurveFile(curve_file.Stream(), MatchChannelCurves(source, target));
    curve_file.Commit();
    return 0;
}

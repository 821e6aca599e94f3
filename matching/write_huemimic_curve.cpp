#include "matching/curve_file.h"
#include "matching/match_curve.h"
#include "plugin/function_table.h"
#include "plugin/read_histogram_argument.h"
#include "plugin/input_file.h"
#include "plugin/output_file.h"

namespace {

constexpr const char* kFunction = "WriteHuemimicCurve";

}  // namespace

AVSValue CreateWriteHuemimicCurve(AVSValue args, void*, IScriptEnvironment* env) {
    // The inputs are known to the host before the output opens, which
    // refuses to replace one of them with curves.
    InputFile source_file(args[1].AsString(""), kFunction, env);
    InputFile target_file(args[2].AsString(""), kFunction, env);
    OutputFile curve_file(args[0].AsString(""), kFunction, env);

    // The curves are always those of YV12 histograms: files labelled R, G, B are refused.
    const ChannelHistogram source =
        ReadChannelHistogramArgument(source_file, HistogramFileKind::kYUVChannel, kFunction, env);
    const ChannelHistogram target =
        ReadChannelHistogramArgument(target_file, HistogramFileKind::kYUVChannel, kFunction, env);
    WriteCurveFile(curve_file.Stream(), MatchChannelCurves(source, target));
    curve_file.Commit();
    return 0;
}

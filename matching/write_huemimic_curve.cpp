#include "histogram/channel_histogram_file.h"
#include "matching/curve_file.h"
#include "matching/match_curve.h"
#include "plugin/function_table.h"
#include "histogram/read_histogram_file.h"
#include "plugin/input_file.h"
#include "plugin/output_file.h"

namespace {

constexpr const char* kFunction = "WriteHuemimicCurve";

}  // namespace

AVSValue CreateWriteHuemimicCurve(AVSValue args, void*, IScriptEnvironment* env) {
    // Opened first; the previous curve file stays in place until Commit, so
    // it may also be one of the histogram files.
    OutputFile curve_file(args[0].AsString(""), kFunction, env);
    InputFile source_file(args[1].AsString(""));
    InputFile target_file(args[2].AsString(""));

    // The curves are always those of YV12 histograms: files labelled R, G, B are refused.
    const ChannelHistogram source = ReadHistogramFile<ChannelHistogram>(source_file, ReadYUVHistogram, kFunction, env);
    const ChannelHistogram target = ReadHistogramFile<ChannelHistogram>(target_file, ReadYUVHistogram, kFunction, env);
    WriteCurveFile(curve_file.Stream(), MatchChannelCurves(source, target));
    curve_file.Commit();
    return 0;
}

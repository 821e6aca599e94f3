/*
 * Creates the filter for one script call: it reads the source and target histograms, matches them
 * channel by channel and passes the curves to the filter for the clip's format. The matching
 * happens here, at creation, so the filter receives finished curves.
 */
#include "filters/channel_flags.h"
#include "plugin/filters/rgb_apply_curves.h"
#include "plugin/filters/yv12_apply_curves.h"
#include "matching/match_curve.h"
#include "plugin/function_table.h"
#include "plugin/read_histogram_argument.h"
#include "plugin/input_file.h"

namespace {

constexpr const char* kFunction = "Huemimic";

}  // namespace

AVSValue CreateHuemimic(AVSValue args, void*, IScriptEnvironment* env) {
    const PClip clip = args[0].AsClip();
    InputFile source_file(args[1].AsString(""), kFunction, env);
    InputFile target_file(args[2].AsString(""), kFunction, env);
    const VideoInfo vi = clip->GetVideoInfo();
    // ThrowError leaves by an exception, so below this check a clip that is not YV12 is RGB32; the
    // label choice and the last return rely on that.
    if (!vi.IsYV12() && !vi.IsRGB32()) env->ThrowError("Huemimic requires YV12 or RGB32.");

    // The clip's format decides which labels the files must carry.
    const HistogramFileKind labels = vi.IsYV12() ? HistogramFileKind::kYUVChannel : HistogramFileKind::kRGBChannel;
    const ChannelHistogram source = ReadChannelHistogramArgument(source_file, labels, kFunction, env);
    const ChannelHistogram target = ReadChannelHistogramArgument(target_file, labels, kFunction, env);
    const ChannelCurveSet curves = MatchChannelCurves(source, target);
    // A flag omitted from the call counts as true.
    const ChannelFlags flags{args[3].AsBool(true), args[4].AsBool(true), args[5].AsBool(true)};
    if (vi.IsYV12()) return new YV12ApplyCurves(clip, curves, flags, env);
    return new RGBApplyCurves(clip, curves, flags, env);
}

/*
 * Turns a source and a target histogram file into 8-bit channel curves and wraps the clip in the
 * filter for its format. The format is tested before the curves are read, since it selects both
 * the labels to expect and the filter to create.
 */
#include "plugin/filters/rgb_apply_curves.h"
#include "plugin/filters/yv12_apply_curves.h"
#include "plugin/function_table.h"
#include "plugin/input_file.h"
#include "plugin/matching_steps.h"

using namespace avs25;

AVSValue CreateHuemimic(AVSValue args, void*, IScriptEnvironment* env) {
    const PClip clip = args[0].AsClip();
    InputFile source_file(args[1].AsString(""), "Huemimic", env);
    InputFile target_file(args[2].AsString(""), "Huemimic", env);
    const VideoInfo vi = clip->GetVideoInfo();
    if (!vi.IsYV12() && !vi.IsRGB32()) env->ThrowError("Huemimic requires YV12 or RGB32.");

    // The clip's format decides which labels the files must carry.
    const ChannelCurveSet curves =
        EightBitCurves(ReadHuemimicCurves(source_file, target_file, vi.IsRGB32(), /*clip_bits=*/8, env));
    // A channel whose flag is not given counts as affected.
    const ChannelFlags flags{args[3].AsBool(true), args[4].AsBool(true), args[5].AsBool(true)};
    if (vi.IsYV12()) return new YV12ApplyCurves(clip, curves, flags, env);
    return new RGBApplyCurves(clip, curves, flags, env);
}

/*
 * Builds a filter that uses one curve, read from a file, for all three channels; the clip's format
 * is checked before the curve is read.
 */
#include "plugin/curve_map_file.h"
#include "plugin/filters/rgb_apply_curves.h"
#include "plugin/filters/yv12_apply_curves.h"
#include "plugin/function_table.h"
#include "plugin/input_file.h"
#include "plugin/matching_steps.h"

using namespace avs25;

AVSValue CreateApplyAMP(AVSValue args, void*, IScriptEnvironment* env) {
    PClip clip = args[0].AsClip();
    // Binary, since the curve is raw bytes that must arrive without newline translation.
    InputFile file(args[1].AsString(""), "ApplyAMP", env, /*binary=*/true);
    const VideoInfo vi = clip->GetVideoInfo();
    if (!vi.IsYV12() && !vi.IsRGB32()) env->ThrowError("ApplyAMP requires YV12 or RGB32.");

    const Curve curve = ReadCurveMap(file, env);
    const ChannelCurveSet curves{curve, curve, curve};
    if (vi.IsYV12()) return new YV12ApplyCurves(clip, curves, ApplyAMPFlags(/*rgb=*/false), env);
    return new RGBApplyCurves(clip, curves, ApplyAMPFlags(/*rgb=*/true), env);
}

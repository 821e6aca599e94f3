/*
 * Turns a source and a target histogram file into an 8-bit polar curve set and returns a filter
 * that applies it to the clip.
 */
#include "plugin/filters/yv12_apply_polar_curves.h"
#include "plugin/function_table.h"
#include "plugin/input_file.h"
#include "plugin/matching_steps.h"

using namespace avs25;

AVSValue CreatePolarHuemimic(AVSValue args, void*, IScriptEnvironment* env) {
    PClip clip = args[0].AsClip();
    InputFile source_file(args[1].AsString(""), "PolarHuemimic", env);
    InputFile target_file(args[2].AsString(""), "PolarHuemimic", env);
    // affectthird (args[5]) is accepted by the signature and has no effect.
    const PolarFlags flags{args[3].AsBool(true), args[4].AsBool(true)};
    // Tested before the curves are read, so a wrong clip is reported ahead of faulty histogram
    // contents.
    if (!clip->GetVideoInfo().IsYV12()) env->ThrowError("PolarHuemimic requires YV12.");
    const PolarCurveSet curves =
        EightBitCurves(ReadPolarHuemimicCurves(source_file, target_file, /*clip_bits=*/8, env));
    return new YV12ApplyPolarCurves(clip, curves, flags, env);
}

/*
 * Reuses the polar curve filter with curves computed from two numbers, so no file is read.
 */
#include "plugin/filters/yv12_apply_polar_curves.h"
#include "plugin/function_table.h"
#include "plugin/matching_steps.h"

using namespace avs25;

AVSValue CreateSaturationGamma(AVSValue args, void*, IScriptEnvironment* env) {
    PClip clip = args[0].AsClip();
    const double gamma = args[1].AsFloat();
    // AsFloat takes an int as well, so 100 and 100.0 give the same value.
    const double fixed = args[2].AsFloat(127.0);
    if (!clip->GetVideoInfo().IsYV12()) env->ThrowError("SaturationGamma requires YV12.");
    return new YV12ApplyPolarCurves(clip, SaturationGammaCurves(gamma, fixed), kSaturationGammaFlags, env);
}

/*
 * Creates a polar curve filter that remaps chroma alone, through a map built from two numbers, the
 * second 127.0 when omitted.
 */
#include "matching/saturation_map.h"
#include "plugin/filters/yv12_apply_polar_curves.h"
#include "matching/match_curve.h"
#include "plugin/function_table.h"

AVSValue CreateSaturationGamma(AVSValue args, void*, IScriptEnvironment* env) {
    PClip clip = args[0].AsClip();
    const double gamma = args[1].AsFloat();
    const double fixed = args[2].AsFloat(127.0);
    // Fails before any map is built, under this function's own name.
    if (!clip->GetVideoInfo().IsYV12()) env->ThrowError("SaturationGamma requires YV12.");
    PolarCurveSet curves{IdentityCurve(), SaturationChromaMap(gamma, fixed)};
    // Luma is never touched: the identity curve only fills its slot.
    return new YV12ApplyPolarCurves(clip, std::move(curves), PolarFlags{false, true}, env);
}

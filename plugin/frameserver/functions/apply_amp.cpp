/*
 * Creates the filter that puts one curve, read from a map file, on all three channels of an 8-bit
 * clip. The file is opened before the format is tested; the format then decides the flags and the
 * filter, with YV12 and RGB32 going to their own and the other accepted formats to the planar one.
 */
#include "plugin/clip_formats.h"
#include "plugin/curve_map_file.h"
#include "plugin/frameserver/filters/planar_apply_curves.h"
#include "plugin/frameserver/filters/rgb_apply_curves.h"
#include "plugin/frameserver/filters/yv12_apply_curves.h"
#include "plugin/function_table.h"
#include "plugin/input_file.h"
#include "plugin/matching_steps.h"

using namespace avs25;

AVSValue CreateApplyAMP(AVSValue args, void*, IScriptEnvironment* env) {
    static constexpr const char* kFunction = "ApplyAMP";
    PClip clip = args[0].AsClip();
    InputFile file(args[1].AsString(""), kFunction, env, /*binary=*/true);
    const VideoInfo vi = clip->GetVideoInfo();
    const SampleFormat format = RequireFormat(kFunction, FormatsTaken::kEightBitYUVOrRGB, vi, env);

    const Curve curve = ReadCurveMap(file, env);
    const ChannelFlags flags = ApplyAMPFlags(format.IsRGB());
    if (vi.IsYV12()) return new YV12ApplyCurves(clip, {curve, curve, curve}, flags, env);
    if (vi.IsRGB32()) return new RGBApplyCurves(clip, {curve, curve, curve}, flags, env);
    // The planar filter takes a deep curve set, so the entries are copied one for one, values
    // unchanged.
    const DeepCurve entries(curve.begin(), curve.end());
    return new PlanarApplyCurves(clip, DeepChannelCurveSet{8, {entries, entries, entries}}, flags, env);
}

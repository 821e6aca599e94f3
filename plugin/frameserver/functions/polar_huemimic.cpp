/*
 * Creates a filter from the luma curve and chroma map that a source and a target file yield. The
 * files are opened before the format is tested, and read after it, because the curves are made for
 * the clip's bit depth.
 */
#include "plugin/clip_formats.h"
#include "plugin/frameserver/filters/planar_apply_polar_curves.h"
#include "plugin/frameserver/filters/yv12_apply_polar_curves.h"
#include "plugin/function_table.h"
#include "plugin/input_file.h"
#include "plugin/matching_steps.h"

using namespace avs25;

AVSValue CreatePolarHuemimic(AVSValue args, void*, IScriptEnvironment* env) {
    static constexpr const char* kFunction = "PolarHuemimic";
    PClip clip = args[0].AsClip();
    InputFile source_file(args[1].AsString(""), kFunction, env);
    InputFile target_file(args[2].AsString(""), kFunction, env);
    // affectthird (args[5]) is accepted by the signature and has no effect.
    const PolarFlags flags{args[3].AsBool(true), args[4].AsBool(true)};
    const VideoInfo vi = clip->GetVideoInfo();
    const SampleFormat format = RequireFormat(kFunction, FormatsTaken::kYUV, vi, env);
    const DeepPolarCurveSet curves = ReadPolarHuemimicCurves(source_file, target_file, format.bits, env);
    // YV12 needs the 8-bit form of the set, from which the filter makes its own chroma lookup
    // table.
    if (vi.IsYV12()) return new YV12ApplyPolarCurves(clip, EightBitCurves(curves), flags, env);
    return new PlanarApplyPolarCurves(clip, curves, flags, env);
}

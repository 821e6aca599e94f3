/*
 * Creates a curve filter from a source and a target file. Both files are opened first, then the
 * format is tested, and the curves are read at the clip's bit depth before the format picks the
 * filter.
 */
#include "plugin/clip_formats.h"
#include "plugin/frameserver/filters/planar_apply_curves.h"
#include "plugin/frameserver/filters/rgb_apply_curves.h"
#include "plugin/frameserver/filters/yv12_apply_curves.h"
#include "plugin/function_table.h"
#include "plugin/input_file.h"
#include "plugin/matching_steps.h"

using namespace avs25;

AVSValue CreateHuemimic(AVSValue args, void*, IScriptEnvironment* env) {
    static constexpr const char* kFunction = "Huemimic";
    const PClip clip = args[0].AsClip();
    InputFile source_file(args[1].AsString(""), kFunction, env);
    InputFile target_file(args[2].AsString(""), kFunction, env);
    const VideoInfo vi = clip->GetVideoInfo();
    const SampleFormat format = RequireFormat(kFunction, FormatsTaken::kYUVOrRGB, vi, env);

    // The clip's format decides which labels the files must carry.
    DeepChannelCurveSet curves =
        ReadHuemimicCurves(source_file, target_file, format.IsRGB(), format.bits, env);
    // An absent flag counts as true, so a call without flags affects all three channels.
    const ChannelFlags flags{args[3].AsBool(true), args[4].AsBool(true), args[5].AsBool(true)};
    // YV12 and RGB32 hold 8-bit samples, so their filters get the set converted to byte curves;
    // the planar filter takes it as read.
    if (vi.IsYV12()) return new YV12ApplyCurves(clip, EightBitCurves(curves), flags, env);
    if (vi.IsRGB32()) return new RGBApplyCurves(clip, EightBitCurves(curves), flags, env);
    return new PlanarApplyCurves(clip, std::move(curves), flags, env);
}

// Huemimic, PolarHuemimic, ApplyAMP and SaturationGamma: the files are read
// and the tables computed when the function is called; the filter applies
// them to every frame.
#include "plugin/avisynth/creators.h"
#include "plugin/avisynth/curve_filters.h"
#include "plugin/avisynth/host_errors.h"
#include "plugin/curve_map_file.h"
#include "plugin/input_file.h"
#include "plugin/matching_steps.h"

namespace avsplus {

AVSValue __cdecl CreateHuemimic(AVSValue args, void*, IScriptEnvironment* env) {
    // Made first, because the file objects and the curve readers below report their errors through
    // it.
    HostErrors errors(env);
    const PClip clip = args[0].AsClip();
    InputFile source_file(args[1].AsString(""), "Huemimic", &errors);
    InputFile target_file(args[2].AsString(""), "Huemimic", &errors);
    const VideoInfo vi = clip->GetVideoInfo();
    // ThrowError does not return, so past this line the clip is YV12 or RGB32 and the two returns
    // at the end cover both cases.
    if (!vi.IsYV12() && !vi.IsRGB32()) env->ThrowError("Huemimic requires YV12 or RGB32.");

    // The reader is told whether the channels are RGB and that samples have 8 bits; both filters
    // take the resulting set unchanged.
    const ChannelCurveSet curves =
        EightBitCurves(ReadHuemimicCurves(source_file, target_file, vi.IsRGB32(), 8, &errors));
    // One switch for each channel, in the order of the curves; an omitted switch counts as on.
    const ChannelFlags flags{args[3].AsBool(true), args[4].AsBool(true), args[5].AsBool(true)};
    // The returned AVSValue holds a counted reference to the new filter, so nothing here deletes
    // it.
    if (vi.IsYV12()) return new YV12ApplyCurves(clip, curves, flags, env);
    return new RGBApplyCurves(clip, curves, flags, env);
}

AVSValue __cdecl CreatePolarHuemimic(AVSValue args, void*, IScriptEnvironment* env) {
    HostErrors errors(env);
    const PClip clip = args[0].AsClip();
    InputFile source_file(args[1].AsString(""), "PolarHuemimic", &errors);
    InputFile target_file(args[2].AsString(""), "PolarHuemimic", &errors);
    // affectthird (args[5]) is accepted by the signature and has no effect.
    const PolarFlags flags{args[3].AsBool(true), args[4].AsBool(true)};
    if (!clip->GetVideoInfo().IsYV12()) env->ThrowError("PolarHuemimic requires YV12.");
    return new YV12ApplyPolarCurves(
        clip, EightBitCurves(ReadPolarHuemimicCurves(source_file, target_file, 8, &errors)), flags, env);
}

AVSValue __cdecl CreateApplyAMP(AVSValue args, void*, IScriptEnvironment* env) {
    HostErrors errors(env);
    const PClip clip = args[0].AsClip();
    // Binary mode keeps the map's bytes as they are; text mode on Windows would turn a carriage
    // return and line feed into one byte.
    InputFile file(args[1].AsString(""), "ApplyAMP", &errors, /*binary=*/true);
    const VideoInfo vi = clip->GetVideoInfo();
    if (!vi.IsYV12() && !vi.IsRGB32()) env->ThrowError("ApplyAMP requires YV12 or RGB32.");

    const Curve curve = ReadCurveMap(file, &errors);
    // The same curve fills all three places. Which channels really take it is decided by
    // ApplyAMPFlags from the clip's colour family.
    const ChannelCurveSet curves{curve, curve, curve};
    if (vi.IsYV12()) return new YV12ApplyCurves(clip, curves, ApplyAMPFlags(/*rgb=*/false), env);
    return new RGBApplyCurves(clip, curves, ApplyAMPFlags(/*rgb=*/true), env);
}

AVSValue __cdecl CreateSaturationGamma(AVSValue args, void*, IScriptEnvironment* env) {
    const PClip clip = args[0].AsClip();
    // No file is read here, so no HostErrors is needed: the curves come from these two numbers
    // alone.
    const double gamma = args[1].AsFloat();
    const double fixed = args[2].AsFloat(127.0f);
    if (!clip->GetVideoInfo().IsYV12()) env->ThrowError("SaturationGamma requires YV12.");
    return new YV12ApplyPolarCurves(clip, SaturationGammaCurves(gamma, fixed), kSaturationGammaFlags, env);
}

}  // namespace avsplus

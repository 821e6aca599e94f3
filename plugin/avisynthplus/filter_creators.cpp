// Huemimic, PolarHuemimic, ApplyAMP and SaturationGamma: the files are read
// and the tables computed when the function is called; the filter applies
// them to every frame. 8-bit clips keep the 8-bit tables and loops.
#include <initializer_list>

#include "matching/match_curve.h"
#include "plugin/avisynthplus/creators.h"
#include "plugin/avisynthplus/curve_filters.h"
#include "plugin/avisynthplus/deep_curve_filters.h"
#include "plugin/avisynthplus/environment_caches.h"
#include "plugin/avisynthplus/host_errors.h"
#include "plugin/avisynthplus/sample_formats.h"
#include "plugin/curve_map_file.h"
#include "plugin/input_file.h"
#include "plugin/matching_steps.h"

namespace avsplus {

namespace {

// The channel curves as the clip's format takes them.
NiceFilter* ChannelCurveFilter(const PClip& clip, DeepChannelCurveSet curves, ChannelFlags flags,
                               const SampleFormat& format, IScriptEnvironment* env) {
    // Only this branch can move the curves on. The two below read them once more, through
    // EightBitCurves, to make the tables that the 8-bit filters hold.
    if (format.IsDeep()) return new DeepApplyCurves(clip, std::move(curves), flags, format.layout, env);
    if (format.layout == SampleLayout::kPackedRGB32)
        return new RGBApplyCurves(clip, EightBitCurves(curves), flags, env);
    return new PlanarApplyCurves(clip, EightBitCurves(curves), flags, format.layout, env);
}

// The new filter, holding the files it was built from.
AVSValue BuiltFrom(NiceFilter* filter, std::initializer_list<InputFile*> files) {
    // The handle is taken before the loop because it owns the new filter from here on: if
    // KeepInUse throws, unwinding releases the filter instead of leaking it.
    const PClip clip(filter);
    for (InputFile* file : files) filter->KeepInUse(*file);
    return clip;
}

}  // namespace

// Steps run in a fixed order: the clip's format is settled first, then the curves are computed for
// that format, then the filter is built and told to hold both files.
AVSValue __cdecl CreateHuemimic(AVSValue args, void*, IScriptEnvironment* env) {
    static constexpr const char* kFunction = "Huemimic";
    HostErrors errors(env);
    const PClip clip = args[0].AsClip();
    InputFile source_file(args[1].AsString(""), kFunction, &errors);
    InputFile target_file(args[2].AsString(""), kFunction, &errors);
    const SampleFormat format = RequireFormat(kFunction, FormatsTaken::kYUVOrRGB, clip->GetVideoInfo(), env);

    // The colour family and the bit depth both go into the reading, so a 10-bit clip gets curves
    // made for 10 bits, not 8-bit ones stretched afterwards.
    DeepChannelCurveSet curves =
        ReadHuemimicCurves(source_file, target_file, format.IsRGB(), format.bits, &errors);
    // A flag the script leaves out counts as true, so a call with just the clip and two files has
    // all three channel flags set.
    const ChannelFlags flags{args[3].AsBool(true), args[4].AsBool(true), args[5].AsBool(true)};
    return BuiltFrom(ChannelCurveFilter(clip, std::move(curves), flags, format, env),
                     {&source_file, &target_file});
}

// Works like CreateHuemimic, but with a luma curve and a chroma part in place of three channel
// curves, and for YUV clips only. Both depths share one reading step, and the paths part after it.
AVSValue __cdecl CreatePolarHuemimic(AVSValue args, void*, IScriptEnvironment* env) {
    static constexpr const char* kFunction = "PolarHuemimic";
    HostErrors errors(env);
    const PClip clip = args[0].AsClip();
    InputFile source_file(args[1].AsString(""), kFunction, &errors);
    InputFile target_file(args[2].AsString(""), kFunction, &errors);
    // affectthird (args[5]) is accepted by the signature and has no effect.
    const PolarFlags flags{args[3].AsBool(true), args[4].AsBool(true)};
    const SampleFormat format = RequireFormat(kFunction, FormatsTaken::kYUV, clip->GetVideoInfo(), env);
    const DeepPolarCurveSet curves = ReadPolarHuemimicCurves(source_file, target_file, format.bits, &errors);
    if (format.IsDeep())
        return BuiltFrom(new DeepApplyPolarCurves(clip, curves, flags, env), {&source_file, &target_file});
    // Deep clips have returned above, so what gets here is 8-bit. The set is reduced once, then
    // its luma curve is passed as it is while its chroma part is expanded into a lookup table.
    const PolarCurveSet eight_bit = EightBitCurves(curves);
    return BuiltFrom(
        new PlanarApplyPolarCurves(clip, eight_bit.luma, ChromaLookupTable(eight_bit.chroma), flags, env),
        {&source_file, &target_file});
}

// Reads one curve from a single binary file and uses it for every channel. The format request
// admits 8-bit clips only, which is why there is no deep branch here.
AVSValue __cdecl CreateApplyAMP(AVSValue args, void*, IScriptEnvironment* env) {
    static constexpr const char* kFunction = "ApplyAMP";
    HostErrors errors(env);
    const PClip clip = args[0].AsClip();
    InputFile file(args[1].AsString(""), kFunction, &errors, /*binary=*/true);
    const SampleFormat format =
        RequireFormat(kFunction, FormatsTaken::kEightBitYUVOrRGB, clip->GetVideoInfo(), env);

    const Curve curve = ReadCurveMap(file, &errors);
    // The same curve fills all three places. Which channels it really changes is left to the
    // flags, and these depend on whether the clip is RGB.
    const ChannelCurveSet curves{curve, curve, curve};
    const ChannelFlags flags = ApplyAMPFlags(format.IsRGB());
    if (format.layout == SampleLayout::kPackedRGB32)
        return BuiltFrom(new RGBApplyCurves(clip, curves, flags, env), {&file});
    return BuiltFrom(new PlanarApplyCurves(clip, curves, flags, format.layout, env), {&file});
}

// No file is involved, so nothing has to be kept in use and the new filter is returned directly;
// the AVSValue made from the pointer takes the reference to it.
AVSValue __cdecl CreateSaturationGamma(AVSValue args, void*, IScriptEnvironment* env) {
    static constexpr const char* kFunction = "SaturationGamma";
    const PClip clip = args[0].AsClip();
    const double gamma = args[1].AsFloat();
    const double fixed = args[2].AsFloat(127.0f);
    const SampleFormat format = RequireFormat(kFunction, FormatsTaken::kYUV, clip->GetVideoInfo(), env);
    if (format.IsDeep()) return new DeepSaturationGamma(clip, gamma, fixed, env);
    // The 8-bit case borrows the polar filter: an identity curve stands in for luma, and the
    // chroma table comes from the environment's SaturationMaps, which outlives this call and
    // serves later ones.
    return new PlanarApplyPolarCurves(clip, IdentityCurve(),
                                      EnvironmentSaturationMaps(env).Table(gamma, fixed),
                                      kSaturationGammaFlags, env);
}

}  // namespace avsplus

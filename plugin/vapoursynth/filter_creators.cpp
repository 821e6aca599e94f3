// Huemimic, PolarHuemimic, ApplyAMP and SaturationGamma: tables from the
// shared steps, then a filter over the clip.
#include "plugin/curve_map_file.h"
#include "plugin/input_file.h"
#include "plugin/matching_steps.h"
#include "plugin/vapoursynth/arguments.h"
#include "plugin/vapoursynth/channel_curve_filter.h"
#include "plugin/vapoursynth/creator_boundary.h"
#include "plugin/vapoursynth/creators.h"
#include "plugin/vapoursynth/frames.h"
#include "plugin/vapoursynth/polar_curve_filter.h"

namespace vapoursynth {

void VS_CC CreateHuemimic(const VSMap* in, VSMap* out, void*, VSCore* core, const VSAPI* vsapi) {
    static constexpr const char* kFunction = "Huemimic";
    RunCreator(kFunction, out, vsapi, [&](CreatorHost* env) {
        const Arguments args(kFunction, in, vsapi, env);
        NodeRef clip = args.Clip();
        InputFile source(args.Text("source"), kFunction, env);
        InputFile target(args.Text("target"), kFunction, env);
        const VSVideoInfo& vi = *vsapi->getVideoInfo(clip.get());
        const bool rgb = IsRGB24(vi);
        if (!IsYUV420P8(vi) && !rgb) env->ThrowError("Huemimic requires YUV420P8 or RGB24.");
        const ChannelCurveSet curves = EightBitCurves(ReadHuemimicCurves(source, target, rgb, 8, env));
        const ChannelFlags flags{args.Bool("affectfirst", true), args.Bool("affectsecond", true),
                                 args.Bool("affectthird", true)};
        ChannelCurveFilter::Create(kFunction, std::move(clip), curves, flags, out, core, vsapi, env);
    });
}

void VS_CC CreatePolarHuemimic(const VSMap* in, VSMap* out, void*, VSCore* core, const VSAPI* vsapi) {
    static constexpr const char* kFunction = "PolarHuemimic";
    RunCreator(kFunction, out, vsapi, [&](CreatorHost* env) {
        const Arguments args(kFunction, in, vsapi, env);
        NodeRef clip = args.Clip();
        InputFile source(args.Text("source"), kFunction, env);
        InputFile target(args.Text("target"), kFunction, env);
        // affectthird is accepted by the signature and has no effect.
        const PolarFlags flags{args.Bool("affectfirst", true), args.Bool("affectsecond", true)};
        if (!IsYUV420P8(*vsapi->getVideoInfo(clip.get())))
            env->ThrowError("PolarHuemimic requires YUV420P8.");
        const PolarCurveSet curves = EightBitCurves(ReadPolarHuemimicCurves(source, target, 8, env));
        PolarCurveFilter::Create(kFunction, std::move(clip), curves, flags, out, core, vsapi, env);
    });
}

void VS_CC CreateApplyAMP(const VSMap* in, VSMap* out, void*, VSCore* core, const VSAPI* vsapi) {
    static constexpr const char* kFunction = "ApplyAMP";
    RunCreator(kFunction, out, vsapi, [&](CreatorHost* env) {
        const Arguments args(kFunction, in, vsapi, env);
        NodeRef clip = args.Clip();
        InputFile file(args.Text("path"), kFunction, env, /*binary=*/true);
        const VSVideoInfo& vi = *vsapi->getVideoInfo(clip.get());
        const bool rgb = IsRGB24(vi);
        if (!IsYUV420P8(vi) && !rgb) env->ThrowError("ApplyAMP requires YUV420P8 or RGB24.");
        const Curve curve = ReadCurveMap(file, env);
        const ChannelFlags flags = ApplyAMPFlags(rgb);
        ChannelCurveFilter::Create(kFunction, std::move(clip), {curve, curve, curve}, flags, out, core, vsapi,
                                   env);
    });
}

void VS_CC CreateSaturationGamma(const VSMap* in, VSMap* out, void*, VSCore* core, const VSAPI* vsapi) {
    static constexpr const char* kFunction = "SaturationGamma";
    RunCreator(kFunction, out, vsapi, [&](CreatorHost* env) {
        const Arguments args(kFunction, in, vsapi, env);
        NodeRef clip = args.Clip();
        const double gamma = args.Float("gamma", 0.0);
        const double fixed = args.Float("fixed", 127.0);
        if (!IsYUV420P8(*vsapi->getVideoInfo(clip.get())))
            env->ThrowError("SaturationGamma requires YUV420P8.");
        PolarCurveFilter::Create(kFunction, std::move(clip), SaturationGammaCurves(gamma, fixed),
                                 kSaturationGammaFlags, out, core, vsapi, env);
    });
}

}  // namespace vapoursynth

// Huemimic, PolarHuemimic, ApplyAMP and SaturationGamma: tables from the
// shared steps, then a filter over the clip. An 8-bit clip goes through the
// 8-bit filters and their tables; a deeper one through DeepPlaneFilter.
#include <initializer_list>

#include "kernels/deep_curve_planes.h"
#include "matching/match_curve.h"
#include "plugin/curve_map_file.h"
#include "plugin/input_file.h"
#include "plugin/matching_steps.h"
#include "plugin/vapoursynth/arguments.h"
#include "plugin/vapoursynth/channel_curve_filter.h"
#include "plugin/vapoursynth/core_state.h"
#include "plugin/vapoursynth/creator_boundary.h"
#include "plugin/vapoursynth/creators.h"
#include "plugin/vapoursynth/deep_plane_filter.h"
#include "plugin/vapoursynth/frames.h"
#include "plugin/vapoursynth/polar_curve_filter.h"
#include "plugin/vapoursynth/sample_formats.h"

namespace vapoursynth {

namespace {

// The uses of the files a filter is built from, for the filter to hold.
FilesInUse TakeUses(std::initializer_list<InputFile*> files) {
    FilesInUse uses;
    // An initializer_list copies its elements, so the list holds pointers to reach the caller's
    // own InputFile objects; none may be null.
    for (InputFile* file : files) uses.push_back(file->TakeUse());
    return uses;
}

// Adapts curves held by channel to a filter that works by plane number. In RGB, channel 0 lies on
// plane 2 and channel 2 on plane 0, so the curve of channel 0 must meet p[2]; in YUV the two
// orders agree.
void CreateDeepChannelFilter(const char* name, NodeRef clip, const DeepChannelCurveSet& curves,
                             ChannelFlags flags, bool rgb, VSMap* out, VSCore* core, const VSAPI* vsapi,
                             CreatorHost* env, FilesInUse files) {
    const std::array<int, 3>& plane = PlaneOfChannel(rgb);
    DeepChannelCurvePlanes planes(curves, flags);
    // The curve planes are moved in and the plane order is copied, so the map owns what it needs
    // once this function has returned. Views of channels that are not to change arrive empty,
    // because DeepPlaneFilter fills in only the changed planes.
    auto map = [planes = std::move(planes), plane](const DeepPlaneFilter::Planes& p) {
        planes.Apply(p[static_cast<std::size_t>(plane[0])], p[static_cast<std::size_t>(plane[1])],
                     p[static_cast<std::size_t>(plane[2])]);
    };
    // The flags are by channel and DeepPlaneFilter expects them by plane number, so the colour
    // family goes along with them. They must be the same flags the curve planes were built with,
    // or a plane would be copied without being mapped, or mapped without being there.
    DeepPlaneFilter::Create(name, std::move(clip), ChangedPlanes(flags, rgb), std::move(map), out, core,
                            vsapi, env, std::move(files));
}

}  // namespace

// Builds one curve per channel from the source and target files and picks the filter by the clip's
// depth. An error in a step leaves the body as an exception: the clip's handle releases the node
// while unwinding, and RunCreator writes the message to `out`.
void VS_CC CreateHuemimic(const VSMap* in, VSMap* out, void* state, VSCore* core, const VSAPI* vsapi) {
    static constexpr const char* kFunction = "Huemimic";
    // Capturing by reference holds because RunCreator calls the body before it returns; whatever a
    // filter keeps for later must be moved or copied into it.
    RunCreator(kFunction, out, state, vsapi, [&](CreatorHost* env) {
        const Arguments args(kFunction, in, vsapi, env);
        NodeRef clip = args.Clip();
        InputFile source(args.Text("source"), kFunction, env);
        InputFile target(args.Text("target"), kFunction, env);
        const SampleFormat format =
            TakeClipFormat(kFunction, FormatsTaken::kYUVOrRGB, *vsapi->getVideoInfo(clip.get()), vsapi, env);
        // One reading step serves both depths: the curves are made for the clip's own bit depth,
        // and an 8-bit clip has them converted by EightBitCurves below.
        const DeepChannelCurveSet curves =
            ReadHuemimicCurves(source, target, format.IsRGB(), format.bits, env);
        const ChannelFlags flags{args.Bool("affectfirst", true), args.Bool("affectsecond", true),
                                 args.Bool("affectthird", true)};
        if (format.IsDeep()) {
            // The InputFile objects end with this body, so their uses are handed to the filter,
            // which outlives it.
            CreateDeepChannelFilter(kFunction, std::move(clip), curves, flags, format.IsRGB(), out, core,
                                    vsapi, env, TakeUses({&source, &target}));
        } else {
            ChannelCurveFilter::Create(kFunction, std::move(clip), EightBitCurves(curves), flags, out, core,
                                       vsapi, env, TakeUses({&source, &target}));
        }
    });
}

// Treats the clip as luma and a chroma pair, not as three separate channels, so affectsecond
// governs both U and V.
void VS_CC CreatePolarHuemimic(const VSMap* in, VSMap* out, void* state, VSCore* core, const VSAPI* vsapi) {
    static constexpr const char* kFunction = "PolarHuemimic";
    RunCreator(kFunction, out, state, vsapi, [&](CreatorHost* env) {
        const Arguments args(kFunction, in, vsapi, env);
        NodeRef clip = args.Clip();
        InputFile source(args.Text("source"), kFunction, env);
        InputFile target(args.Text("target"), kFunction, env);
        // affectthird is accepted by the signature and has no effect.
        const PolarFlags flags{args.Bool("affectfirst", true), args.Bool("affectsecond", true)};
        // Only YUV is taken, so channel and plane numbers agree and the maps below can index the
        // planes directly.
        const SampleFormat format =
            TakeClipFormat(kFunction, FormatsTaken::kYUV, *vsapi->getVideoInfo(clip.get()), vsapi, env);
        const DeepPolarCurveSet curves = ReadPolarHuemimicCurves(source, target, format.bits, env);
        if (format.IsDeep()) {
            // The capture builds the planes once, at creation; each frame then only applies them.
            auto map = [planes = DeepPolarCurvePlanes(curves, flags)](const DeepPlaneFilter::Planes& p) {
                planes.Apply(p[0], p[1], p[2]);
            };
            // The chroma flag stands twice because U and V are mapped together. With affectfirst
            // true and affectsecond false this is {true, false, false}: luma is copied and mapped,
            // and both chroma planes stay shared with the clip's frame.
            DeepPlaneFilter::Create(kFunction, std::move(clip), {flags.luma, flags.chroma, flags.chroma},
                                    std::move(map), out, core, vsapi, env, TakeUses({&source, &target}));
        } else {
            // Kept in a variable because its two halves go different ways: luma is passed as a
            // curve, chroma is first made into a lookup table.
            const PolarCurveSet eight_bit = EightBitCurves(curves);
            PolarCurveFilter::Create(kFunction, std::move(clip), eight_bit.luma,
                                     ChromaLookupTable(eight_bit.chroma), flags, out, core, vsapi, env,
                                     TakeUses({&source, &target}));
        }
    });
}

// Applies a single curve from one file. Only 8-bit clips are taken, so there is no branch for
// deeper ones.
void VS_CC CreateApplyAMP(const VSMap* in, VSMap* out, void* state, VSCore* core, const VSAPI* vsapi) {
    static constexpr const char* kFunction = "ApplyAMP";
    RunCreator(kFunction, out, state, vsapi, [&](CreatorHost* env) {
        const Arguments args(kFunction, in, vsapi, env);
        NodeRef clip = args.Clip();
        InputFile file(args.Text("path"), kFunction, env, /*binary=*/true);
        const SampleFormat format = TakeClipFormat(kFunction, FormatsTaken::kEightBitYUVOrRGB,
                                                   *vsapi->getVideoInfo(clip.get()), vsapi, env);
        const Curve curve = ReadCurveMap(file, env);
        const ChannelFlags flags = ApplyAMPFlags(format.IsRGB());
        // With the same curve in each slot, the order of channels makes no difference to the
        // curves; only the flags, chosen by colour family, tell the channels apart.
        ChannelCurveFilter::Create(kFunction, std::move(clip), {curve, curve, curve}, flags, out, core, vsapi,
                                   env, TakeUses({&file}));
    });
}

// Works from two numbers and opens no file, which is why both filters are given an empty
// FilesInUse.
void VS_CC CreateSaturationGamma(const VSMap* in, VSMap* out, void* state, VSCore* core, const VSAPI* vsapi) {
    static constexpr const char* kFunction = "SaturationGamma";
    RunCreator(kFunction, out, state, vsapi, [&](CreatorHost* env) {
        const Arguments args(kFunction, in, vsapi, env);
        NodeRef clip = args.Clip();
        const double gamma = args.Float("gamma", 0.0);
        const double fixed = args.Float("fixed", 127.0);
        const SampleFormat format =
            TakeClipFormat(kFunction, FormatsTaken::kYUV, *vsapi->getVideoInfo(clip.get()), vsapi, env);
        if (format.IsDeep()) {
            // Luma is left out of the map: the flags below mark plane 0 as unchanged, so p[0]
            // would be an empty view.
            auto map = [planes = DeepSaturationPlanes(gamma, fixed, format.bits)](
                           const DeepPlaneFilter::Planes& p) { planes.Apply(p[1], p[2]); };
            DeepPlaneFilter::Create(kFunction, std::move(clip), {false, true, true}, std::move(map), out,
                                    core, vsapi, env, {});
        } else {
            // Only the 8-bit path asks the core's state for its table; the deep path above builds
            // its own. The local object is then moved into the filter.
            ChromaLookupTable chroma = static_cast<CoreState*>(state)->Saturation().Table(gamma, fixed);
            // PolarCurveFilter also takes a luma curve, so the identity fills that place.
            PolarCurveFilter::Create(kFunction, std::move(clip), IdentityCurve(), std::move(chroma),
                                     kSaturationGammaFlags, out, core, vsapi, env, {});
        }
    });
}

}  // namespace vapoursynth

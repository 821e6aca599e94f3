// The filter classes that our frame server's scripts and tests know by name:
// each is the frame job filter over the job of its tables, and refuses a
// clip of another format with a message of its own.
#include <utility>

#include "plugin/frame_job_steps.h"
#include "plugin/frameserver/filters/rgb_apply_curves.h"
#include "plugin/frameserver/filters/yv12_apply_curves.h"
#include "plugin/frameserver/filters/yv12_apply_polar_curves.h"

using avs25::IScriptEnvironment, avs25::PClip;

namespace {

constexpr SampleFormat kYV12{SampleLayout::kPlanarYUV, 8};
constexpr SampleFormat kRGB32{SampleLayout::kPackedRGB32, 8};

// Hands the clip through so that the check can sit inside a base initializer. It runs before the
// FrameJobFilter constructor does, so a wrong format meets the named class's message and not the
// general one.
PClip Taken(PClip clip, bool taken, const char* refusal, IScriptEnvironment* env) {
    if (!taken) env->ThrowError(refusal);
    return clip;
}

}  // namespace

// The clip is copied into Taken, not moved: the same call also reads clip's video info, and the
// order in which arguments are evaluated is not fixed, so a move could empty the handle first.
RGBApplyCurves::RGBApplyCurves(PClip clip, const ChannelCurveSet& curves, ChannelFlags flags,
                               IScriptEnvironment* env, KernelLevel level)
    : FrameJobFilter(
          Taken(clip, clip->GetVideoInfo().IsRGB32(), "Huemimic: RGBApplyCurves requires RGB32.", env),
          JobOf(kRGB32, level, ChannelCurveSteps(curves, flags, kRGB32, level)), env) {}

// The format constant given to both the steps and the job must agree with the check on the clip,
// since FrameJobFilter compares the clip with the job's format again.
YV12ApplyCurves::YV12ApplyCurves(PClip clip, const ChannelCurveSet& curves, ChannelFlags flags,
                                 IScriptEnvironment* env, KernelLevel level)
    : FrameJobFilter(
          Taken(clip, clip->GetVideoInfo().IsYV12(), "Huemimic: YV12ApplyCurves requires YV12.", env),
          JobOf(kYV12, level, ChannelCurveSteps(curves, flags, kYV12, level)), env) {}

// Builds the chroma lookup table from the set and delegates to the constructor below, which holds
// the format check.
YV12ApplyPolarCurves::YV12ApplyPolarCurves(PClip clip, const PolarCurveSet& curves, PolarFlags flags,
                                           IScriptEnvironment* env, KernelLevel level)
    : YV12ApplyPolarCurves(std::move(clip), curves.luma, ChromaLookupTable(curves.chroma), flags, env,
                           level) {}

// Takes a finished lookup table by value and moves it on into the chroma step; with the chroma
// flag off, no step takes it up.
YV12ApplyPolarCurves::YV12ApplyPolarCurves(PClip clip, const Curve& luma, ChromaLookupTable chroma,
                                           PolarFlags flags, IScriptEnvironment* env, KernelLevel level)
    : FrameJobFilter(
          Taken(clip, clip->GetVideoInfo().IsYV12(), "Huemimic: YV12ApplyPolarCurves requires YV12.", env),
          JobOf(kYV12, level, PolarCurveSteps(luma, std::move(chroma), flags, level)), env) {}

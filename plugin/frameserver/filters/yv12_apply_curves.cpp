/*
 * Builds the job that maps 8-bit planar YUV frames through a channel curve set and hands it, with
 * the checked clip, to the base filter.
 */
#include "plugin/frameserver/filters/yv12_apply_curves.h"

#include <utility>

#include "plugin/frame_job_steps.h"

namespace {

constexpr SampleFormat kYV12{SampleLayout::kPlanarYUV, 8};

// Called within the base's initialiser, so the format error is raised before the base constructor
// runs.
avs25::PClip RequireYV12(avs25::PClip clip, avs25::IScriptEnvironment* env) {
    if (!clip->GetVideoInfo().IsYV12()) env->ThrowError("Huemimic: YV12ApplyCurves requires YV12.");
    return clip;
}

}  // namespace

YV12ApplyCurves::YV12ApplyCurves(avs25::PClip clip, const ChannelCurveSet& curves, ChannelFlags flags,
                                 avs25::IScriptEnvironment* env, KernelLevel level)
    : FrameJobFilter(RequireYV12(std::move(clip), env),
                     JobOf(kYV12, level, ChannelCurveSteps(curves, flags, kYV12, level)), env) {}

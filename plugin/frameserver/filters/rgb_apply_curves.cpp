/*
 * Sets up the curve filter for RGB32 clips: it checks the clip, builds the job from the curves and
 * leaves the work on each frame to FrameJobFilter.
 */
#include "plugin/frameserver/filters/rgb_apply_curves.h"

#include <utility>

#include "plugin/frame_job_steps.h"

namespace {

constexpr SampleFormat kRGB32{SampleLayout::kPackedRGB32, 8};

avs25::PClip RequireRGB32(avs25::PClip clip, avs25::IScriptEnvironment* env) {
    if (!clip->GetVideoInfo().IsRGB32()) env->ThrowError("Huemimic: RGBApplyCurves requires RGB32.");
    return clip;
}

}  // namespace

// The clip can be moved here because RequireRGB32 reads the format from its own parameter.
RGBApplyCurves::RGBApplyCurves(avs25::PClip clip, const ChannelCurveSet& curves, ChannelFlags flags,
                               avs25::IScriptEnvironment* env, KernelLevel level)
    : FrameJobFilter(RequireRGB32(std::move(clip), env),
                     JobOf(kRGB32, level, ChannelCurveSteps(curves, flags, kRGB32, level)), env) {}

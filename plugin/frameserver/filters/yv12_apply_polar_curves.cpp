/*
 * Both constructors end in one base initialiser: the first makes a lookup table of the curve set's
 * chroma map and delegates, the second builds the job from a luma curve and such a table.
 */
#include "plugin/frameserver/filters/yv12_apply_polar_curves.h"

#include <utility>

#include "plugin/frame_job_steps.h"

namespace {

constexpr SampleFormat kYV12{SampleLayout::kPlanarYUV, 8};

avs25::PClip RequireYV12(avs25::PClip clip, avs25::IScriptEnvironment* env) {
    if (!clip->GetVideoInfo().IsYV12()) env->ThrowError("Huemimic: YV12ApplyPolarCurves requires YV12.");
    return clip;
}

}  // namespace

// The table is made before the second constructor tests the clip's format.
YV12ApplyPolarCurves::YV12ApplyPolarCurves(avs25::PClip clip, const PolarCurveSet& curves, PolarFlags flags,
                                           avs25::IScriptEnvironment* env, KernelLevel level)
    : YV12ApplyPolarCurves(std::move(clip), curves.luma, ChromaLookupTable(curves.chroma), flags, env,
                           level) {}

// `chroma` is taken by value and moved into the steps, so the caller's own handle stays usable.
YV12ApplyPolarCurves::YV12ApplyPolarCurves(avs25::PClip clip, const Curve& luma, ChromaLookupTable chroma,
                                           PolarFlags flags, avs25::IScriptEnvironment* env,
                                           KernelLevel level)
    : FrameJobFilter(RequireYV12(std::move(clip), env),
                     JobOf(kYV12, level, PolarCurveSteps(luma, std::move(chroma), flags, level)), env) {}

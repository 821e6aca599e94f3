/*
 * Turns curve tables into the list of steps that a frame job runs. The overloads taking deep sets
 * choose by the clip's depth: at 8 bits they reduce the set with EightBitCurves and pass it to the
 * 8-bit overload, otherwise they build steps on 16-bit words. Only flagged channels get a step, so
 * an empty list means a job that changes nothing.
 */
#include "plugin/frame_job_steps.h"

#include <cstddef>
#include <utility>

#include "matching/match_curve.h"
#include "matching/radius_scale.h"
#include "plugin/matching_steps.h"

namespace {

constexpr PolarFlags kChromaOnly{false, true};

}  // namespace

std::vector<PlaneStep> ChannelCurveSteps(const ChannelCurveSet& curves, ChannelFlags flags,
                                         const SampleFormat& format, KernelLevel level) {
    const bool affect[3] = {flags.first, flags.second, flags.third};
    std::vector<PlaneStep> steps;
    if (format.layout == SampleLayout::kPackedRGB32) {
        // The three channels share one plane, so one step carries all the curves and the flags go
        // inside it. With no flag set, no step is added and the frame can pass through unchanged.
        if (affect[0] || affect[1] || affect[2])
            steps.push_back(PixelCurvesStep{ChannelCurvePixels(curves, flags, level)});
        return steps;
    }
    for (int k = 0; k < 3; ++k) {
        // The loop index is both the channel and the curve: with only the second flag set, the
        // list is a single step on channel 1.
        if (affect[k]) steps.push_back(CurveStep{k, curves[static_cast<std::size_t>(k)]});
    }
    return steps;
}

std::vector<PlaneStep> ChannelCurveSteps(const DeepChannelCurveSet& curves, ChannelFlags flags,
                                         const SampleFormat& format, KernelLevel level) {
    if (!format.IsDeep()) {
        return ChannelCurveSteps(EightBitCurves(curves), flags, format, level);
    }
    const bool affect[3] = {flags.first, flags.second, flags.third};
    std::vector<PlaneStep> steps;
    for (int k = 0; k < 3; ++k) {
        if (affect[k])
            steps.push_back(DeepCurveStep{k, DeepCurveTable(curves.curves[static_cast<std::size_t>(k)])});
    }
    return steps;
}

std::vector<PlaneStep> PolarCurveSteps(const Curve& luma, ChromaLookupTable chroma, PolarFlags flags,
                                       KernelLevel level) {
    std::vector<PlaneStep> steps;
    // Luma and chroma become separate steps on different planes, so neither reads what the other
    // wrote.
    if (flags.luma) steps.push_back(CurveStep{0, luma});
    // The plane mapper also wants a luma curve; it gets the identity with its luma flag off, since
    // the step above already covers channel 0.
    if (flags.chroma)
        steps.push_back(
            ChromaMapStep{PolarCurvePlanes(IdentityCurve(), std::move(chroma), kChromaOnly, level)});
    return steps;
}

std::vector<PlaneStep> PolarCurveSteps(const DeepPolarCurveSet& curves, PolarFlags flags,
                                       const SampleFormat& format, KernelLevel level) {
    if (!format.IsDeep())
        return PolarCurveSteps(EightBitCurves(curves).luma, ChromaLookupTable(curves.chroma), flags, level);
    std::vector<PlaneStep> steps;
    if (flags.luma) steps.push_back(DeepCurveStep{0, DeepCurveTable(curves.luma)});
    if (flags.chroma)
        steps.push_back(ChromaScaleStep{format.bits, MatchedRadiusScale(curves.radius_scales, level)});
    return steps;
}

// Frame 0 as the first frame makes this single set the one found for every frame.
FrameJob JobOf(const SampleFormat& format, KernelLevel level, std::vector<PlaneStep> steps) {
    FrameJob job(format, level);
    job.AddFrameSteps(0, std::move(steps));
    return job;
}

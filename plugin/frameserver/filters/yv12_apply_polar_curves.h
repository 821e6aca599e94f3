// Applies a polar curve set to every frame of a YV12 clip: the luma curve to
// the Y plane, the chroma map jointly to each co-sited (U, V) pair; the
// frame job filter over the job of these tables.
#pragma once

#include "core/kernel_level.h"
#include "kernels/polar_kernels.h"
#include "matching/polar_curve_set.h"
#include "plugin/frameserver/filters/frame_job_filter.h"

class YV12ApplyPolarCurves : public FrameJobFilter {
public:
    // Raises "Huemimic: YV12ApplyPolarCurves requires YV12." for any other
    // clip. The kernel level defaults to the processor's, as
    // HUEMIMIC_NO_SIMD allows.
    YV12ApplyPolarCurves(avs25::PClip clip, const PolarCurveSet& curves, PolarFlags flags,
                         avs25::IScriptEnvironment* env, KernelLevel level = ChooseKernelLevel());
    // Shares `chroma` with the other holders of it.
    YV12ApplyPolarCurves(avs25::PClip clip, const Curve& luma, ChromaLookupTable chroma, PolarFlags flags,
                         avs25::IScriptEnvironment* env, KernelLevel level = ChooseKernelLevel());
};

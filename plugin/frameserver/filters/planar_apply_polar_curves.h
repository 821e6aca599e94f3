// PolarHuemimic's and SaturationGamma's filter on planar YUV frames of every
// subsampling at 8 to 16 bits (YV12 clips have a class of their own): the
// luma curve on Y, and each co-sited (U, V) pair changed jointly: through
// the chroma map at 8 bits, scaled as its radius is scaled above.
#pragma once

#include <variant>

#include "core/kernel_level.h"
#include "kernels/deep_curve_planes.h"
#include "kernels/polar_curve_planes.h"
#include "matching/deep_polar_matching.h"
#include "plugin/host_interface.h"

class PlanarApplyPolarCurves : public avs25::GenericVideoFilter {
public:
    // Each constructor raises "Huemimic: PlanarApplyPolarCurves requires
    // planar YUV of the curves' depth." for a clip of another layout or
    // depth. The kernel level defaults to the processor's, as
    // HUEMIMIC_NO_SIMD allows.
    // PolarHuemimic: curves of the clip's depth.
    PlanarApplyPolarCurves(avs25::PClip clip, const DeepPolarCurveSet& curves, PolarFlags flags,
                           avs25::IScriptEnvironment* env, KernelLevel level = ChooseKernelLevel());
    // An 8-bit clip through a chroma table shared with its other holders.
    PlanarApplyPolarCurves(avs25::PClip clip, const Curve& luma, ChromaLookupTable chroma, PolarFlags flags,
                           avs25::IScriptEnvironment* env, KernelLevel level = ChooseKernelLevel());
    // SaturationGamma on a deeper clip: chroma only, luma untouched.
    PlanarApplyPolarCurves(avs25::PClip clip, double gamma, double fixed, avs25::IScriptEnvironment* env,
                           KernelLevel level = ChooseKernelLevel());

    avs25::PVideoFrame GetFrame(int n, avs25::IScriptEnvironment* env) override;

private:
    void RequireYUV(bool depth_taken, avs25::IScriptEnvironment* env) const;

    std::variant<PolarCurvePlanes, DeepPolarCurvePlanes, DeepSaturationPlanes> planes_;
};

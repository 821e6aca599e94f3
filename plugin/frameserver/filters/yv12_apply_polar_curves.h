// Applies a polar curve set to every frame of a YV12 clip: the luma curve to
// the Y plane, the chroma map jointly to each co-sited (U, V) pair.
#pragma once

#include "core/kernel_level.h"
#include "kernels/polar_curve_planes.h"
#include "matching/polar_curve_set.h"
#include "plugin/host_interface.h"

class YV12ApplyPolarCurves : public avs25::GenericVideoFilter {
public:
    // Refuses a clip that is not YV12 (or I420) through the host's error.
    // The kernel level defaults to the processor's, as HUEMIMIC_NO_SIMD allows.
    YV12ApplyPolarCurves(avs25::PClip clip, PolarCurveSet curves, PolarFlags flags,
                         avs25::IScriptEnvironment* env, KernelLevel level = ChooseKernelLevel());
    // Shares `chroma` with the other holders of it.
    YV12ApplyPolarCurves(avs25::PClip clip, const Curve& luma, ChromaLookupTable chroma, PolarFlags flags,
                         avs25::IScriptEnvironment* env, KernelLevel level = ChooseKernelLevel());
    ~YV12ApplyPolarCurves() override = default;

    avs25::PVideoFrame GetFrame(int n, avs25::IScriptEnvironment* env) override;

private:
    PolarCurvePlanes planes_;
};

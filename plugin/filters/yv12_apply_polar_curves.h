// Applies a polar curve set to every frame of a YV12 clip: the luma curve to
// the Y plane, the chroma map jointly to each co-sited (U, V) pair.
#pragma once

#include "filters/curve_kernels.h"
#include "filters/polar_curve_set.h"
#include "filters/polar_kernels.h"
#include "matching/curve.h"
#include "plugin/host_interface.h"

class YV12ApplyPolarCurves : public GenericVideoFilter {
public:
    // Refuses a clip that is not YV12 (or I420) through the host's error.
    // The row kernels are chosen here, once, for this processor.
    YV12ApplyPolarCurves(PClip clip, PolarCurveSet curves, PolarFlags flags, IScriptEnvironment* env);
    ~YV12ApplyPolarCurves() override = default;

    PVideoFrame GetFrame(int n, IScriptEnvironment* env) override;

private:
    Curve luma_;
    // The chroma map as the kernels read it.
    ChromaLookupTable chroma_;
    PolarFlags flags_;
    CurveRowKernel luma_kernel_ = nullptr;
    ChromaRowKernel chroma_kernel_ = nullptr;
};

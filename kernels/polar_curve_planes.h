// Applies a polar curve set to the planes of a 4:2:0 frame: the luma curve
// to the Y plane, the chroma map jointly to each co-sited (U, V) pair. In
// place, or from a source frame's planes to a destination frame's of the same
// shape in one pass (planes left alone are copied there). Chooses its row
// kernels once, by the kernel level.
#pragma once

#include "core/kernel_level.h"
#include "core/plane_view.h"
#include "kernels/curve_kernels.h"
#include "kernels/in_place_planes.h"
#include "kernels/polar_kernels.h"
#include "matching/curve.h"
#include "matching/polar_curve_set.h"

class PolarCurvePlanes : public InPlacePlanes<PolarCurvePlanes> {
public:
    using InPlacePlanes::Apply;

    PolarCurvePlanes(const PolarCurveSet& curves, PolarFlags flags, KernelLevel level = ChooseKernelLevel());
    // Shares `chroma` with whoever else holds it.
    PolarCurvePlanes(const Curve& luma, ChromaLookupTable chroma, PolarFlags flags,
                     KernelLevel level = ChooseKernelLevel());

    // Maps the visible bytes only; no pitch gap is touched.
    void Apply(const PlaneView& y_src, const PlaneView& u_src, const PlaneView& v_src,
               const WritablePlaneView& y, const WritablePlaneView& u,
               const WritablePlaneView& v) const noexcept;

private:
    Curve luma_;
    // The chroma map as the kernels read it.
    ChromaLookupTable chroma_;
    PolarFlags flags_;
    CurveRowKernel luma_kernel_;
    ChromaRowKernel chroma_kernel_;
};

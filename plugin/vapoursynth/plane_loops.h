// The plane loops of the VapourSynth filters. A filter writes into a new
// frame: the kernels read each row of the clip's frame and write the mapped
// row, so a changed plane costs one pass over memory and the planes left
// alone are shared, not copied.
#pragma once

#include "core/kernel_level.h"
#include "core/plane_view.h"
#include "kernels/curve_kernels.h"
#include "kernels/polar_kernels.h"
#include "matching/curve.h"

namespace vapoursynth {

// Chooses its row kernels once, by the kernel level.
class CopyingPlaneLoops {
public:
    explicit CopyingPlaneLoops(KernelLevel level = ChooseKernelLevel());

    // `to` has the shape of `from`; only its visible bytes are written.
    void MapPlane(const PlaneView& from, const WritablePlaneView& to, const Curve& curve) const noexcept;

    // Maps each co-sited (U, V) pair through the chroma table.
    void MapChromaPlanes(const PlaneView& u_from, const PlaneView& v_from, const WritablePlaneView& u_to,
                         const WritablePlaneView& v_to, const ChromaLookupTable& table) const noexcept;

private:
    CurveRowKernel curve_kernel_;
    ChromaRowKernel chroma_kernel_;
};

}  // namespace vapoursynth

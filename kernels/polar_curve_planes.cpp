/*
 * Maps luma through a curve and the two chroma planes jointly through a lookup table, or copies
 * whichever part its flag turns off. The constructors fix the tables and row kernels, so Apply
 * only reads members and makes no choice of kernel level.
 */
#include "kernels/polar_curve_planes.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "kernels/channel_curve_planes.h"
#include "kernels/kernel_table.h"

namespace {

void ApplyChromaPlanes(const PlaneView& u_src, const PlaneView& v_src, const WritablePlaneView& u_plane,
                       const WritablePlaneView& v_plane, const ChromaLookupTable& table,
                       ChromaRowKernel kernel) {
    // The planes of YV12 have one shape; taking the smaller of the two keeps
    // every access inside both rows should a host ever differ.
    const int width = std::min(u_src.row_size, v_src.row_size);
    const int height = std::min(u_src.height, v_src.height);
    // A negative width would turn into a huge std::size_t in the cast below; a height of zero or
    // less just skips the loop.
    if (width <= 0) return;
    for (int y = 0; y < height; ++y) {
        kernel(u_src.Row(y), v_src.Row(y), u_plane.Row(y), v_plane.Row(y), static_cast<std::size_t>(width),
               table);
    }
}

}  // namespace

// Builds the chroma table from the curves, then delegates; the other constructor takes a finished
// table.
PolarCurvePlanes::PolarCurvePlanes(const PolarCurveSet& curves, PolarFlags flags, KernelLevel level)
    : PolarCurvePlanes(curves.luma, ChromaLookupTable(curves.chroma), flags, level) {}

PolarCurvePlanes::PolarCurvePlanes(const Curve& luma, ChromaLookupTable chroma, PolarFlags flags,
                                   KernelLevel level)
    : luma_(luma),
      chroma_(std::move(chroma)),
      flags_(flags),
      luma_kernel_(InitKernels(level).curve_row),
      chroma_kernel_(InitKernels(level).chroma_row) {}

void PolarCurvePlanes::Apply(const PlaneView& y_src, const PlaneView& u_src, const PlaneView& v_src,
                             const WritablePlaneView& y, const WritablePlaneView& u,
                             const WritablePlaneView& v) const noexcept {
    // The flags are independent, and both branches write their planes, so the destination is
    // complete even with both flags off.
    if (flags_.luma) {
        ApplyCurveToPlane(y_src, y, luma_, luma_kernel_);
    } else {
        CopyPlane(y_src, y);
    }
    if (flags_.chroma) {
        ApplyChromaPlanes(u_src, v_src, u, v, chroma_, chroma_kernel_);
    } else {
        CopyPlane(u_src, u);
        CopyPlane(v_src, v);
    }
}

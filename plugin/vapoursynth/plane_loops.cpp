/*
 * Runs row kernels over whole planes, one kernel call for each row. The constructor looks both
 * kernels up for one level, so the loops make no choice of instruction set themselves.
 */
#include "plugin/vapoursynth/plane_loops.h"

#include <algorithm>
#include <cstddef>

#include "kernels/kernel_table.h"

namespace vapoursynth {

CopyingPlaneLoops::CopyingPlaneLoops(KernelLevel level)
    : curve_kernel_(InitKernels(level).curve_row), chroma_kernel_(InitKernels(level).chroma_row) {}

void CopyingPlaneLoops::MapPlane(const PlaneView& from, const WritablePlaneView& to,
                                 const Curve& curve) const noexcept {
    // An empty view leaves before its row size becomes an unsigned width.
    if (from.IsEmpty()) return;
    const auto width = static_cast<std::size_t>(from.row_size);
    for (int y = 0; y < from.height; ++y) curve_kernel_(from.Row(y), to.Row(y), width, curve);
}

void CopyingPlaneLoops::MapChromaPlanes(const PlaneView& u_from, const PlaneView& v_from,
                                        const WritablePlaneView& u_to, const WritablePlaneView& v_to,
                                        const ChromaLookupTable& table) const noexcept {
    // Both planes of 4:2:0 have one shape; the smaller keeps every access inside both.
    const int width = std::min(u_from.row_size, v_from.row_size);
    const int height = std::min(u_from.height, v_from.height);
    // A negative width would turn into a huge byte count in the cast below. The height needs no
    // such test, since a height of zero or less runs no rows.
    if (width <= 0) return;
    const auto bytes = static_cast<std::size_t>(width);
    for (int y = 0; y < height; ++y)
        chroma_kernel_(u_from.Row(y), v_from.Row(y), u_to.Row(y), v_to.Row(y), bytes, table);
}

}  // namespace vapoursynth

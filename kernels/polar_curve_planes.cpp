#include "kernels/polar_curve_planes.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "kernels/channel_curve_planes.h"

namespace {

void ApplyChromaPlanes(const WritablePlaneView& u_plane, const WritablePlaneView& v_plane,
                       const ChromaLookupTable& table, ChromaRowKernel kernel) {
    // The planes of YV12 have one shape; taking the smaller of the two keeps
    // every access inside both rows should a host ever differ.
    const int width = std::min(u_plane.row_size, v_plane.row_size);
    const int height = std::min(u_plane.height, v_plane.height);
    if (width <= 0) return;
    std::uint8_t* u = u_plane.data;
    std::uint8_t* v = v_plane.data;
    for (int y = 0; y < height; ++y, u += u_plane.pitch, v += v_plane.pitch) {
        kernel(u, v, static_cast<std::size_t>(width), table);
    }
}

}  // namespace

PolarCurvePlanes::PolarCurvePlanes(const PolarCurveSet& curves, PolarFlags flags, KernelLevel level)
    : PolarCurvePlanes(curves.luma, ChromaLookupTable(curves.chroma), flags, level) {}

PolarCurvePlanes::PolarCurvePlanes(const Curve& luma, ChromaLookupTable chroma, PolarFlags flags,
                                   KernelLevel level)
    : luma_(luma),
      chroma_(std::move(chroma)),
      flags_(flags),
      luma_kernel_(SelectCurveRowKernel(level)),
      chroma_kernel_(SelectChromaRowKernel(level)) {}

void PolarCurvePlanes::Apply(const WritablePlaneView& y, const WritablePlaneView& u,
                             const WritablePlaneView& v) const noexcept {
    if (flags_.luma) ApplyCurveToPlane(y, luma_, luma_kernel_);
    if (flags_.chroma) ApplyChromaPlanes(u, v, chroma_, chroma_kernel_);
}

/*
 * Fills planes of a new frame with mapped samples, leaving the work on each row to kernels picked
 * in the constructor. Both methods are const and change no member, so one object can serve filters
 * that run on several frames at once.
 */
#include "plugin/vapoursynth/plane_loops.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace vapoursynth {

CopyingPlaneLoops::CopyingPlaneLoops(KernelLevel level)
    : curve_kernel_(SelectCurveRowKernel(level)), chroma_kernel_(SelectChromaRowKernel(level)) {}

void CopyingPlaneLoops::MapPlane(const PlaneView& from, const WritablePlaneView& to,
                                 const Curve& curve) const noexcept {
    if (from.IsEmpty()) return;
    const auto width = static_cast<std::size_t>(from.row_size);
    for (int y = 0; y < from.height; ++y) {
        // The kernel maps in place, so the copy has to come first; the source row is only read.
        std::memcpy(to.Row(y), from.Row(y), width);
        curve_kernel_(to.Row(y), width, curve);
    }
}

void CopyingPlaneLoops::MapChromaPlanes(const PlaneView& u_from, const PlaneView& v_from,
                                        const WritablePlaneView& u_to, const WritablePlaneView& v_to,
                                        const ChromaLookupTable& table) const noexcept {
    // Both planes of 4:2:0 have one shape; the smaller keeps every access inside both.
    const int width = std::min(u_from.row_size, v_from.row_size);
    const int height = std::min(u_from.height, v_from.height);
    // A negative width would become a huge size_t below. A height of zero needs no test, as the
    // loop then never runs.
    if (width <= 0) return;
    const auto bytes = static_cast<std::size_t>(width);
    for (int y = 0; y < height; ++y) {
        std::memcpy(u_to.Row(y), u_from.Row(y), bytes);
        std::memcpy(v_to.Row(y), v_from.Row(y), bytes);
        chroma_kernel_(u_to.Row(y), v_to.Row(y), bytes, table);
    }
}

}  // namespace vapoursynth

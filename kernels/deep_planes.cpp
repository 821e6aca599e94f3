/*
 * Walks 16-bit sample planes row by row and hands each row to a function pointer from the caller's
 * kernel table, so the choice of plain or AVX2 code is already made before any loop starts. The
 * in-place overloads view their planes as sources too and call the source-to-destination forms, so
 * a row kernel must accept a source row that is also its destination.
 */
#include "kernels/deep_planes.h"

#include <cstddef>
#include <cstring>

namespace {

// Both scale types share this loop; the caller pairs the scale with the kernel that takes it. Only
// u_src is tested for emptiness and sets the extent, so the other three planes must be at least as
// large.
template <typename Scale, typename Kernel>
void ScaleRows(const DeepPlaneView& u_src, const DeepPlaneView& v_src, const WritableDeepPlaneView& u_dst,
               const WritableDeepPlaneView& v_dst, int bits, const Scale& scale, Kernel kernel) {
    if (u_src.IsEmpty()) return;
    for (int y = 0; y < u_src.height; ++y) {
        kernel(u_src.Row(y), v_src.Row(y), u_dst.Row(y), v_dst.Row(y), u_src.width, bits, scale);
    }
}

}  // namespace

void CopyDeepPlane(const DeepPlaneView& src, const WritableDeepPlaneView& dst) {
    // Equal data pointers mean an in-place call, where memcpy would be given overlapping ranges.
    if (src.IsEmpty() || src.data == dst.data) return;
    // Row() steps between rows, so the planes' pitches may differ; 1920 samples copy 3840 bytes
    // per row.
    const std::size_t bytes = static_cast<std::size_t>(src.width) * sizeof(std::uint16_t);
    for (int y = 0; y < src.height; ++y) std::memcpy(dst.Row(y), src.Row(y), bytes);
}

void ApplyDeepCurve(const DeepPlaneView& src, const WritableDeepPlaneView& dst, const DeepCurveTable& curve,
                    const KernelTable& kernels) {
    if (src.IsEmpty()) return;
    const auto width = static_cast<std::size_t>(src.width);
    // An empty curve has no entries to look up, so it never reaches the kernel.
    if (curve.IsEmpty()) {
        CopyDeepPlane(src, dst);
        return;
    }
    for (int y = 0; y < src.height; ++y) kernels.deep_curve_row(src.Row(y), dst.Row(y), width, curve);
}

void ApplyDeepCurve(const WritableDeepPlaneView& plane, const DeepCurveTable& curve,
                    const KernelTable& kernels) {
    if (curve.IsEmpty()) return;
    ApplyDeepCurve(AsSource(plane), plane, curve, kernels);
}

void ApplyChromaScale(const DeepPlaneView& u_src, const DeepPlaneView& v_src,
                      const WritableDeepPlaneView& u_dst, const WritableDeepPlaneView& v_dst, int bits,
                      const MatchedRadiusScale& scale, const KernelTable& kernels) {
    ScaleRows(u_src, v_src, u_dst, v_dst, bits, scale, kernels.matched_chroma_row);
}

void ApplyChromaScale(const DeepPlaneView& u_src, const DeepPlaneView& v_src,
                      const WritableDeepPlaneView& u_dst, const WritableDeepPlaneView& v_dst, int bits,
                      const SaturationRadiusScale& scale, const KernelTable& kernels) {
    ScaleRows(u_src, v_src, u_dst, v_dst, bits, scale, kernels.gamma_chroma_row);
}

void ApplyChromaScale(const WritableDeepPlaneView& u, const WritableDeepPlaneView& v, int bits,
                      const MatchedRadiusScale& scale, const KernelTable& kernels) {
    ApplyChromaScale(AsSource(u), AsSource(v), u, v, bits, scale, kernels);
}

void ApplyChromaScale(const WritableDeepPlaneView& u, const WritableDeepPlaneView& v, int bits,
                      const SaturationRadiusScale& scale, const KernelTable& kernels) {
    ApplyChromaScale(AsSource(u), AsSource(v), u, v, bits, scale, kernels);
}

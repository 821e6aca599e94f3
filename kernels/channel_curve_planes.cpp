/*
 * Maps or copies three separate planes, each according to its own flag. The row kernel is picked
 * once at construction and handed to ApplyCurveToPlane for every flagged plane, while CopyPlane
 * carries the others over, so the destination is complete whatever the flags are.
 */
#include "kernels/channel_curve_planes.h"

#include <cstddef>
#include <cstring>

#include "kernels/source_views.h"

void ApplyCurveToPlane(const PlaneView& src, const WritablePlaneView& dst, const Curve& curve,
                       CurveRowKernel row_kernel) noexcept {
    if (src.row_size <= 0) return;
    const std::uint8_t* from = src.data;
    std::uint8_t* to = dst.data;
    for (int y = 0; y < src.height; ++y, from += src.pitch, to += dst.pitch) {
        row_kernel(from, to, static_cast<std::size_t>(src.row_size), curve);
    }
}

void ApplyCurveToPlane(const WritablePlaneView& plane, const Curve& curve,
                       CurveRowKernel row_kernel) noexcept {
    // Source and destination are the same memory here, so the row kernel must accept equal
    // pointers.
    ApplyCurveToPlane(AsSource(plane), plane, curve, row_kernel);
}

void CopyPlane(const PlaneView& src, const WritablePlaneView& dst) noexcept {
    // In place, an unflagged plane already holds its result, and memcpy may not be given
    // overlapping rows.
    if (src.IsEmpty() || src.data == dst.data) return;
    for (int y = 0; y < src.height; ++y)
        std::memcpy(dst.Row(y), src.Row(y), static_cast<std::size_t>(src.row_size));
}

ChannelCurvePlanes::ChannelCurvePlanes(const ChannelCurveSet& curves, ChannelFlags flags, KernelLevel level)
    : ChannelJob(flags), curves_(curves), row_kernel_(InitKernels(level).curve_row) {}

void ChannelCurvePlanes::Apply(const PlaneView& first_src, const PlaneView& second_src,
                               const PlaneView& third_src, const WritablePlaneView& first,
                               const WritablePlaneView& second,
                               const WritablePlaneView& third) const noexcept {
    const PlaneView src[3] = {first_src, second_src, third_src};
    const WritablePlaneView* dst[3] = {&first, &second, &third};
    const ChannelFlags flags = Flags();
    const bool flag[3] = {flags.first, flags.second, flags.third};
    for (int k = 0; k < 3; ++k) {
        // With only the first and third flags set, planes 0 and 2 go through curves 0 and 2, and
        // plane 1 is copied.
        if (flag[k]) {
            ApplyCurveToPlane(src[k], *dst[k], curves_[static_cast<std::size_t>(k)], row_kernel_);
        } else {
            CopyPlane(src[k], *dst[k]);
        }
    }
}

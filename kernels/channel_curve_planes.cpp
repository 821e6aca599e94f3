#include "kernels/channel_curve_planes.h"

#include <cstddef>

void ApplyCurveToPlane(const WritablePlaneView& plane, const Curve& curve,
                       CurveRowKernel row_kernel) noexcept {
    if (plane.row_size <= 0) return;
    std::uint8_t* row = plane.data;
    for (int y = 0; y < plane.height; ++y, row += plane.pitch) {
        row_kernel(row, static_cast<std::size_t>(plane.row_size), curve);
    }
}

ChannelCurvePlanes::ChannelCurvePlanes(const ChannelCurveSet& curves, ChannelFlags flags, KernelLevel level)
    : curves_(curves), flags_(flags), row_kernel_(SelectCurveRowKernel(level)) {}

void ChannelCurvePlanes::Apply(const WritablePlaneView& first, const WritablePlaneView& second,
                               const WritablePlaneView& third) const noexcept {
    if (flags_.first) ApplyCurveToPlane(first, curves_[0], row_kernel_);
    if (flags_.second) ApplyCurveToPlane(second, curves_[1], row_kernel_);
    if (flags_.third) ApplyCurveToPlane(third, curves_[2], row_kernel_);
}

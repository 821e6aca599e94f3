/*
 * Runs the pixel kernel chosen at construction over a plane row by row, advancing each side by its
 * own pitch.
 */
#include "kernels/channel_curve_pixels.h"

#include <cstddef>

#include "kernels/kernel_table.h"

ChannelCurvePixels::ChannelCurvePixels(const ChannelCurveSet& curves, ChannelFlags flags, KernelLevel level)
    : ChannelJob(flags), curves_(curves), kernel_(InitKernels(level).PixelRow(flags)) {}

void ChannelCurvePixels::Apply(const PlaneView& src, const WritablePlaneView& dst) const noexcept {
    // A negative row size would turn into a huge count in the cast below.
    if (src.row_size <= 0) return;
    const std::uint8_t* from = src.data;
    std::uint8_t* to = dst.data;
    for (int y = 0; y < src.height; ++y, from += src.pitch, to += dst.pitch) {
        kernel_(from, to, static_cast<std::size_t>(src.row_size), curves_);
    }
}

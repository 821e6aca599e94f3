#include "kernels/channel_curve_pixels.h"

#include <cstddef>

ChannelCurvePixels::ChannelCurvePixels(const ChannelCurveSet& curves, ChannelFlags flags, KernelLevel level)
    : curves_(curves), flags_(flags), kernel_(SelectPixelRowKernel(flags, level)) {}

void ChannelCurvePixels::Apply(const WritablePlaneView& pixels) const noexcept {
    if (pixels.row_size <= 0) return;
    std::uint8_t* row = pixels.data;
    for (int y = 0; y < pixels.height; ++y, row += pixels.pitch) {
        kernel_(row, static_cast<std::size_t>(pixels.row_size), curves_);
    }
}

#include "filters/rgb_apply_curves.h"

#include <cstddef>
#include <utility>

RGBApplyCurves::RGBApplyCurves(PClip clip, ChannelCurveSet curves, ChannelFlags flags,
                               IScriptEnvironment* env)
    : GenericVideoFilter(std::move(clip)), curves_(curves), flags_(flags),
      kernel_(SelectPixelRowKernel(flags, ChooseKernelLevel())) {
    if (!vi.IsRGB32()) env->ThrowError("Huemimic: RGBApplyCurves requires RGB32.");
}

PVideoFrame RGBApplyCurves::GetFrame(int n, IScriptEnvironment* env) {
    PVideoFrame frame = child->GetFrame(n, env);
    // Nothing to change: hand the child's frame on without a copy.
    if (!flags_.first && !flags_.second && !flags_.third) return frame;
    env->MakeWritable(&frame);
    std::uint8_t* row = frame->GetWritePtr();
    const std::ptrdiff_t pitch = frame->GetPitch();
    const int row_size = frame->GetRowSize();
    const int height = frame->GetHeight();
    if (row_size <= 0) return frame;
    for (int y = 0; y < height; ++y, row += pitch) {
        kernel_(row, static_cast<std::size_t>(row_size), curves_);
    }
    return frame;
}

#include "filters/yv12_apply_curves.h"

#include <cstddef>
#include <utility>

namespace {

// Visits only the row-size bytes of each row: the pitch gap is not ours.
void ApplyCurveToPlane(VideoFrame& frame, int plane, const Curve& curve, CurveRowKernel row_kernel) {
    std::uint8_t* row = frame.GetWritePtr(plane);
    const std::ptrdiff_t pitch = frame.GetPitch(plane);
    const int row_size = frame.GetRowSize(plane);
    const int height = frame.GetHeight(plane);
    if (row_size <= 0) return;
    for (int y = 0; y < height; ++y, row += pitch) {
        row_kernel(row, static_cast<std::size_t>(row_size), curve);
    }
}

}  // namespace

YV12ApplyCurves::YV12ApplyCurves(PClip clip, ChannelCurveSet curves, ChannelFlags flags,
                                 IScriptEnvironment* env)
    : GenericVideoFilter(std::move(clip)), curves_(curves), flags_(flags),
      row_kernel_(SelectCurveRowKernel(ChooseKernelLevel())) {
    if (!vi.IsYV12()) env->ThrowError("Huemimic: YV12ApplyCurves requires YV12.");
}

PVideoFrame YV12ApplyCurves::GetFrame(int n, IScriptEnvironment* env) {
    PVideoFrame frame = child->GetFrame(n, env);
    // Nothing to change: hand the child's frame on without a copy.
    if (!flags_.first && !flags_.second && !flags_.third) return frame;
    env->MakeWritable(&frame);
    if (flags_.first) ApplyCurveToPlane(*frame, PLANAR_Y, curves_[0], row_kernel_);
    if (flags_.second) ApplyCurveToPlane(*frame, PLANAR_U, curves_[1], row_kernel_);
    if (flags_.third) ApplyCurveToPlane(*frame, PLANAR_V, curves_[2], row_kernel_);
    return frame;
}

#include "filters/yv12_apply_polar_curves.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace {

void ApplyLumaPlane(VideoFrame& frame, const Curve& curve, CurveRowKernel kernel) {
    std::uint8_t* row = frame.GetWritePtr(PLANAR_Y);
    const std::ptrdiff_t pitch = frame.GetPitch(PLANAR_Y);
    const int width = frame.GetRowSize(PLANAR_Y);
    const int height = frame.GetHeight(PLANAR_Y);
    if (width <= 0) return;
    for (int y = 0; y < height; ++y, row += pitch) kernel(row, static_cast<std::size_t>(width), curve);
}

void ApplyChromaPlanes(VideoFrame& frame, const ChromaLookupTable& table, ChromaRowKernel kernel) {
    std::uint8_t* u = frame.GetWritePtr(PLANAR_U);
    std::uint8_t* v = frame.GetWritePtr(PLANAR_V);
    const std::ptrdiff_t u_pitch = frame.GetPitch(PLANAR_U);
    const std::ptrdiff_t v_pitch = frame.GetPitch(PLANAR_V);
    // The planes of YV12 have one shape; taking the smaller of the two keeps
    // every access inside both rows should a host ever differ.
    const int width = std::min(frame.GetRowSize(PLANAR_U), frame.GetRowSize(PLANAR_V));
    const int height = std::min(frame.GetHeight(PLANAR_U), frame.GetHeight(PLANAR_V));
    if (width <= 0) return;
    for (int y = 0; y < height; ++y, u += u_pitch, v += v_pitch) {
        kernel(u, v, static_cast<std::size_t>(width), table);
    }
}

}  // namespace

YV12ApplyPolarCurves::YV12ApplyPolarCurves(PClip clip, PolarCurveSet curves, PolarFlags flags,
                                           IScriptEnvironment* env)
    : GenericVideoFilter(std::move(clip)), luma_(curves.luma), chroma_(curves.chroma), flags_(flags) {
    const KernelLevel level = ChooseKernelLevel();
    luma_kernel_ = SelectCurveRowKernel(level);
    chroma_kernel_ = SelectChromaRowKernel(level);
    if (!vi.IsYV12()) env->ThrowError("Huemimic: YV12ApplyPolarCurves requires YV12.");
}

PVideoFrame YV12ApplyPolarCurves::GetFrame(int n, IScriptEnvironment* env) {
    PVideoFrame frame = child->GetFrame(n, env);
    env->MakeWritable(&frame);
    if (flags_.luma) ApplyLumaPlane(*frame, luma_, luma_kernel_);
    if (flags_.chroma) ApplyChromaPlanes(*frame, chroma_, chroma_kernel_);
    return frame;
}

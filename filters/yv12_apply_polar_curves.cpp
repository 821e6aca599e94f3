/*
 * Applies a polar curve set to YV12 frames on request: each frame from the child is made writable,
 * then the planes the flags select are rewritten in place. Luma goes row by row through one curve,
 * while U and V rows are walked together because each new pair depends on both old samples.
 */
#include "filters/yv12_apply_polar_curves.h"

#include <algorithm>
#include <utility>

#include "filters/curve_kernels.h"
#include "filters/polar_kernels.h"

namespace {

void ApplyLumaPlane(VideoFrame& frame, const Curve& curve) {
    std::uint8_t* row = frame.GetWritePtr(PLANAR_Y);
    const int pitch = frame.GetPitch(PLANAR_Y);
    const auto width = static_cast<std::size_t>(frame.GetRowSize(PLANAR_Y));
    const int height = frame.GetHeight(PLANAR_Y);
    for (int y = 0; y < height; ++y, row += pitch) ApplyCurveToRow(row, width, curve);
}

void ApplyChromaPlanes(VideoFrame& frame, const ChromaMap& map) {
    std::uint8_t* u = frame.GetWritePtr(PLANAR_U);
    std::uint8_t* v = frame.GetWritePtr(PLANAR_V);
    const int u_pitch = frame.GetPitch(PLANAR_U);
    const int v_pitch = frame.GetPitch(PLANAR_V);
    // The planes of YV12 have one shape; taking the smaller of the two keeps
    // every access inside both rows should a host ever differ.
    const auto width = static_cast<std::size_t>(std::min(frame.GetRowSize(PLANAR_U), frame.GetRowSize(PLANAR_V)));
    const int height = std::min(frame.GetHeight(PLANAR_U), frame.GetHeight(PLANAR_V));
    for (int y = 0; y < height; ++y, u += u_pitch, v += v_pitch) ApplyChromaMapToRows(u, v, width, map);
}

}  // namespace

YV12ApplyPolarCurves::YV12ApplyPolarCurves(PClip clip, PolarCurveSet curves, PolarFlags flags,
                                           IScriptEnvironment* env)
    : GenericVideoFilter(std::move(clip)), curves_(std::move(curves)), flags_(flags) {
    // The clip parameter has been moved from by now, so the format comes from vi, which the base
    // class filled.
    if (!vi.IsYV12()) env->ThrowError("Huemimic: YV12ApplyPolarCurves requires YV12.");
}

PVideoFrame YV12ApplyPolarCurves::GetFrame(int n, IScriptEnvironment* env) {
    PVideoFrame frame = child->GetFrame(n, env);
    // Must come before any GetWritePtr: the child's frame may be shared, and MakeWritable then
    // swaps in a private copy.
    env->MakeWritable(&frame);
    if (flags_.luma) ApplyLumaPlane(*frame, curves_.luma);
    if (flags_.chroma) ApplyChromaPlanes(*frame, curves_.chroma);
    return frame;
}

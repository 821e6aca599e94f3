#include "plugin/frameserver/filters/yv12_apply_curves.h"

#include <utility>

#include "plugin/frameserver/frame_planes.h"

YV12ApplyCurves::YV12ApplyCurves(avs25::PClip clip, ChannelCurveSet curves, ChannelFlags flags,
                                 avs25::IScriptEnvironment* env, KernelLevel level)
    : avs25::GenericVideoFilter(std::move(clip)), planes_(curves, flags, level) {
    if (!vi.IsYV12()) env->ThrowError("Huemimic: YV12ApplyCurves requires YV12.");
}

avs25::PVideoFrame YV12ApplyCurves::GetFrame(int n, avs25::IScriptEnvironment* env) {
    avs25::PVideoFrame frame = child->GetFrame(n, env);
    // Nothing to change: hand the child's frame on without a copy.
    if (!planes_.ChangesAnything()) return frame;
    env->MakeWritable(&frame);
    planes_.Apply(WritePlane(*frame, avs25::PLANAR_Y), WritePlane(*frame, avs25::PLANAR_U),
                  WritePlane(*frame, avs25::PLANAR_V));
    return frame;
}

/*
 * Maps the three planes of YV12 frames through a curve set that the constructor hands to planes_
 * once for all frames.
 */
#include "plugin/filters/yv12_apply_curves.h"

#include <utility>

#include "plugin/frame_planes.h"

YV12ApplyCurves::YV12ApplyCurves(PClip clip, ChannelCurveSet curves, ChannelFlags flags,
                                 IScriptEnvironment* env, KernelLevel level)
    : GenericVideoFilter(std::move(clip)), planes_(curves, flags, level) {
    if (!vi.IsYV12()) env->ThrowError("Huemimic: YV12ApplyCurves requires YV12.");
}

PVideoFrame YV12ApplyCurves::GetFrame(int n, IScriptEnvironment* env) {
    PVideoFrame frame = child->GetFrame(n, env);
    // Nothing to change: hand the child's frame on without a copy.
    if (!planes_.ChangesAnything()) return frame;
    // Must come before the WritePlane calls: it may swap in a copy, and a shared frame must not be
    // written.
    env->MakeWritable(&frame);
    planes_.Apply(WritePlane(*frame, PLANAR_Y), WritePlane(*frame, PLANAR_U), WritePlane(*frame, PLANAR_V));
    return frame;
}

/*
 * Maps every frame of a YV12 clip through polar curve tables held in one plane mapper. GetFrame
 * takes the child's frame, makes it writable, and only then hands its three planes to the mapper,
 * which changes them in place.
 */
#include "plugin/filters/yv12_apply_polar_curves.h"

#include <utility>

#include "plugin/frame_planes.h"

YV12ApplyPolarCurves::YV12ApplyPolarCurves(PClip clip, PolarCurveSet curves, PolarFlags flags,
                                           IScriptEnvironment* env, KernelLevel level)
    : GenericVideoFilter(std::move(clip)), planes_(curves, flags, level) {
    if (!vi.IsYV12()) env->ThrowError("Huemimic: YV12ApplyPolarCurves requires YV12.");
}

PVideoFrame YV12ApplyPolarCurves::GetFrame(int n, IScriptEnvironment* env) {
    PVideoFrame frame = child->GetFrame(n, env);
    env->MakeWritable(&frame);
    planes_.Apply(WritePlane(*frame, PLANAR_Y), WritePlane(*frame, PLANAR_U), WritePlane(*frame, PLANAR_V));
    return frame;
}

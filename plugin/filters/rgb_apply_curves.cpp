/*
 * Maps RGB32 frames through a curve set that the constructor hands to pixels_ once for all frames.
 */
#include "plugin/filters/rgb_apply_curves.h"

#include <utility>

#include "plugin/frame_planes.h"

RGBApplyCurves::RGBApplyCurves(PClip clip, ChannelCurveSet curves, ChannelFlags flags,
                               IScriptEnvironment* env, KernelLevel level)
    : GenericVideoFilter(std::move(clip)), pixels_(curves, flags, level) {
    if (!vi.IsRGB32()) env->ThrowError("Huemimic: RGBApplyCurves requires RGB32.");
}

PVideoFrame RGBApplyCurves::GetFrame(int n, IScriptEnvironment* env) {
    PVideoFrame frame = child->GetFrame(n, env);
    // Nothing to change: hand the child's frame on without a copy.
    if (!pixels_.ChangesAnything()) return frame;
    // The child's frame may be shared, so it is made writable before WritePlane takes a pointer
    // into it.
    env->MakeWritable(&frame);
    pixels_.Apply(WritePlane(*frame));
    return frame;
}

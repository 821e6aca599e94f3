#include "plugin/frameserver/filters/rgb_apply_curves.h"

#include <utility>

#include "plugin/frameserver/frame_planes.h"

RGBApplyCurves::RGBApplyCurves(avs25::PClip clip, ChannelCurveSet curves, ChannelFlags flags,
                               avs25::IScriptEnvironment* env, KernelLevel level)
    : avs25::GenericVideoFilter(std::move(clip)), pixels_(curves, flags, level) {
    if (!vi.IsRGB32()) env->ThrowError("Huemimic: RGBApplyCurves requires RGB32.");
}

avs25::PVideoFrame RGBApplyCurves::GetFrame(int n, avs25::IScriptEnvironment* env) {
    avs25::PVideoFrame frame = child->GetFrame(n, env);
    // Nothing to change: hand the child's frame on without a copy.
    if (!pixels_.ChangesAnything()) return frame;
    env->MakeWritable(&frame);
    pixels_.Apply(WritePlane(*frame));
    return frame;
}

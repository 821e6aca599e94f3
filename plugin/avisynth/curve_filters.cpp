/*
 * Puts frames through curves that are fixed when the filter is built. Each constructor checks the
 * clip's format and prepares a plane or pixel object; GetFrame then fetches the child's frame,
 * makes it writable and lets that object rewrite the samples in place. The two channel filters
 * first ask whether the curves and flags change anything, while the polar filter rewrites each
 * frame it is asked for.
 */
#include "plugin/avisynth/curve_filters.h"

#include "plugin/avisynth/frame_planes.h"

namespace avsplus {

int __stdcall NiceFilter::SetCacheHints(int cachehints, int) {
    return cachehints == CACHE_GET_MTMODE ? MT_NICE_FILTER : 0;
}

// The format tests repeat the creators' so that the classes guard themselves;
// a script never sees these messages.
YV12ApplyCurves::YV12ApplyCurves(PClip clip, const ChannelCurveSet& curves, ChannelFlags flags,
                                 IScriptEnvironment* env)
    : NiceFilter(clip), planes_(curves, flags) {
    if (!vi.IsYV12()) env->ThrowError("Huemimic: YV12ApplyCurves requires YV12.");
}

PVideoFrame __stdcall YV12ApplyCurves::GetFrame(int n, IScriptEnvironment* env) {
    PVideoFrame frame = child->GetFrame(n, env);
    // Nothing to change: hand the child's frame on without a copy.
    if (!planes_.ChangesAnything()) return frame;
    // The child's frame may also be held by a cache or another filter. MakeWritable copies it in
    // that case, so the write pointers must be taken after this call.
    env->MakeWritable(&frame);
    planes_.Apply(WritePlane(frame, PLANAR_Y), WritePlane(frame, PLANAR_U), WritePlane(frame, PLANAR_V));
    return frame;
}

RGBApplyCurves::RGBApplyCurves(PClip clip, const ChannelCurveSet& curves, ChannelFlags flags,
                               IScriptEnvironment* env)
    : NiceFilter(clip), pixels_(curves, flags) {
    if (!vi.IsRGB32()) env->ThrowError("Huemimic: RGBApplyCurves requires RGB32.");
}

PVideoFrame __stdcall RGBApplyCurves::GetFrame(int n, IScriptEnvironment* env) {
    PVideoFrame frame = child->GetFrame(n, env);
    if (!pixels_.ChangesAnything()) return frame;
    env->MakeWritable(&frame);
    // No plane id is given, as a packed frame has a single plane.
    pixels_.Apply(WritePlane(frame));
    return frame;
}

YV12ApplyPolarCurves::YV12ApplyPolarCurves(PClip clip, const PolarCurveSet& curves, PolarFlags flags,
                                           IScriptEnvironment* env)
    : NiceFilter(clip), planes_(curves, flags) {
    if (!vi.IsYV12()) env->ThrowError("Huemimic: YV12ApplyPolarCurves requires YV12.");
}

PVideoFrame __stdcall YV12ApplyPolarCurves::GetFrame(int n, IScriptEnvironment* env) {
    PVideoFrame frame = child->GetFrame(n, env);
    env->MakeWritable(&frame);
    planes_.Apply(WritePlane(frame, PLANAR_Y), WritePlane(frame, PLANAR_U), WritePlane(frame, PLANAR_V));
    return frame;
}

}  // namespace avsplus

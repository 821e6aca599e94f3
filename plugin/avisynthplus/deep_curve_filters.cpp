/*
 * Applies curves to planar frames of 9 to 16 bits, on the same NiceFilter base as the 8-bit
 * filters. All three constructors share one format test, and each GetFrame rewrites a writable
 * frame in place. Two of the filters take finished curves, while DeepSaturationGamma prepares its
 * own from gamma, the fixed value and the clip's depth.
 */
#include "plugin/avisynthplus/deep_curve_filters.h"

#include <utility>

#include "plugin/avisynthplus/frame_planes.h"
#include "plugin/avisynthplus/sample_formats.h"

namespace avsplus {

namespace {

// The classes guard themselves, as the 8-bit ones do; a script never sees these.
void RequireDeepPlanar(const VideoInfo& vi, bool yuv_only, const char* filter, IScriptEnvironment* env) {
    const int bits = vi.BitsPerComponent();
    const bool rgb = vi.IsPlanarRGB() || vi.IsPlanarRGBA();
    // A depth of 10 passes, while 8 and 32 are refused; 32 bits would mean float samples.
    // Greyscale is refused for having one plane only, and RGB just for the filters that work on
    // chroma.
    if (!vi.IsPlanar() || bits <= 8 || bits > 16 || vi.IsY() || (yuv_only && rgb))
        env->ThrowError("Huemimic: %s requires planar %s of 9 to 16 bits.", filter,
                        yuv_only ? "YUV" : "YUV or RGB");
}

}  // namespace

DeepApplyCurves::DeepApplyCurves(PClip clip, DeepChannelCurveSet curves, ChannelFlags flags,
                                 SampleLayout layout, IScriptEnvironment* env)
    : NiceFilter(clip), planes_(std::move(curves), flags), plane_ids_(ChannelPlanes(layout)) {
    RequireDeepPlanar(vi, false, "DeepApplyCurves", env);
}

PVideoFrame __stdcall DeepApplyCurves::GetFrame(int n, IScriptEnvironment* env) {
    PVideoFrame frame = child->GetFrame(n, env);
    // With nothing to change, the child's frame goes on without being copied.
    if (!planes_.ChangesAnything()) return frame;
    env->MakeWritable(&frame);
    planes_.Apply(WriteDeepPlane(frame, plane_ids_[0]), WriteDeepPlane(frame, plane_ids_[1]),
                  WriteDeepPlane(frame, plane_ids_[2]));
    return frame;
}

DeepApplyPolarCurves::DeepApplyPolarCurves(PClip clip, const DeepPolarCurveSet& curves, PolarFlags flags,
                                           IScriptEnvironment* env)
    : NiceFilter(clip), planes_(curves, flags) {
    RequireDeepPlanar(vi, true, "DeepApplyPolarCurves", env);
}

PVideoFrame __stdcall DeepApplyPolarCurves::GetFrame(int n, IScriptEnvironment* env) {
    PVideoFrame frame = child->GetFrame(n, env);
    env->MakeWritable(&frame);
    planes_.Apply(WriteDeepPlane(frame, PLANAR_Y), WriteDeepPlane(frame, PLANAR_U),
                  WriteDeepPlane(frame, PLANAR_V));
    return frame;
}

// Member initialisers run before the body, so planes_ is already built for the clip's depth when
// the format test is made.
DeepSaturationGamma::DeepSaturationGamma(PClip clip, double gamma, double fixed, IScriptEnvironment* env)
    : NiceFilter(clip), planes_(gamma, fixed, clip->GetVideoInfo().BitsPerComponent()) {
    RequireDeepPlanar(vi, true, "DeepSaturationGamma", env);
}

PVideoFrame __stdcall DeepSaturationGamma::GetFrame(int n, IScriptEnvironment* env) {
    PVideoFrame frame = child->GetFrame(n, env);
    env->MakeWritable(&frame);
    // Y is not passed, so luma stays as the child delivered it.
    planes_.Apply(WriteDeepPlane(frame, PLANAR_U), WriteDeepPlane(frame, PLANAR_V));
    return frame;
}

}  // namespace avsplus

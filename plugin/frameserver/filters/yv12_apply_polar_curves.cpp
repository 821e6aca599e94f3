#include "plugin/frameserver/filters/yv12_apply_polar_curves.h"

#include <utility>

#include "plugin/frameserver/frame_planes.h"

YV12ApplyPolarCurves::YV12ApplyPolarCurves(avs25::PClip clip, PolarCurveSet curves, PolarFlags flags,
                                           avs25::IScriptEnvironment* env, KernelLevel level)
    : YV12ApplyPolarCurves(std::move(clip), curves.luma, ChromaLookupTable(curves.chroma), flags, env,
                           level) {}

YV12ApplyPolarCurves::YV12ApplyPolarCurves(avs25::PClip clip, const Curve& luma, ChromaLookupTable chroma,
                                           PolarFlags flags, avs25::IScriptEnvironment* env,
                                           KernelLevel level)
    : avs25::GenericVideoFilter(std::move(clip)), planes_(luma, std::move(chroma), flags, level) {
    if (!vi.IsYV12()) env->ThrowError("Huemimic: YV12ApplyPolarCurves requires YV12.");
}

avs25::PVideoFrame YV12ApplyPolarCurves::GetFrame(int n, avs25::IScriptEnvironment* env) {
    avs25::PVideoFrame frame = child->GetFrame(n, env);
    env->MakeWritable(&frame);
    planes_.Apply(WritePlane(*frame, avs25::PLANAR_Y), WritePlane(*frame, avs25::PLANAR_U),
                  WritePlane(*frame, avs25::PLANAR_V));
    return frame;
}

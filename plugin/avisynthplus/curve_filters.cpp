/*
 * Applies curves to 8-bit frames, planar or packed. The constructors prepare the plane or pixel
 * object and then refuse clips it does not fit; GetFrame fetches the child's frame, makes it
 * writable and has that object rewrite it. After construction GetFrame only reads the members,
 * which is what the threading answer of NiceFilter relies on.
 */
#include "plugin/avisynthplus/curve_filters.h"

#include <utility>

#include "plugin/avisynthplus/frame_planes.h"
#include "plugin/avisynthplus/sample_formats.h"

namespace avsplus {

int __stdcall NiceFilter::SetCacheHints(int cachehints, int) {
    return cachehints == CACHE_GET_MTMODE ? MT_NICE_FILTER : 0;
}

// The format tests repeat the creators' so that the classes guard themselves;
// a script never sees these messages.
PlanarApplyCurves::PlanarApplyCurves(PClip clip, const ChannelCurveSet& curves, ChannelFlags flags,
                                     SampleLayout layout, IScriptEnvironment* env)
    : NiceFilter(clip), planes_(curves, flags), plane_ids_(ChannelPlanes(layout)) {
    // The layout is tested beside the clip's own format because plane_ids_ was taken from the
    // layout, not from the clip.
    if (layout == SampleLayout::kPackedRGB32 || !vi.IsPlanar() || vi.BitsPerComponent() != 8)
        env->ThrowError("Huemimic: PlanarApplyCurves requires 8-bit planar YUV or RGB.");
}

PVideoFrame __stdcall PlanarApplyCurves::GetFrame(int n, IScriptEnvironment* env) {
    PVideoFrame frame = child->GetFrame(n, env);
    // Nothing to change: hand the child's frame on without a copy.
    if (!planes_.ChangesAnything()) return frame;
    // Must come before the WritePlane calls, since a shared frame is replaced by a copy here and
    // earlier pointers would belong to the old one.
    env->MakeWritable(&frame);
    planes_.Apply(WritePlane(frame, plane_ids_[0]), WritePlane(frame, plane_ids_[1]),
                  WritePlane(frame, plane_ids_[2]));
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
    pixels_.Apply(WritePlane(frame));
    return frame;
}

PlanarApplyPolarCurves::PlanarApplyPolarCurves(PClip clip, const Curve& luma, ChromaLookupTable chroma,
                                               PolarFlags flags, IScriptEnvironment* env)
    : NiceFilter(clip), planes_(luma, std::move(chroma), flags) {
    // Greyscale counts as YUV in AviSynth+, so it is refused by a test of its own: it has no U and
    // V planes to map.
    if (!vi.IsPlanar() || !(vi.IsYUV() || vi.IsYUVA()) || vi.IsY() || vi.BitsPerComponent() != 8)
        env->ThrowError("Huemimic: PlanarApplyPolarCurves requires 8-bit planar YUV.");
}

PVideoFrame __stdcall PlanarApplyPolarCurves::GetFrame(int n, IScriptEnvironment* env) {
    PVideoFrame frame = child->GetFrame(n, env);
    env->MakeWritable(&frame);
    // Both chroma planes go into one call because each new value depends on the old U and the old
    // V.
    planes_.Apply(WritePlane(frame, PLANAR_Y), WritePlane(frame, PLANAR_U), WritePlane(frame, PLANAR_V));
    return frame;
}

}  // namespace avsplus

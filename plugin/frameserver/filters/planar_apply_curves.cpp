/*
 * Applies one curve per channel to planar frames, with the plane mapper chosen once by the curves'
 * depth and kept in a variant. The constructor builds the mapper and the plane order, then checks
 * the clip against both layout and depth. GetFrame relies on that check when it reads samples as
 * bytes or as 16-bit words.
 */
#include "plugin/frameserver/filters/planar_apply_curves.h"

#include <utility>

#include "plugin/clip_formats.h"
#include "plugin/frameserver/frame_planes.h"
#include "plugin/matching_steps.h"

namespace {

// A set of 8 bits is reduced to byte curves; one of 10 bits, say, is moved whole into the deep
// mapper.
std::variant<ChannelCurvePlanes, DeepChannelCurvePlanes> PlanesFor(DeepChannelCurveSet curves,
                                                                   ChannelFlags flags, KernelLevel level) {
    if (curves.bits == 8) return ChannelCurvePlanes(EightBitCurves(curves), flags, level);
    return DeepChannelCurvePlanes(std::move(curves), flags, level);
}

}  // namespace

// The curves are copied into PlanesFor, not moved, because the body still reads their depth
// afterwards.
PlanarApplyCurves::PlanarApplyCurves(avs25::PClip clip, DeepChannelCurveSet curves, ChannelFlags flags,
                                     avs25::IScriptEnvironment* env, KernelLevel level)
    : avs25::GenericVideoFilter(std::move(clip)),
      planes_(PlanesFor(curves, flags, level)),
      plane_ids_(ChannelPlanes(vi.IsPlanarRGB() ? SampleLayout::kPlanarRGB : SampleLayout::kPlanarYUV)) {
    // A clip with luma alone is refused although it is planar, as GetFrame asks for three planes.
    const bool layout = vi.IsPlanar() && !vi.IsY() && (vi.IsPlanarRGB() || vi.IsYUV());
    if (!layout || vi.BitsPerComponent() != curves.bits)
        env->ThrowError("Huemimic: PlanarApplyCurves requires planar YUV or RGB of the curves' depth.");
}

avs25::PVideoFrame PlanarApplyCurves::GetFrame(int n, avs25::IScriptEnvironment* env) {
    avs25::PVideoFrame frame = child->GetFrame(n, env);
    // Nothing to change: hand the child's frame on without a copy.
    if (!std::visit([](const auto& planes) { return planes.ChangesAnything(); }, planes_)) return frame;
    env->MakeWritable(&frame);
    if (const auto* eight = std::get_if<ChannelCurvePlanes>(&planes_)) {
        // The planes go in channel order through plane_ids_, so the first curve meets Y in a YUV
        // clip and blue in an RGB one.
        eight->Apply(WritePlane(*frame, plane_ids_[0]), WritePlane(*frame, plane_ids_[1]),
                     WritePlane(*frame, plane_ids_[2]));
    } else if (const auto* deep = std::get_if<DeepChannelCurvePlanes>(&planes_)) {
        deep->Apply(WriteDeepPlane(*frame, plane_ids_[0]), WriteDeepPlane(*frame, plane_ids_[1]),
                    WriteDeepPlane(*frame, plane_ids_[2]));
    }
    return frame;
}

/*
 * Changes the luma and chroma of planar YUV frames with one of three plane mappers held in a
 * variant. Each constructor fills the variant with the mapper for its tables and then calls
 * RequireYUV with its own depth condition. GetFrame asks which mapper is held and hands it the
 * planes as bytes or as 16-bit words, so the depth check is what keeps samples and mapper in step.
 */
#include "plugin/frameserver/filters/planar_apply_polar_curves.h"

#include <utility>

#include "plugin/frameserver/frame_planes.h"
#include "plugin/matching_steps.h"

namespace {

using Planes = std::variant<PolarCurvePlanes, DeepPolarCurvePlanes, DeepSaturationPlanes>;

// Yields only the first two kinds of the variant; the saturation mapper comes from the constructor
// that takes a gamma.
Planes PolarPlanesFor(const DeepPolarCurveSet& curves, PolarFlags flags, KernelLevel level) {
    if (curves.bits == 8) return PolarCurvePlanes(EightBitCurves(curves), flags, level);
    return DeepPolarCurvePlanes(curves, flags, level);
}

}  // namespace

PlanarApplyPolarCurves::PlanarApplyPolarCurves(avs25::PClip clip, const DeepPolarCurveSet& curves,
                                               PolarFlags flags, avs25::IScriptEnvironment* env,
                                               KernelLevel level)
    : avs25::GenericVideoFilter(std::move(clip)), planes_(PolarPlanesFor(curves, flags, level)) {
    RequireYUV(vi.BitsPerComponent() == curves.bits, env);
}

// The tables here are for bytes, so the depth must be exactly 8, whatever the luma and chroma
// flags are.
PlanarApplyPolarCurves::PlanarApplyPolarCurves(avs25::PClip clip, const Curve& luma, ChromaLookupTable chroma,
                                               PolarFlags flags, avs25::IScriptEnvironment* env,
                                               KernelLevel level)
    : avs25::GenericVideoFilter(std::move(clip)),
      planes_(PolarCurvePlanes(luma, std::move(chroma), flags, level)) {
    RequireYUV(vi.BitsPerComponent() == 8, env);
}

// The base class is initialized first, so vi already describes the clip when its depth is passed
// to the mapper. The depth is checked only afterwards: 10 bits is accepted, 8 is refused.
PlanarApplyPolarCurves::PlanarApplyPolarCurves(avs25::PClip clip, double gamma, double fixed,
                                               avs25::IScriptEnvironment* env, KernelLevel level)
    : avs25::GenericVideoFilter(std::move(clip)),
      planes_(DeepSaturationPlanes(gamma, fixed, vi.BitsPerComponent(), level)) {
    RequireYUV(vi.BitsPerComponent() > 8, env);
}

// Gathers the layout tests that the constructors share; each passes in its depth test as a bool.
// Luma-only clips are refused because GetFrame needs the U and V planes.
void PlanarApplyPolarCurves::RequireYUV(bool depth_taken, avs25::IScriptEnvironment* env) const {
    if (!vi.IsPlanar() || !vi.IsYUV() || vi.IsY() || !depth_taken)
        env->ThrowError("Huemimic: PlanarApplyPolarCurves requires planar YUV of the curves' depth.");
}

avs25::PVideoFrame PlanarApplyPolarCurves::GetFrame(int n, avs25::IScriptEnvironment* env) {
    using avs25::PLANAR_U, avs25::PLANAR_V, avs25::PLANAR_Y;
    avs25::PVideoFrame frame = child->GetFrame(n, env);
    // Must precede the plane views below, which would otherwise point into a frame that may still
    // be shared.
    env->MakeWritable(&frame);
    if (const auto* eight = std::get_if<PolarCurvePlanes>(&planes_)) {
        eight->Apply(WritePlane(*frame, PLANAR_Y), WritePlane(*frame, PLANAR_U),
                     WritePlane(*frame, PLANAR_V));
    } else if (const auto* polar = std::get_if<DeepPolarCurvePlanes>(&planes_)) {
        polar->Apply(WriteDeepPlane(*frame, PLANAR_Y), WriteDeepPlane(*frame, PLANAR_U),
                     WriteDeepPlane(*frame, PLANAR_V));
    } else if (const auto* saturation = std::get_if<DeepSaturationPlanes>(&planes_)) {
        // Only U and V are handed over, so Y stays as the child delivered it.
        saturation->Apply(WriteDeepPlane(*frame, PLANAR_U), WriteDeepPlane(*frame, PLANAR_V));
    }
    return frame;
}

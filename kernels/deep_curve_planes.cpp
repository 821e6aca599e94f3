/*
 * Applies deep curves and chroma scales to whole planes, handing each plane to the plane functions
 * with the tables and kernels fixed at construction. In the channel and polar classes, a plane
 * whose flag is off goes to CopyDeepPlane, so that a separate destination is still filled. U and V
 * are scaled in one call, since each new sample depends on both old ones.
 */
#include "kernels/deep_curve_planes.h"

#include "kernels/deep_planes.h"

namespace {

void CurveOrCopy(bool flag, const DeepPlaneView& src, const WritableDeepPlaneView& dst,
                 const DeepCurveTable& curve, const KernelTable& kernels) {
    if (flag) {
        ApplyDeepCurve(src, dst, curve, kernels);
    } else {
        CopyDeepPlane(src, dst);
    }
}

}  // namespace

// Each table copies its curve's entries, so the curves need not outlive the constructor.
DeepChannelCurvePlanes::DeepChannelCurvePlanes(const DeepChannelCurveSet& curves, ChannelFlags flags,
                                               KernelLevel level)
    : ChannelJob(flags),
      first_(curves.curves[0]),
      second_(curves.curves[1]),
      third_(curves.curves[2]),
      kernels_(InitKernels(level)) {}

void DeepChannelCurvePlanes::Apply(const DeepPlaneView& first_src, const DeepPlaneView& second_src,
                                   const DeepPlaneView& third_src, const WritableDeepPlaneView& first,
                                   const WritableDeepPlaneView& second,
                                   const WritableDeepPlaneView& third) const {
    const ChannelFlags flags = Flags();
    CurveOrCopy(flags.first, first_src, first, first_, kernels_);
    CurveOrCopy(flags.second, second_src, second, second_, kernels_);
    CurveOrCopy(flags.third, third_src, third, third_, kernels_);
}

// The scale and the kernels get the same level: the AVX2 matched chroma kernel reads
// single-precision records, and falls back to the plain loop for a scale without them.
DeepPolarCurvePlanes::DeepPolarCurvePlanes(const DeepPolarCurveSet& curves, PolarFlags flags,
                                           KernelLevel level)
    : bits_(curves.bits),
      luma_(curves.luma),
      scale_(curves.radius_scales, level),
      flags_(flags),
      kernels_(InitKernels(level)) {}

void DeepPolarCurvePlanes::Apply(const DeepPlaneView& y_src, const DeepPlaneView& u_src,
                                 const DeepPlaneView& v_src, const WritableDeepPlaneView& y,
                                 const WritableDeepPlaneView& u, const WritableDeepPlaneView& v) const {
    CurveOrCopy(flags_.luma, y_src, y, luma_, kernels_);
    if (flags_.chroma) {
        ApplyChromaScale(u_src, v_src, u, v, bits_, scale_, kernels_);
    } else {
        CopyDeepPlane(u_src, u);
        CopyDeepPlane(v_src, v);
    }
}

DeepSaturationPlanes::DeepSaturationPlanes(double gamma, double fixed, int bits, KernelLevel level)
    : bits_(bits), scale_(gamma, fixed, level), kernels_(InitKernels(level)) {}

// No luma plane is taken, so a caller with a separate destination has to fill its luma itself.
void DeepSaturationPlanes::Apply(const DeepPlaneView& u_src, const DeepPlaneView& v_src,
                                 const WritableDeepPlaneView& u, const WritableDeepPlaneView& v) const {
    ApplyChromaScale(u_src, v_src, u, v, bits_, scale_, kernels_);
}

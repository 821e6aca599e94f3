#include "kernels/deep_curve_planes.h"

#include <utility>

DeepChannelCurvePlanes::DeepChannelCurvePlanes(DeepChannelCurveSet curves, ChannelFlags flags)
    : curves_(std::move(curves)), flags_(flags) {}

void DeepChannelCurvePlanes::Apply(const WritableDeepPlaneView& first, const WritableDeepPlaneView& second,
                                   const WritableDeepPlaneView& third) const {
    if (flags_.first) ApplyDeepCurve(first, curves_.curves[0]);
    if (flags_.second) ApplyDeepCurve(second, curves_.curves[1]);
    if (flags_.third) ApplyDeepCurve(third, curves_.curves[2]);
}

DeepPolarCurvePlanes::DeepPolarCurvePlanes(const DeepPolarCurveSet& curves, PolarFlags flags)
    : bits_(curves.bits), luma_(curves.luma), scale_(curves.radius_scales), flags_(flags) {}

void DeepPolarCurvePlanes::Apply(const WritableDeepPlaneView& y, const WritableDeepPlaneView& u,
                                 const WritableDeepPlaneView& v) const {
    if (flags_.luma) ApplyDeepCurve(y, luma_);
    if (flags_.chroma) ApplyChromaScale(u, v, bits_, scale_);
}

DeepSaturationPlanes::DeepSaturationPlanes(double gamma, double fixed, int bits, KernelLevel level)
    : bits_(bits), scale_(gamma, fixed, level) {}

void DeepSaturationPlanes::Apply(const WritableDeepPlaneView& u, const WritableDeepPlaneView& v) const {
    ApplyChromaScale(u, v, bits_, scale_);
}

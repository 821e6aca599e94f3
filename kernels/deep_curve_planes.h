// What the filters of clips of 9 to 16 bits apply to a frame's planes, in
// place: Huemimic's three curves, PolarHuemimic's luma curve and chroma
// scale, SaturationGamma's chroma scale. Made once per filter; applying is
// const, so any number of frames may be mapped at once.
#pragma once

#include "core/deep_plane_view.h"
#include "core/kernel_level.h"
#include "kernels/channel_flags.h"
#include "kernels/deep_planes.h"
#include "matching/deep_curve.h"
#include "matching/deep_polar_matching.h"
#include "matching/polar_curve_set.h"

// Curve k on plane k, for the planes whose flag is set.
class DeepChannelCurvePlanes {
public:
    DeepChannelCurvePlanes(DeepChannelCurveSet curves, ChannelFlags flags);

    // False when every flag is off: the planes would be left as they are.
    bool ChangesAnything() const { return flags_.first || flags_.second || flags_.third; }
    void Apply(const WritableDeepPlaneView& first, const WritableDeepPlaneView& second,
               const WritableDeepPlaneView& third) const;

private:
    DeepChannelCurveSet curves_;
    ChannelFlags flags_;
};

// The luma curve on Y; each co-sited (U, V) pair scaled by the matched scale
// of its radius.
class DeepPolarCurvePlanes {
public:
    DeepPolarCurvePlanes(const DeepPolarCurveSet& curves, PolarFlags flags);

    void Apply(const WritableDeepPlaneView& y, const WritableDeepPlaneView& u,
               const WritableDeepPlaneView& v) const;

private:
    int bits_;
    DeepCurve luma_;
    MatchedRadiusScale scale_;
    PolarFlags flags_;
};

// Each co-sited (U, V) pair scaled by the saturation gamma's scale of its
// radius; luma is left alone.
class DeepSaturationPlanes {
public:
    DeepSaturationPlanes(double gamma, double fixed, int bits, KernelLevel level = ChooseKernelLevel());

    void Apply(const WritableDeepPlaneView& u, const WritableDeepPlaneView& v) const;

private:
    int bits_;
    SaturationRadiusScale scale_;
};

// What the filters of clips of 9 to 16 bits apply to a frame's planes:
// Huemimic's three curves, PolarHuemimic's luma curve and chroma scale,
// SaturationGamma's chroma scale. In place, or from a source frame's planes
// to a destination frame's of the same shape in one pass (planes that a
// filter leaves alone are copied there). Made once per filter, with the
// kernels of its level; applying is const, so any number of frames may be
// mapped at once.
#pragma once

#include "core/deep_plane_view.h"
#include "core/kernel_level.h"
#include "kernels/channel_flags.h"
#include "kernels/channel_job.h"
#include "kernels/deep_kernels.h"
#include "kernels/in_place_planes.h"
#include "kernels/kernel_table.h"
#include "matching/deep_curve.h"
#include "matching/deep_polar_matching.h"
#include "matching/polar_curve_set.h"
#include "matching/radius_scale.h"

// Curve k on plane k, for the planes whose flag is set.
class DeepChannelCurvePlanes : public ChannelJob<DeepChannelCurvePlanes> {
public:
    using ChannelJob::Apply;

    DeepChannelCurvePlanes(const DeepChannelCurveSet& curves, ChannelFlags flags,
                           KernelLevel level = ChooseKernelLevel());
    void Apply(const DeepPlaneView& first_src, const DeepPlaneView& second_src,
               const DeepPlaneView& third_src, const WritableDeepPlaneView& first,
               const WritableDeepPlaneView& second, const WritableDeepPlaneView& third) const;

private:
    DeepCurveTable first_, second_, third_;
    KernelTable kernels_;
};

// The luma curve on Y; each co-sited (U, V) pair scaled by the matched scale
// of its radius.
class DeepPolarCurvePlanes : public InPlacePlanes<DeepPolarCurvePlanes> {
public:
    using InPlacePlanes::Apply;

    DeepPolarCurvePlanes(const DeepPolarCurveSet& curves, PolarFlags flags,
                         KernelLevel level = ChooseKernelLevel());

    void Apply(const DeepPlaneView& y_src, const DeepPlaneView& u_src, const DeepPlaneView& v_src,
               const WritableDeepPlaneView& y, const WritableDeepPlaneView& u,
               const WritableDeepPlaneView& v) const;

private:
    int bits_;
    DeepCurveTable luma_;
    MatchedRadiusScale scale_;
    PolarFlags flags_;
    KernelTable kernels_;
};

// Each co-sited (U, V) pair scaled by the saturation gamma's scale of its
// radius; luma is left alone.
class DeepSaturationPlanes : public InPlacePlanes<DeepSaturationPlanes> {
public:
    using InPlacePlanes::Apply;

    DeepSaturationPlanes(double gamma, double fixed, int bits, KernelLevel level = ChooseKernelLevel());

    void Apply(const DeepPlaneView& u_src, const DeepPlaneView& v_src, const WritableDeepPlaneView& u,
               const WritableDeepPlaneView& v) const;

private:
    int bits_;
    SaturationRadiusScale scale_;
    KernelTable kernels_;
};

// Applies a channel curve set to the three planes of a planar frame, curve k
// to plane k: in place, or from a source frame's planes to a destination
// frame's of the same shape in one pass (a plane whose flag is off is copied
// there). Keeps the kernels of its level.
#pragma once

#include "core/kernel_level.h"
#include "core/plane_view.h"
#include "kernels/channel_flags.h"
#include "kernels/channel_job.h"
#include "kernels/curve_kernels.h"
#include "kernels/kernel_table.h"
#include "matching/curve.h"

class ChannelCurvePlanes : public ChannelJob<ChannelCurvePlanes> {
public:
    using ChannelJob::Apply;

    ChannelCurvePlanes(const ChannelCurveSet& curves, ChannelFlags flags,
                       KernelLevel level = ChooseKernelLevel());

    // Maps the visible bytes of each plane whose flag is set; a plane's pitch
    // gap is never touched.
    void Apply(const PlaneView& first_src, const PlaneView& second_src, const PlaneView& third_src,
               const WritablePlaneView& first, const WritablePlaneView& second,
               const WritablePlaneView& third) const noexcept;

private:
    ChannelCurveSet curves_;
    CurveRowKernel row_kernel_;
};

// Maps the visible bytes of one plane through a curve, row by row: in place,
// or from src to dst of the same shape.
void ApplyCurveToPlane(const WritablePlaneView& plane, const Curve& curve,
                       CurveRowKernel row_kernel) noexcept;
void ApplyCurveToPlane(const PlaneView& src, const WritablePlaneView& dst, const Curve& curve,
                       CurveRowKernel row_kernel) noexcept;

// Copies the visible bytes of src to dst (nothing when they are the same plane).
void CopyPlane(const PlaneView& src, const WritablePlaneView& dst) noexcept;

// Applies a channel curve set to the three planes of a planar frame, curve k
// to plane k, in place. Chooses its row kernel once, by the kernel level.
#pragma once

#include "core/kernel_level.h"
#include "core/plane_view.h"
#include "kernels/channel_flags.h"
#include "kernels/curve_kernels.h"
#include "matching/curve.h"

class ChannelCurvePlanes {
public:
    ChannelCurvePlanes(const ChannelCurveSet& curves, ChannelFlags flags,
                       KernelLevel level = ChooseKernelLevel());

    // False when every flag is off: the planes would be left as they are.
    bool ChangesAnything() const { return flags_.first || flags_.second || flags_.third; }

    // Maps the visible bytes of each plane whose flag is set; a plane's pitch
    // gap is never touched.
    void Apply(const WritablePlaneView& first, const WritablePlaneView& second,
               const WritablePlaneView& third) const noexcept;

private:
    ChannelCurveSet curves_;
    ChannelFlags flags_;
    CurveRowKernel row_kernel_;
};

// Maps the visible bytes of one plane through a curve, row by row.
void ApplyCurveToPlane(const WritablePlaneView& plane, const Curve& curve,
                       CurveRowKernel row_kernel) noexcept;

// Applies a channel curve set to the 4-byte pixels of an interleaved plane:
// byte k of every pixel through curve k (k = 0, 1, 2); byte 3 passes
// unchanged. In place, or from a source plane to a destination of the same
// shape in one pass. Chooses its pixel kernel once, by the flags and the
// kernel level.
#pragma once

#include "core/kernel_level.h"
#include "core/plane_view.h"
#include "kernels/channel_flags.h"
#include "kernels/channel_job.h"
#include "kernels/curve_kernels.h"
#include "matching/curve.h"

class ChannelCurvePixels : public ChannelJob<ChannelCurvePixels> {
public:
    using ChannelJob::Apply;

    ChannelCurvePixels(const ChannelCurveSet& curves, ChannelFlags flags,
                       KernelLevel level = ChooseKernelLevel());

    // Maps the visible bytes of every row; the pitch gap is never touched.
    void Apply(const PlaneView& src, const WritablePlaneView& dst) const noexcept;

private:
    ChannelCurveSet curves_;
    PixelRowKernel kernel_;
};

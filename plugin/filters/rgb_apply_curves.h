// Maps bytes 0, 1 and 2 of every RGB32 pixel through a channel curve set;
// byte 3 (alpha) passes unchanged.
#pragma once

#include "filters/channel_flags.h"
#include "filters/curve_kernels.h"
#include "matching/curve.h"
#include "plugin/host_interface.h"

class RGBApplyCurves : public GenericVideoFilter {
public:
    // Raises "Huemimic: RGBApplyCurves requires RGB32." for any other clip.
    // Chooses its pixel kernel here, by the flags, the processor and
    // HUEMIMIC_NO_SIMD.
    RGBApplyCurves(PClip clip, ChannelCurveSet curves, ChannelFlags flags, IScriptEnvironment* env);

    PVideoFrame GetFrame(int n, IScriptEnvironment* env) override;

private:
    ChannelCurveSet curves_;
    ChannelFlags flags_;
    PixelRowKernel kernel_;
};

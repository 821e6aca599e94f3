// Maps bytes 0, 1 and 2 of every RGB32 pixel through a channel curve set;
// byte 3 (alpha) passes unchanged.
#pragma once

#include "core/kernel_level.h"
#include "kernels/channel_curve_pixels.h"
#include "kernels/channel_flags.h"
#include "matching/curve.h"
#include "plugin/host_interface.h"

class RGBApplyCurves : public avs25::GenericVideoFilter {
public:
    // Raises "Huemimic: RGBApplyCurves requires RGB32." for any other clip.
    // The kernel level defaults to the processor's, as HUEMIMIC_NO_SIMD allows.
    RGBApplyCurves(avs25::PClip clip, ChannelCurveSet curves, ChannelFlags flags,
                   avs25::IScriptEnvironment* env, KernelLevel level = ChooseKernelLevel());

    avs25::PVideoFrame GetFrame(int n, avs25::IScriptEnvironment* env) override;

private:
    ChannelCurvePixels pixels_;
};

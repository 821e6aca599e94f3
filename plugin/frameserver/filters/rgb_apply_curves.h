// Maps bytes 0, 1 and 2 of every RGB32 pixel through a channel curve set;
// byte 3 (alpha) passes unchanged: the frame job filter over the job of
// these curves.
#pragma once

#include "core/kernel_level.h"
#include "kernels/channel_flags.h"
#include "matching/curve.h"
#include "plugin/frameserver/filters/frame_job_filter.h"

class RGBApplyCurves : public FrameJobFilter {
public:
    // Raises "Huemimic: RGBApplyCurves requires RGB32." for any other clip.
    // The kernel level defaults to the processor's, as HUEMIMIC_NO_SIMD allows.
    RGBApplyCurves(avs25::PClip clip, const ChannelCurveSet& curves, ChannelFlags flags,
                   avs25::IScriptEnvironment* env, KernelLevel level = ChooseKernelLevel());
};

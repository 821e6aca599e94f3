// Maps every sample of the Y, U and V planes of YV12 frames through the first,
// second and third curve of a channel curve set: the frame job filter over
// the job of these curves.
#pragma once

#include "core/kernel_level.h"
#include "kernels/channel_flags.h"
#include "matching/curve.h"
#include "plugin/frameserver/filters/frame_job_filter.h"

class YV12ApplyCurves : public FrameJobFilter {
public:
    // Raises "Huemimic: YV12ApplyCurves requires YV12." for any other clip
    // (I420 is accepted). The kernel level defaults to the processor's, as
    // HUEMIMIC_NO_SIMD allows.
    YV12ApplyCurves(avs25::PClip clip, const ChannelCurveSet& curves, ChannelFlags flags,
                    avs25::IScriptEnvironment* env, KernelLevel level = ChooseKernelLevel());
};

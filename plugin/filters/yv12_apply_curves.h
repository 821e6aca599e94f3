// Maps every sample of the Y, U and V planes of YV12 frames through the first,
// second and third curve of a channel curve set.
#pragma once

#include "filters/channel_flags.h"
#include "filters/curve_kernels.h"
#include "matching/curve.h"
#include "plugin/host_interface.h"

class YV12ApplyCurves : public GenericVideoFilter {
public:
    // Raises "Huemimic: YV12ApplyCurves requires YV12." for any other clip
    // (I420 is accepted). Chooses its row kernel here, by the processor and
    // HUEMIMIC_NO_SIMD.
    YV12ApplyCurves(PClip clip, ChannelCurveSet curves, ChannelFlags flags, IScriptEnvironment* env);

    PVideoFrame GetFrame(int n, IScriptEnvironment* env) override;

private:
    ChannelCurveSet curves_;
    ChannelFlags flags_;
    CurveRowKernel row_kernel_;
};

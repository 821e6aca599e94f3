// Maps every sample of the Y, U and V planes of YV12 frames through the first,
// second and third curve of a channel curve set.
#pragma once

#include "core/kernel_level.h"
#include "kernels/channel_curve_planes.h"
#include "kernels/channel_flags.h"
#include "matching/curve.h"
#include "plugin/host_interface.h"

class YV12ApplyCurves : public avs25::GenericVideoFilter {
public:
    // Raises "Huemimic: YV12ApplyCurves requires YV12." for any other clip
    // (I420 is accepted). The kernel level defaults to the processor's, as
    // HUEMIMIC_NO_SIMD allows.
    YV12ApplyCurves(avs25::PClip clip, ChannelCurveSet curves, ChannelFlags flags,
                    avs25::IScriptEnvironment* env, KernelLevel level = ChooseKernelLevel());

    avs25::PVideoFrame GetFrame(int n, avs25::IScriptEnvironment* env) override;

private:
    ChannelCurvePlanes planes_;
};
